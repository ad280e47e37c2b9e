// The program's dialog template made ready for the dialog manager before the dialog is made:
// every control clips its siblings, every control a person can act on is a tab stop (the radio
// buttons of a group one stop, at the first of them or at a WS_GROUP), and the shaded boxes come
// last, the first of them lowest, so they lie under the controls they frame. The dialog then
// starts as the dialog procedure would otherwise arrange it window by window.
#pragma once

#include "platform/win.h"

#include <vector>

namespace win32 {

// The arranged copy of a DLGTEMPLATE (its words), or nothing when tmpl is not one this reads
// (an extended template, one whose items run past a sane size): then tmpl is used as it is.
std::vector<WORD> arranged_template(const DLGTEMPLATE *tmpl);

} // namespace win32
