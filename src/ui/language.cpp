#include "ui/language.h"

#include "core/lang.h"
#include "core/state.h"
#include "launch/chain.h"
#include "platform/kavsh.h"
#include "ui/dialog.h"
#include "resource.h"

static const char caption[] = "KAV Shell";

struct LANGTEXT {
    int id;
    UINT text;
};

// In the order they are set.
static const LANGTEXT dialog_texts[] = {
    {IDC_SOURCE_FRAME, IDS_SOURCE_FRAME}, {IDC_DEST_FRAME, IDS_DEST_FRAME},
    {IDC_PARAM_FRAME, IDS_PARAM_FRAME},   {IDC_RESULT_FRAME, IDS_RESULT_FRAME},
    {IDC_FORMAT_FRAME, IDS_FORMAT_FRAME}, {IDC_OPTIONS_FRAME, IDS_OPTIONS_FRAME},
    {IDC_VERBOSE, IDS_VERBOSE},           {IDC_TESTMODE, IDS_TESTMODE},
    {IDC_FOLDER, IDS_FOLDER},             {IDC_INFO, IDS_INFO},
    {IDC_HELP, IDS_HELP},                 {IDC_LANGUAGE, IDS_LANGUAGE},
    {IDC_EXIT, IDS_EXIT},
};

void adjust_lang(HWND hWnd)
{
    for (const LANGTEXT &t : dialog_texts) {
        char text[64];
        load_text(t.text, text, sizeof text);
        SetDlgItemText(hWnd, t.id, text);
    }
    // The platform's own texts (box buttons, file dialogs, menus) follow the same language.
    SetThreadUILanguage(guilang == 0 ? LANGID_GERMAN : LANGID_ENGLISH);
    // After a start that failed, the run display says how to choose another program.
    char hint[256];
    load_text(IDS_HINT_CHOOSE_ANOTHER, hint, sizeof hint);
    SetFailedStartHint(hint);
    // The chain's note on the status line is the program's text too.
    chain_relabel();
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
    char text[256];
    load_text(IDS_SETTINGS_NOT_SAVED, text, sizeof text);
    MessageBox(owner, text, caption, MB_ICONSTOP | MB_OK);
}
