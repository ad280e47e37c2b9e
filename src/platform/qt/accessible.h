// The program's windows for assistive technology, through Qt's accessibility (which Debian's Qt
// takes to the desktop's accessibility bus): the roles and names the window system derives
// (winsys/accessible.h) on the widgets that show them.
//
// The dialog and its frames are named groups; the radio buttons of a frame are radio buttons
// (not Qt's check boxes, which a radio button without Qt's own exclusivity would be) and the
// children of that frame, so the formats are one group of options; a background shade is no
// object of its own. Names are copied onto the widgets whenever a text or the language may have
// changed them; states and tooltips (as descriptions) are Qt's own, kept by the widgets.
#pragma once

#include "platform/winsys/frontend.h"

namespace kavsh_qt {

// Makes the program's widgets answer with the interfaces above (once per application).
void install_accessibility();

// The names of dialog's controls may have changed (a text, the language): copies them again.
void refresh_accessible_names(HWND dialog);

} // namespace kavsh_qt
