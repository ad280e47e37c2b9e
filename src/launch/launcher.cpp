// Starting programs through the loader, and the warning boxes of the launching code.
#include "launch/launcher.h"

#include "core/cmdline.h"
#include "core/lang.h"
#include "core/state.h"
#include "core/text.h"
#include "platform/kavsh.h"
#include "resource.h"

static const char CAPTION[] = "KAV Shell";

static_assert(NAME_SIZE == 4096 && CMDLINE_SIZE == 32768, "the refusals name these limits");

// Index of "Datei nicht gefunden." in launch_errors, so a missing program name is reported like a
// failed start by the loader.
enum { LOADER_FILE_NOT_FOUND_CODE = 2 };

// Shows the failed start with code and its reason (none for most codes) in the current
// language. No icon.
static void report_launch_error(HWND hWnd, unsigned code)
{
    char frame[64], reason[80], msg[256];
    load_text(IDS_LAUNCH_ERROR, frame, sizeof frame);
    reason[0] = '\0';
    if (code <= IDS_WINEXEC_REASON_LAST - IDS_WINEXEC_REASON)
        load_text(IDS_WINEXEC_REASON + code, reason, sizeof reason);
    text_format(msg, sizeof msg, frame, code, reason);
    MessageBox(hWnd, msg, CAPTION, MB_OK);
}

// 1 when s holds nothing but blanks and tabs.
static int is_blank(const char *s)
{
    // An empty s never enters the loop and so counts as blank.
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
    // Works in place and keeps the length, so s must be writable. In UTF-8 the backslash byte
    // never occurs inside a multi-byte character, so other characters stay intact.
    for (; *s; s++)
        if (*s == '\\')
            *s = '/';
}

void alert_warning(HWND hWnd, const char *s)
{
    MessageBox(hWnd, s, CAPTION, MB_ICONEXCLAMATION | MB_OK);
}

// Shows text id of the current language as a warning.
static void alert_text(HWND hWnd, UINT id)
{
    char msg[256];
    load_text(id, msg, sizeof msg);
    alert_warning(hWnd, msg);
}

void alert_source_missing(HWND hWnd)
{
    alert_text(hWnd, IDS_NO_SOURCE);
}

void alert_dest_missing(HWND hWnd)
{
    alert_text(hWnd, IDS_NO_DEST);
}

// Formats the frame id of the current language with name and shows it as a warning.
static void alert_with_name(HWND hWnd, UINT id, const char *name)
{
    char frame[128], msg[NAME_SIZE + 256];
    load_text(id, frame, sizeof frame);
    text_format(msg, sizeof msg, frame, name);
    alert_warning(hWnd, msg);
}

void alert_file_missing(HWND hWnd, const char *f)
{
    alert_with_name(hWnd, IDS_FILE_MISSING, f);
}

void alert_name_too_long(HWND hWnd, const char *name)
{
    alert_with_name(hWnd, IDS_NAME_TOO_LONG, name);
}

void alert_field_too_long(HWND hWnd, const char *name)
{
    alert_with_name(hWnd, IDS_FIELD_TOO_LONG, name);
}

void alert_derived_too_long(HWND hWnd)
{
    alert_text(hWnd, IDS_DERIVED_TOO_LONG);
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
        alert_with_name(hWnd, IDS_NAME_QUOTE, culprit);
        break;
    case LAUNCH_OPTIONS_UNPAIRED:
        alert_with_name(hWnd, IDS_OPTIONS_QUOTE, culprit);
        break;
    case LAUNCH_TOO_LONG: alert_command_too_long(hWnd); break;
    case LAUNCH_FILE_MISSING: alert_file_missing(hWnd, culprit); break;
    case LAUNCH_PROGRAM_BLANK: report_launch_error(hWnd, LOADER_FILE_NOT_FOUND_CODE); break;
    default: break;
    }
}

void alert_command_too_long(HWND hWnd)
{
    alert_text(hWnd, IDS_COMMAND_TOO_LONG);
}

void alert_dest_is_source(HWND hWnd)
{
    alert_text(hWnd, IDS_DEST_IS_SOURCE);
}
