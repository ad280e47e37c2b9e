#include "ui/language.h"

#include "core/state.h"
#include "launch/pickers.h"
#include "platform/kavsh.h"
#include "ui/dialog.h"

static const char caption[] = "KAV Shell";

struct LANGTEXT {
    int id;
    const char *german;
    const char *english;
};

// In the order they are set.
static const LANGTEXT dialog_texts[] = {
    {IDC_SOURCE_FRAME, "KAV-Quelldatei:", "KAV source file:"},
    {IDC_DEST_FRAME, "Zieldatei:", "Destination file:"},
    {IDC_PARAM_FRAME, "Parameterdatei:", "Parameter file:"},
    {IDC_RESULT_FRAME, "Ergebnis:", "Result:"},
    {IDC_FORMAT_FRAME, "Format:", "Format:"},
    {IDC_OPTIONS_FRAME, "Optionen:", "Options:"},
    {IDC_VERBOSE, "Statusinfo", "Verbose"},
    {IDC_TESTMODE, "Testmodus", "Testmode"},
    {IDC_FOLDER, "Verzeichnis", "Folder"},
    {IDC_INFO, "Info", "Info"},
    {IDC_HELP, "Hilfe", "Help"},
    {IDC_LANGUAGE, "Sprache", "Language"},
    {IDC_EXIT, "Ende", "Exit"},
};

void adjust_lang(HWND hWnd)
{
    for (const LANGTEXT &t : dialog_texts)
        SetDlgItemText(hWnd, t.id, guilang == 0 ? t.german : t.english);
    // The platform's own texts (box buttons, file dialogs, menus) follow the same language.
    SetThreadUILanguage(guilang == 0 ? LANGID_GERMAN : LANGID_ENGLISH);
    // After a start that failed, the run display says how to choose another program.
    SetFailedStartHint(hint_choose_another());
    UpdateWindow(hWnd);
}

// Makes lang current and repaints the whole dialog; nothing when it is current already.
static void switch_language(HWND hDlg, short lang)
{
    if ((guilang == 0) == (lang == 0))
        return;
    guilang = lang;
    adjust_lang(hDlg);
    InvalidateRect(hDlg, nullptr, TRUE);
}

void ask_language(HWND hDlg)
{
    // The same two-language question whatever the current language.
    int answer = MessageBox(hDlg, "Deutschsprachiges GUI benutzen?\nUse German GUI?\n", caption,
                            MB_ICONQUESTION | MB_YESNOCANCEL);
    if (answer == IDYES)
        switch_language(hDlg, 0);
    else if (answer == IDNO)
        switch_language(hDlg, 1);
}

void show_info(HWND hDlg)
{
    MessageBox(hDlg,
               "KAV Shell V0.08\nFeb 10 1997\n"
               "Made by the kavsh developers\n"
               "Questions and reports: the kavsh project's issue tracker",
               caption, MB_ICONINFORMATION | MB_OK);
}

void show_help(HWND hDlg)
{
    WinHelp(hDlg, "kavsh.hlp", HELP_INDEX, 0);
}

void alert_settings_not_saved(HWND owner)
{
    const char *text = guilang == 0
        ? "Nicht alle Einstellungen konnten in kavsh.ini gespeichert werden.\n"
          "Was nicht gespeichert wurde, ist verloren."
        : "Not all settings could be saved to kavsh.ini.\n"
          "What was not saved is lost.";
    MessageBox(owner, text, caption, MB_ICONSTOP | MB_OK);
}
