// What assistive technology is told about a dialog's windows: each one's role, its name and the
// frame it stands in, derived from the window system's own state (texts, kinds, rectangles and
// the creation order) and the interface language (ws_ui_german), so they stay current without
// being stored.
//
//   a dialog          its caption
//   a frame           a shaded box with a caption is a named group; one without (the dialog's
//                     background) is no object of its own
//   an edit field     the caption of the frame it stands in, else the text of the static control
//                     before it; fields sharing a frame add the text of the check box before
//                     them and their number in the frame ("Options: -D 2")
//   a button          its text; a program button without caption says what it starts and that
//                     the program is chosen at first use, a browse button what it chooses
//                     (the purposes of resources.h)
//   a check box       its text; without one, the text of the control beside it (after it)
//   a radio button    its text, in the group of the frame it stands in
#pragma once

#include "platform/winsys/frontend.h"

#include <string>

enum class AccessibleRole {
    None,         // no object of its own (a background shade)
    Dialog,
    Group,        // a frame with a caption
    Label,        // a static text
    Field,        // an edit field
    PushButton,
    CheckBox,
    RadioButton,
};

AccessibleRole ws_accessible_role(HWND hwnd);
std::string ws_accessible_name(HWND hwnd);
// The frame (a Group) a control stands in: the smallest frame of its dialog that holds the whole
// control; null when it stands in none.
HWND ws_frame_of(HWND control);
