// The contract between the window system and a front end (the Qt window, the scripted runner).
//
// The window system keeps every bit of window state: classes, windows, owner and child links,
// texts, check states, rectangles, visibility, focus, the message queue. A front end only shows
// that state and turns what a person does into the input calls below. It registers one FrontEnd
// with set_frontend() before run_program() (platform/entry/run_program.h); every entry is called on the program's one thread.
//
// Calling sequence of a front end's main:
//
//     static const FrontEnd fe = { ... };
//     set_frontend(&fe);
//     return run_program(argc, argv);      // WinMain runs; fe.wait() is called when idle
//
// Inside wait() (and inside message_box / file_dialog, which are modal) the front end feeds a
// person's actions in through the ws_* input calls; they may send messages to the program's
// procedures at once, which can in turn call the front end again (a box from a click).
#pragma once

#include "platform/win.h"

#include <cstddef>
#include <string>
#include <vector>

// What changed about a window; the front end reads the new state through the queries below.
enum class WindowChange {
    Created,    // the window exists (children follow their parent, in creation order)
    Shown,      // it became visible (IsWindowVisible now answers 1)
    Hidden,     // it became invisible: hidden, or its owner was minimised (ws_hidden_by_owner)
    Minimized,  // it was minimised (IsIconic answers 1)
    Restored,   // it is no longer minimised
    Moved,      // its rectangle changed (position or size); its children move along with it
    Text,       // its text changed
    Check,      // its check state changed
    Focus,      // it gained the keyboard focus (GetFocus answers it)
    Repaint,    // InvalidateRect / UpdateWindow: draw it again
    Destroyed,  // it is gone; the handle is no longer valid (IsWindow answers 0)
    Activate,   // bring it to the front and activate it (a second start or a drop asked for
                // it); ws_activation_token() holds the launcher's token, if any
};

// One label/pattern pair of a file dialog's type list ("All Files (*.*)", "*.*").
struct FileFilter {
    std::string label;
    std::string pattern;   // DOS patterns separated by ';': "*.exe;*.com"; "*.*" matches all
    // The DOS program patterns (*.exe;*.pif;*.com;*.bat, in any order and case) mean "files you
    // may execute" here: the entry lists folders and executable files, whatever their names.
    bool executables = false;
};

// What GetOpenFileName asks the front end to show.
struct FileRequest {
    HWND owner;                       // the window the dialog is modal to
    std::string title;                // the dialog's title ("Open" when the program gave none)
    std::vector<FileFilter> filters;  // in the program's order
    std::size_t selected;             // index into filters of the pair shown first
    std::string preset;               // the initial text of the name field (may be a pattern)
    std::string initialDir;           // empty: the current directory
    DWORD flags;                      // OFN_FILEMUSTEXIST, OFN_PATHMUSTEXIST, ...
    std::string defExt;               // default extension as the program gave it
};

// What the person did with the file dialog.
struct FileChoice {
    enum Kind { Chosen, Cancelled, Failed } kind;
    std::string path;   // Chosen: the name; a relative one is taken relative to the current dir
    DWORD error;        // Failed: the CommDlgExtendedError code to report
    std::vector<std::string> more = {}; // Chosen, OFN_ALLOWMULTISELECT: the further names
};

// The front end, written as one table of entries (all must be set).
struct FrontEnd {
    // A window's state changed; read it with the queries. Called after the change is made.
    void (*window_changed)(HWND hwnd, WindowChange what);
    // Modal message box; answers IDOK, IDYES, IDNO or IDCANCEL (closing it: see ws_box_closed_answer).
    int (*message_box)(HWND owner, const char *text, const char *caption, UINT style);
    // Modal file-open dialog.
    FileChoice (*file_dialog)(const FileRequest &request);
    // Open the help file (as the program names it, e.g. "kavsh.hlp") with WinHelp's command and data.
    BOOL (*open_help)(HWND owner, const char *file, UINT command, DWORD data);
    // GetMessage found the queue empty: block until the person does something and feed it in
    // through the input calls. Answer false when no input will ever come again (the front end is
    // shutting down): GetMessage then answers 0 as for WM_QUIT and the program unwinds.
    bool (*wait)(void);
    // Average character width and height of the dialog font (8 point "MS Sans Serif" or its
    // stand-in) in pixels; dialog units become pixels as x*cx/4, y*cy/8 (rounded).
    void (*dialog_base_units)(int *cx, int *cy);
};

// Registers the front end (null: none; boxes then answer their closing answer, file dialogs
// cancel, help fails, and an idle GetMessage answers 0).
void set_frontend(const FrontEnd *frontEnd);

// Called each time GetMessage looks for the next message, so the message before has been
// handled (the entry flushes the settings and reads them afresh here). It answers in how many
// milliseconds it wants to be called again when no message comes (-1: not before the next
// message). Null calls nothing.
void ws_set_message_hook(int (*hook)(void));
// Called when the queue holds nothing GetMessage looks for, before it asks the front end to
// wait: it posts the messages the platform's threads have for the program (a run ended, a
// document was saved) and answers how many, so they are taken before any wait. Null: none.
void ws_set_notice_source(int (*source)(void));
// For the hook: true when every message since it last ran came from a person typing into an
// edit field (ws_edit_replace), none from anything else.
bool ws_typed_only(void);
// For the front end's wait: 0 when the loop must go round now (a message was handled since the
// hook last ran), else the milliseconds the wait may last before the hook wants to run (-1: as
// long as no input comes). A wait that ends then answers true with nothing fed in.
int ws_wake_in_ms(void);

// ---- Input calls: a person's actions --------------------------------------------------------
// Each answers false (and does nothing) when the handle is no window or the action does not
// apply to it (a click on a disabled control, text into a control that is no edit field).

// A click on a button, check box or radio button: an auto check box toggles, an auto radio
// button checks itself and clears the other auto radio buttons of its group; then the parent
// gets WM_COMMAND(id, BN_CLICKED).
bool ws_click(HWND control);
// The person puts the keyboard focus into hwnd (null: no window); the old focus gets
// WM_KILLFOCUS (an edit field notifies EN_KILLFOCUS), the new one WM_SETFOCUS (EN_SETFOCUS).
bool ws_focus(HWND hwnd);
// The person replaced the whole text of an edit field; the field's length rule cuts it
// (ws_edit_capacity), then the parent gets WM_COMMAND(id, EN_CHANGE).
bool ws_edit_replace(HWND edit, const char *text);
// A system command on a top-level window (SC_CLOSE, SC_MINIMIZE, SC_RESTORE; SC_MOVE with the
// new top-left corner x, y of the window rectangle). Sent as WM_SYSCOMMAND.
bool ws_system_command(HWND window, UINT command, int x = 0, int y = 0);
// The desktop session asks to end: every top-level window gets WM_QUERYENDSESSION, then
// WM_ENDSESSION with wParam 1 when all agreed and ends is true, else 0. Answers true when the
// session really ends: the process must then exit with code 0.
bool ws_end_session(bool ends);
// A second start handed over its command line (and the launcher's activation token, "" when
// none), or a document was dropped onto the window (token ""): every dialog of the program is
// restored when minimised, gets WM_OPENDOCUMENT with a non-empty name, and is activated.
// Answers false when there is no dialog to take it.
bool ws_hand_over(const std::string &cmdLine, const std::string &token);
// A command of a push button's context menu (TOOLMENU_CHOOSE, TOOLMENU_NONE), sent to its
// dialog as WM_TOOLMENU. Answers false when the control has no such menu.
bool ws_tool_command(HWND control, LPARAM command);

// A control of the status line or its key (STATUS_CHAIN, ...), sent to the dialog as
// WM_STATUSACTION. Answers false when dialog is no window.
bool ws_status_action(HWND dialog, WPARAM action);

// ---- Queries ----------------------------------------------------------------------------------

// The kinds of window a front end draws differently.
enum class WindowKind {
    Window,        // a window of a class the program registered (the hidden main window)
    Dialog,        // a dialog made by CreateDialogIndirect
    PushButton,
    DefPushButton,
    CheckBox,      // "BUTTON" with a check box style, "BorCheck"
    RadioButton,   // "BUTTON" with a radio button style, "BorRadio"
    Edit,
    Static,
    Shade,         // "BorShade": a recessed shaded box; its text is its caption
};

std::vector<HWND> ws_top_level_windows();     // existing top-level windows, front to back
std::vector<HWND> ws_dialogs();               // the top-level dialogs, the visible ones first
std::vector<HWND> ws_children(HWND parent);   // child windows in creation order
WindowKind ws_kind(HWND hwnd);
std::string ws_class_name(HWND hwnd);         // as registered or created ("BorRadio")
DWORD ws_style(HWND hwnd);
int ws_id(HWND hwnd);                         // a child's control ID, else 0
std::string ws_text(HWND hwnd);               // caption or contents, UTF-8
int ws_check_state(HWND hwnd);                // 0 or 1; -1 for a window without a check state
RECT ws_window_rect(HWND hwnd);               // screen pixels, frame included (GetWindowRect)
RECT ws_client_rect_on_screen(HWND hwnd);     // the client area in screen pixels
HWND ws_owner(HWND hwnd);                     // a top-level window's owner, else null
bool ws_hidden_by_owner(HWND hwnd);           // hidden only because its owner is minimised
std::size_t ws_edit_capacity(HWND edit);      // characters (ES_AUTOHSCROLL: bytes) it accepts
// IsWindow, IsWindowVisible, IsIconic, GetFocus, GetParent (win.h) answer the rest.

// Whether a push button starts a program and so has the context menu of ws_tool_command.
bool ws_has_tool_menu(HWND control);
// The size in dialog units of the dialog template being (or last) created; false before any.
// dialog_base_units may read it to choose a font at which that dialog fits the screen.
bool ws_dialog_template_size(int *cx, int *cy);
// What a push button's tooltip says (the program answers WM_TOOLTIPTEXT); "" for none.
std::string ws_tooltip(HWND control);
// What a program button without caption shows instead, dimmed: what it starts, in the interface
// language ("Converter…", "Editor…", "Program…"); "" for a button with a caption or no program.
std::string ws_placeholder(HWND control);
// The interface language the program set with SetThreadUILanguage: true for German.
bool ws_ui_german();
// The two-language text id of the string table (an IDS_* name of resource.h) in the interface
// language; "" when the table has none.
const char *ws_text(unsigned id);
// The activation token of the latest hand-over ("" when none); reading it uses it up.
std::string ws_take_activation_token();

// The answer of a closed message box of that style: IDCANCEL where it has Cancel, else IDOK
// (a Yes/No box, which cannot be closed, answers IDNO).
int ws_box_closed_answer(UINT style);
// Whether answer is one of the buttons of that message box style.
bool ws_box_answer_fits(UINT style, int answer);

// The path GetOpenFileName hands back for a name chosen in answer to request: made absolute
// (against the request's initial folder, else the current directory) and given the default
// extension when it has none and the default holds no wildcard.
std::string ws_chosen_path(const FileRequest &request, const std::string &chosen);

// The program's icon as PNG images (sizes 32, 48, 256), for the desktop's window icon. Answers
// nothing when the icon is not a resource of the program.
struct IconImage {
    int size;                     // width and height in pixels
    const unsigned char *png;     // the PNG file's bytes
    std::size_t length;
};
std::vector<IconImage> ws_icon_images(HICON icon);
HICON ws_class_icon(HWND hwnd);                // the icon of the window's class (may be null)
