// The window system's own state and the calls its modules share. Nothing outside
// src/platform includes this except tests, which use ws_reset() to start from nothing.
//
//   window.cpp       the window tree: records, handles, classes, creation and destruction
//   placement.cpp    rectangles, visibility, minimising, z-order, dialog units
//   focus.cpp        the keyboard focus
//   messages.cpp     sending, the queue and the loop, the text calls, DefWindowProc
//   controls.cpp     the built-in control classes and the table from class and style to kind
//   dialog.cpp       dialogs from templates, dialog items, the default dialog processing
//   input.cpp        the front end's input calls          queries.cpp   its queries
//   keyboard.cpp     dialog keyboard handling: Tab order, radio groups by arrow keys, Space
//   common_dialogs.cpp  message boxes, the file dialog, help      resources.cpp  resources
//
// Handles are numbers from a counter that never repeats, so a destroyed window's handle stays
// invalid for good (IsWindow answers 0) and nothing is ever read through a stale pointer.
// Window records are never freed while the program runs: a procedure that destroys its own
// window keeps a valid record under it until it returns.
#pragma once

#include "platform/winsys/frontend.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ws {

// What a built-in control class makes of a button type (the style's low four bits).
struct ControlKind {
    const char *className;  // as registered ("BorRadio")
    DWORD type;             // style & BS_TYPEMASK; any type when all bits are set
    WindowKind kind;
    bool automatic;         // a click checks it by itself: an auto check box or radio button
    WNDPROC proc;           // the class's window procedure
};

struct Window {
    std::uintptr_t number = 0;
    bool alive = true;
    bool destroying = false;
    std::string className;      // the class's name as registered
    WindowKind kind = WindowKind::Window;
    const ControlKind *control = nullptr; // a built-in control's row of the kind table, else null
    WNDPROC proc = nullptr;     // the class's procedure (dialogs: the dialog manager's)
    DLGPROC dialogProc = nullptr;
    DWORD style = 0;
    int id = 0;
    std::string text;
    int check = 0;
    HWND parent = nullptr;      // a child's parent
    HWND owner = nullptr;       // a top-level window's owner
    std::vector<HWND> children; // creation order
    RECT rect{};                // top-level: screen; child: relative to the parent's client area
    bool minimized = false;
    bool hiddenByOwner = false;
    HICON icon = nullptr;
    HWND lastFocus = nullptr;   // dialogs: the control that last had the focus
};

// The window tree (window.cpp).
HWND handle_of(const Window *w);
Window *find(HWND hwnd);                    // the live window, else null
bool is_descendant(HWND hwnd, HWND ancestor); // hwnd is ancestor or lies inside it
std::vector<HWND> owned_windows(HWND owner);  // the live windows it owns, in creation order
std::vector<HWND> &z_order();               // top-level windows, front to back
void notify(HWND hwnd, WindowChange what);  // tells the front end, if one is registered
const FrontEnd *frontend();

// Creates a window of a registered class (case-insensitive). Answers null on failure.
HWND create_window(const char *className, const char *text, DWORD style, RECT rect,
                   HWND parentOrOwner, int id, void *param, DLGPROC dialogProc);

// Placement (placement.cpp).
void base_units(int *cx, int *cy);          // the front end's, else 6 and 13
int mul_div(int value, int mul, int div);   // value*mul/div rounded half away from zero
// Moves/resizes; sends WM_MOVE / WM_SIZE only for what really changed.
void set_window_rect(Window *w, RECT rect);
// Minimises or restores w; its owned windows hide and show again with it.
void set_minimized(Window *w, bool minimized);
// Non-client sizes of a window of that style: border on each side, caption height.
void frame_metrics(DWORD style, int *border, int *caption);
RECT client_on_screen(const Window *w);

// Classes: a built-in class is registered once under its name (case-insensitive).
void register_class(const char *name, WNDPROC proc);

// Whether w and every window it lies in are enabled (input.cpp).
bool enabled(const Window *w);

// Focus (focus.cpp) and the queue (messages.cpp), as a window goes and for reset().
void drop_focus_within(HWND hwnd);          // silently, when the focus is hwnd or inside it
void reset_focus();
void drop_messages(HWND hwnd);              // the posted messages for hwnd
void reset_messages();
// Around a person's typing into a field: the messages sent meanwhile count as typing.
void typing_begins();
void typing_ends();

// Controls (controls.cpp).
// The row of the kind table for a class as registered and a style; null for no built-in control.
const ControlKind *control_kind(const char *className, DWORD style);
void register_builtin_classes();
bool is_button(const Window *w);            // a push button, check box or radio button
bool button_click(Window *w);               // toggles/checks as the style says, then notifies
// The controls of w's group: its siblings from the nearest WS_GROUP control at or before it up
// to the next WS_GROUP control (the first control opens a group), in creation order.
std::vector<HWND> group_of(const Window *w);
// The text, then EN_CHANGE. Typed text is cut to what fits the field; text the program sets is
// kept whole (up to the edit's storage limit), even where the field shows only part of it.
void edit_set_text(Window *w, const char *text, bool typed = false);
std::size_t edit_capacity(const Window *w);
std::string edit_fit(const Window *w, const std::string &text); // what typing keeps of text
void notify_parent(Window *w, UINT code);   // WM_COMMAND(id, MAKELONG(handle, code))

// Text helpers of the platform layer.
std::size_t utf8_cut(const std::string &s, std::size_t maxBytes);   // bytes kept
std::size_t utf8_cut_chars(const std::string &s, std::size_t maxChars);
int copy_out(const std::string &s, char *buffer, int maxCount);    // GetWindowText's rule
std::string ascii_lower(const char *s);    // its ASCII letters lower-cased; null as ""

// The dialog manager's window procedure.
LRESULT dialog_window_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Forgets every window, class, posted message and the front end (for tests).
void reset();

} // namespace ws

// Test hook: a fresh window system.
inline void ws_reset() { ws::reset(); }
