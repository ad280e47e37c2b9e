// The program's windows for assistive technology, through Qt's accessibility (which Debian's Qt
// takes to the desktop's accessibility bus): the roles and names the window system derives
// (winsys/accessible.h) on the widgets that show them.
//
// The dialog and its frames are named groups; the radio buttons of a frame are radio buttons
// and the children of that frame, so the formats are one group of options; a background shade
// is no object of its own. A button's, check box's or radio button's action is a click, queued
// so the caller never waits for a box it opens, and the window system and the program get it as
// from the mouse; a push button's description is its
// tooltip as the program words it. The fields keep Qt's own interface (their text), their names
// copied onto them whenever a text or the language may have changed them.
#pragma once

#include "platform/winsys/frontend.h"

class QWidget;

namespace kavsh_qt {

// Makes the program's widgets answer with the interfaces above (once per application).
void install_accessibility();

// Makes line, a widget the front end adds to a dialog's window, a status bar for assistive
// technology.
void mark_status_bar(QWidget *line);

// The names of dialog's controls may have changed (a text, the language): copies them again.
void refresh_accessible_names(HWND dialog);

} // namespace kavsh_qt
