#include "ui/dialog.h"

#include "config/settings.h"
#include "core/formats.h"
#include "core/state.h"
#include "core/text.h"
#include "launch/chain.h"
#include "launch/launcher.h"
#include "launch/pickers.h"
#include "launch/toolchain.h"
#include "launch/fields.h"
#include "launch/queue_add.h"
#include "platform/kavsh.h"
#include "ui/language.h"
#include "ui/startup.h"

#include <cstring>

static RECT wrect; // scratch rectangle of the initialisation and of WM_MOVE

// Set once the initialisation has filled every control: from then on a new source is followed
// by its destination (the initialisation derives the names once, at its end).
static short dialog_ready;

// Reads a symbol field into its text (cut to what the text holds).
static void read_field(HWND hDlg, int id, char *text)
{
    GetDlgItemText(hDlg, id, text, NAME_SIZE);
}

// The check state of a box, as a flag.
static short read_check(HWND hDlg, int id)
{
    return SendDlgItemMessage(hDlg, id, BM_GETCHECK, 0, 0) ? 1 : 0;
}

static void set_check(HWND hDlg, int id, short flag)
{
    SendDlgItemMessage(hDlg, id, BM_SETCHECK, flag ? 1 : 0, 0);
}

// Copies a picked name, in its plain form, into field, or refuses it when it does not fit: a
// cut name would name another file. Answers 1 when it was stored.
static int take_picked_name(HWND hDlg, char (&field)[NAME_SIZE], const char *fname)
{
    char full[NAME_SIZE];
    if (!full_name(fname, nullptr, full, sizeof full)) {
        alert_name_too_long(hDlg, fname);
        return 0;
    }
    text_copy(field, full);
    return 1;
}

// A command-line text is one file name, made absolute against the folder it was given in (the
// current one, when it arrives) and shown so; an empty one changes nothing. One too long for a
// name is shown as it came (the action that uses it refuses it).
static void take_cmdline_source(HWND hDlg, const char *text)
{
    if (text && text[0] && !is_document_list(text)) {
        char full[NAME_SIZE];
        SetDlgItemText(hDlg, IDC_SOURCE, full_name(text, nullptr, full, sizeof full) ? full : text);
        take_name_field(hDlg, IDC_SOURCE, fsource);
    }
}

// A name handed over by a second start (made absolute by that start) or dropped onto the
// window: taken as a start-up name, then the destination follows it. Several names go into the
// queue.
static void open_document(HWND hDlg, const char *text)
{
    if (!text || !text[0])
        return;
    if (is_document_list(text)) {
        queue_documents(hDlg, text, 0);
        return;
    }
    take_cmdline_source(hDlg, text);
    follow_source(hDlg, 1);
}

// The context menu of a program button: is there one, choose its program again, use none.
static BOOL tool_menu(HWND hDlg, int id, LPARAM command)
{
    if (!is_tool_button(id))
        return 0;
    if (command == TOOLMENU_CHOOSE)
        choose_tool_again(hDlg, id);
    else if (command == TOOLMENU_NONE)
        forget_tool(hDlg, id);
    return 1;
}

static void init_dialog(HWND hDlg)
{
    hDialogBox = hDlg;
    dialog_ready = 0;
    reset_name_fields();

    // The hidden main window takes the dialog's place, just behind it.
    GetWindowRect(hDlg, &wrect);
    SetWindowPos(hWndMain, hDlg, wrect.left, wrect.top, wrect.right - wrect.left,
                 wrect.bottom - wrect.top, 0);

    read_ini();
    use_tree = use_log = use_hyp = 0;
    mode_test = mode_verb = 0;
    use_symbol1 = use_symbol2 = use_symbol3 = 0;
    mode_folder = 0;
    symbol[0] = symbol2[0] = symbol3[0] = '\0';
    fsource[0] = fdest[0] = '\0';
    destformat = FORMAT_ASC;
    read_settings();
    settings_loaded();

    SetDlgItemText(hDlg, IDC_SOURCE, fsource);
    SetDlgItemText(hDlg, IDC_DEST, fdest);
    take_cmdline_source(hDlg, watch_cmdline_name(myCmdLine));

    set_check(hDlg, destformat, 1);
    set_check(hDlg, IDC_USE_LOG, use_log);
    set_check(hDlg, IDC_USE_HYP, use_hyp);
    set_check(hDlg, IDC_USE_TREE, use_tree);
    set_check(hDlg, IDC_TESTMODE, mode_test);
    set_check(hDlg, IDC_VERBOSE, mode_verb);
    set_check(hDlg, IDC_USE_SYMBOL1, use_symbol1);
    set_check(hDlg, IDC_USE_SYMBOL2, use_symbol2);
    set_check(hDlg, IDC_USE_SYMBOL3, use_symbol3);
    set_check(hDlg, IDC_FOLDER, mode_folder);

    SetDlgItemText(hDlg, IDC_SYMBOL1, symbol);
    SetDlgItemText(hDlg, IDC_SYMBOL2, symbol2);
    SetDlgItemText(hDlg, IDC_SYMBOL3, symbol3);

    adjust_dest(hDlg);
    adjust_lang(hDlg);
    dialog_ready = 1;
    SetFocus(GetDlgItem(hDlg, IDC_CONVERT));
    start_watching_asked(hDlg);
    if (is_document_list(myCmdLine))
        queue_documents(hDlg, myCmdLine, 0);
}

static void command(HWND hDlg, int id)
{
    char fname[PICK_SIZE];

    if (id >= FORMAT_FIRST && id <= FORMAT_LAST) {
        destformat = static_cast<short>(id);
        adjust_dest(hDlg);
        return;
    }
    // The converter, the Edit and Exec buttons of the rows and the companion files' buttons.
    if (is_tool_button(id)) {
        press_tool_button(hDlg, id);
        return;
    }

    switch (id) {
    case IDC_SOURCE:
        // Typed, pasted or set: the destination follows while it is the derived one.
        take_name_field(hDlg, IDC_SOURCE, fsource);
        if (dialog_ready)
            follow_source(hDlg, 0);
        watch_source_changed(hDlg);
        break;
    case IDC_SOURCE_PICK: {
        // Several files chosen go into the queue; one is the source, as always.
        static char picked[PICK_LIST_SIZE];
        const int n = select_source_files(hDlg, picked, sizeof picked);
        if (n > 1) {
            queue_documents(hDlg, picked, 0);
        } else if (n == 1 && take_picked_name(hDlg, fsource, picked)) {
            SetDlgItemText(hDlg, IDC_SOURCE, fsource);
            adjust_dest(hDlg);
        }
        break;
    }
    case IDC_DEST:
        take_name_field(hDlg, IDC_DEST, fdest);
        break;
    case IDC_DEST_PICK:
        fname[0] = '\0';
        if (select_dest_file(hDlg, fname) && take_picked_name(hDlg, fdest, fname)) {
            SetDlgItemText(hDlg, IDC_DEST, fdest);
            adjust_param(hDlg);
            adjust_result(hDlg);
        }
        break;
    case IDC_USE_LOG: use_log = read_check(hDlg, id); break;
    case IDC_USE_HYP: use_hyp = read_check(hDlg, id); break;
    case IDC_USE_TREE: use_tree = read_check(hDlg, id); break;
    case IDC_TESTMODE: mode_test = read_check(hDlg, id); break;
    case IDC_VERBOSE: mode_verb = read_check(hDlg, id); break;
    case IDC_FOLDER:
        mode_folder = read_check(hDlg, id);
        adjust_dest(hDlg);
        break;
    case IDC_USE_SYMBOL1: use_symbol1 = read_check(hDlg, id); break;
    case IDC_USE_SYMBOL2: use_symbol2 = read_check(hDlg, id); break;
    case IDC_USE_SYMBOL3: use_symbol3 = read_check(hDlg, id); break;
    case IDC_SYMBOL1: read_field(hDlg, id, symbol); break;
    case IDC_SYMBOL2: read_field(hDlg, id, symbol2); break;
    case IDC_SYMBOL3: read_field(hDlg, id, symbol3); break;
    case IDC_INFO: show_info(hDlg); break;
    case IDC_HELP: show_help(hDlg); break;
    case IDC_LANGUAGE: ask_language(hDlg); break;
    case IDC_EXIT: SendMessage(hDlg, WM_CLOSE, 0, 0); break;
    default: break;
    }
}

// Places the dialog on the main window's rectangle; nothing when it is there already, so the
// dialog's own WM_MOVE from that placement ends here.
static void follow_main_window(HWND hDlg)
{
    RECT now;
    GetWindowRect(hWndMain, &wrect);
    GetWindowRect(hDlg, &now);
    if (now.left == wrect.left && now.top == wrect.top && now.right == wrect.right &&
        now.bottom == wrect.bottom)
        return;
    MoveWindow(hDlg, wrect.left, wrect.top, wrect.right - wrect.left, wrect.bottom - wrect.top,
               TRUE);
}

// The Exit road: give the template back, then let the main window close and end the program.
static void close_dialog(HWND hDlg)
{
    if (hdlgr) {
        GlobalUnlock(hdlgr);
        FreeResource(hdlgr);
    }
    hdlgr = 0;
    hDialogBox = 0;
    PostMessage(hWndMain, WM_CLOSE, 0, 0);
    DestroyWindow(hDlg);
}

static BOOL dialog_message(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);

// Every change the user makes is kept: after the start-up, each command, hand-over and menu
// command (the outermost one, as they nest), the settings are saved again in memory.
BOOL HANDLEMAINDIALOG(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam)
{
    static int depth;
    depth++;
    BOOL answer = dialog_message(hDlg, message, wParam, lParam);
    depth--;
    if (depth == 0 && (message == WM_INITDIALOG || message == WM_COMMAND ||
                       message == WM_OPENDOCUMENT || message == WM_TOOLMENU))
        settings_changed();
    return answer;
}

static BOOL dialog_message(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        init_dialog(hDlg);
        return 1;
    case WM_COMMAND:
        command(hDlg, static_cast<int>(wParam));
        return 1;
    case WM_MOVE:
        follow_main_window(hDlg);
        return 1;
    case WM_CLOSE:
        close_dialog(hDlg);
        return 1;
    case WM_SYSCOMMAND:
        SendMessage(hWndMain, WM_SYSCOMMAND, wParam, lParam);
        return 1;
    case WM_OPENDOCUMENT:
        open_document(hDlg, reinterpret_cast<const char *>(lParam));
        return 1;
    case WM_QUEUEDOCUMENTS:
        queue_documents(hDlg, reinterpret_cast<const char *>(lParam),
                        static_cast<unsigned long>(wParam));
        return 1;
    case WM_TOOLMENU:
        return tool_menu(hDlg, static_cast<int>(wParam), lParam);
    case WM_TOOLTIPTEXT: {
        TOOLTIPTEXT *tip = reinterpret_cast<TOOLTIPTEXT *>(lParam);
        return tip && tool_tooltip(static_cast<int>(wParam), tip->szText, sizeof tip->szText);
    }
    default:
        // The chain, watching and the status line's actions.
        return chain_message(hDlg, message, wParam, lParam);
    }
}
