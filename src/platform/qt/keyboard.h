// The dialog keyboard handling in the real window: Tab, Shift+Tab, the arrow keys, Space, Enter
// and Escape pressed in a dialog go to the window system's handling (winsys/keyboard.h) before
// the focused widget sees them; a key the handling leaves alone reaches the widget as before.
// What the front end adds to the window around the template (the status line's Runs button)
// comes after the template's last stop in the Tab order; the program never sees the focus there.
#pragma once

namespace kavsh_qt {

// Watches every key press of the program's dialogs from now on (once per application).
void install_dialog_keyboard();

} // namespace kavsh_qt
