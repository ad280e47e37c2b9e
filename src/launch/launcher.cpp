// Starting programs through the loader, and the warning boxes of the launching code.
#include "launch/launcher.h"

#include "core/cmdline.h"
#include "core/state.h"
#include "core/text.h"
#include "platform/loader/loader.h"
#include "platform/os/files.h"

static const char CAPTION[] = "KAV Shell";

static_assert(NAME_SIZE == 4096 && CMDLINE_SIZE == 32768, "the refusals below name these limits");

// The loader's error codes below 32 and their texts; the same German texts in both languages.
static const char *const launch_errors[32] = {
    "Zuwenig freier Speicher.",
    "",
    "Datei nicht gefunden.",
    "Pfad nicht gefunden.",
    "",
    "Versuch, eine Task dynamisch zu beenden.",
    "Bibliothek erfordert getrennte Datensegmente für jede Task.",
    "", "", "",
    "Falsche Windows-Version.",
    "Ungültige .EXE-Datei.",
    "OS/2-Anwendung.",
    "DOS 4.0-Anwendung.",
    "Unbekannter .EXE-Typ",
    "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
};

enum { LOADER_FILE_NOT_FOUND_CODE = 2 };

// Shows the failed start with code in the frame of the current language. No icon.
static void report_launch_error(HWND hWnd, unsigned code)
{
    char msg[256];
    const char *text = code < 32 ? launch_errors[code] : "";
    if (guilang == 0)
        text_format(msg, sizeof msg, "Fehler #%u ist beim\nAufruf von WinExec() aufgetreten\n%s",
                    code, text);
    else
        text_format(msg, sizeof msg, "Error #%u appeared\nwhen calling WinExec():\n%s", code,
                    text);
    MessageBox(hWnd, msg, CAPTION, MB_OK);
}

// 1 when s holds nothing but blanks and tabs.
static int is_blank(const char *s)
{
    for (; *s; s++)
        if (*s != ' ' && *s != '\t')
            return 0;
    return 1;
}

int check_command(const char *exe, const char *opt, char cmd[CMDLINE_SIZE], const char **culprit)
{
    cmd[0] = '\0';
    *culprit = nullptr;
    // Without a program the first argument would become the program: start nothing instead.
    if (is_blank(exe))
        return LAUNCH_PROGRAM_BLANK;
    if (!name_is_passable(exe)) {
        *culprit = exe;
        return LAUNCH_NAME_QUOTED;
    }
    if (!options_are_passable(opt)) {
        *culprit = opt;
        return LAUNCH_OPTIONS_UNPAIRED;
    }
    return build_command_line(cmd, exe, opt) ? LAUNCH_OK : LAUNCH_TOO_LONG;
}

void MyWinExec(HWND hWnd, const char *exe, const char *opt, const char *folder)
{
    char cmd[CMDLINE_SIZE];
    const char *culprit;
    int stop = check_command(exe, opt, cmd, &culprit);
    if (stop != LAUNCH_OK) {
        alert_launch_stop(hWnd, stop, culprit);
        return;
    }
    UINT code = (folder ? WinExecIn(cmd, SW_SHOW, folder) : WinExec(cmd, SW_SHOW)) & 0xFFFF;
    if (code < 32)
        report_launch_error(hWnd, code);
}

int file_exists(const char *s)
{
    // Only a regular file holds a document; a folder, pipe or device counts as missing.
    return readable_file(s);
}

void backslash2slash(char *s)
{
    for (; *s; s++)
        if (*s == '\\')
            *s = '/';
}

void alert_warning(HWND hWnd, const char *s)
{
    MessageBox(hWnd, s, CAPTION, MB_ICONEXCLAMATION | MB_OK);
}

void alert_source_missing(HWND hWnd)
{
    alert_warning(hWnd, guilang == 0 ? "Keine Quelldatei angegeben!" : "Source file is missing!");
}

void alert_dest_missing(HWND hWnd)
{
    alert_warning(hWnd,
                  guilang == 0 ? "Keine Zieldatei angegeben!" : "Destination file is missing!");
}

// Formats the frame of the current language with name and shows it as a warning.
static void alert_with_name(HWND hWnd, const char *german, const char *english, const char *name)
{
    char msg[NAME_SIZE + 256];
    text_format(msg, sizeof msg, guilang == 0 ? german : english, name);
    alert_warning(hWnd, msg);
}

void alert_file_missing(HWND hWnd, const char *f)
{
    alert_with_name(hWnd, "Diese Datei existiert nicht:\n%s", "This file doesn't exist:\n%s", f);
}

void alert_name_too_long(HWND hWnd, const char *name)
{
    alert_with_name(hWnd, "Dieser Name ist zu lang und wurde nicht übernommen:\n%s",
                    "This name is too long and was not taken:\n%s", name);
}

void alert_field_too_long(HWND hWnd, const char *name)
{
    alert_with_name(hWnd, "Dieser Dateiname ist länger als 4095 Bytes, nichts wurde gestartet:\n%s",
                    "This file name is longer than 4095 bytes, nothing was started:\n%s", name);
}

void alert_derived_too_long(HWND hWnd)
{
    alert_warning(hWnd, guilang == 0
                            ? "Ein abgeleiteter Dateiname wäre zu lang.\n"
                              "Bitte einen kürzeren Namen wählen."
                            : "A derived file name would be too long.\n"
                              "Please choose a shorter name.");
}

int name_passes(HWND hWnd, const char *name)
{
    if (name_is_passable(name))
        return 1;
    alert_launch_stop(hWnd, LAUNCH_NAME_QUOTED, name);
    return 0;
}

void alert_launch_stop(HWND hWnd, int stop, const char *culprit)
{
    switch (stop) {
    case LAUNCH_DEST_IS_SOURCE: alert_dest_is_source(hWnd); break;
    case LAUNCH_NAME_QUOTED:
        alert_with_name(
            hWnd, "Dieser Name enthält ein Anführungszeichen und kann nicht übergeben werden:\n%s",
            "This name holds a double quote and cannot be passed on:\n%s", culprit);
        break;
    case LAUNCH_OPTIONS_UNPAIRED:
        alert_with_name(hWnd, "Diese Optionen enthalten ein einzelnes Anführungszeichen:\n%s",
                        "These options hold an unpaired double quote:\n%s", culprit);
        break;
    case LAUNCH_TOO_LONG: alert_command_too_long(hWnd); break;
    case LAUNCH_FILE_MISSING: alert_file_missing(hWnd, culprit); break;
    case LAUNCH_PROGRAM_BLANK: report_launch_error(hWnd, LOADER_FILE_NOT_FOUND_CODE); break;
    default: break;
    }
}

void alert_command_too_long(HWND hWnd)
{
    alert_warning(hWnd, guilang == 0 ? "Die Kommandozeile wäre länger als 32767 Bytes.\n"
                                       "Es wurde nichts gestartet."
                                     : "The command line would be longer than 32767 bytes.\n"
                                       "Nothing was started.");
}

void alert_dest_is_source(HWND hWnd)
{
    alert_warning(hWnd, guilang == 0 ? "Zieldatei und Quelldatei sind dieselbe Datei.\n"
                                       "KAV würde die Quelldatei überschreiben."
                                     : "The destination file is the source file.\n"
                                       "KAV would overwrite your source file.");
}
