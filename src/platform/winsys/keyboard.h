// Dialog keyboard handling, beside the window system: what Tab, Shift+Tab, the arrow keys, Space,
// Enter and Escape do in a dialog. The program's own loop has none; a front end that offers it
// (the desktop window always, the scripted one when a scenario presses keys) passes those keys
// here before the focused control sees them.
//
// Everything it does goes through the same calls a click makes: moving the focus is SetFocus
// (WM_KILLFOCUS, WM_SETFOCUS and an edit field's EN_KILLFOCUS / EN_SETFOCUS, no more), choosing a
// format with an arrow key and pressing a button with Space are ws_click. So the program cannot
// tell the keyboard from the mouse.
//
// The stops, in the dialog's creation (template) order: every visible, enabled edit field, push
// button and check box, and each radio button group as one stop, entered at its checked button.
#pragma once

#include "platform/winsys/frontend.h"

#include <vector>

enum class DialogKey {
    Tab,      // to the next stop, from the last to the first
    BackTab,  // Shift+Tab: to the previous stop, from the first to the last
    Left, Up, // in a radio button group: choose the previous button, from the first to the last
    Right, Down, // in a radio button group: choose the next button, from the last to the first
    Space,    // press the focused push button, toggle the focused check box, choose the radio button
    Enter,    // an ordinary key of the focused control: it presses no button, not even a default one
    Escape,   // an ordinary key of the focused control
};

// A key a person pressed while dialog is the active window. Answers true when the handling used
// it (the front end then drops it), false when it is an ordinary key of the focused control
// (Enter, Escape, Space in a field, arrows outside a radio button group), which the front end
// passes on. Focus outside dialog counts as before its first stop.
bool ws_dialog_key(HWND dialog, DialogKey key);

// The stops Tab visits in dialog, in order; a radio button group is named by the button that
// takes the focus on entering it (the checked one, else the first that can take the focus).
std::vector<HWND> ws_tab_stops(HWND dialog);
