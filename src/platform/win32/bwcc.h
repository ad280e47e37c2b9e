// The Borland-look controls as kavsh's own window classes, drawn as the Linux window draws them:
// "BorShade" a recessed steel box with its caption at the top left, "BorCheck" an auto check box
// (white sunken square, a green tick), "BorRadio" an auto radio button (a steel diamond, lit from
// the top left, a blue centre when chosen). Both buttons notify BN_CLICKED after changing, answer
// BM_GETCHECK, BM_SETCHECK (which does not notify) and BM_CLICK, and take the Space key.
#pragma once

#include "platform/win.h"

namespace win32 {

// Registers the three classes for the program's instance; false when one could not be.
bool register_bwcc_classes(HINSTANCE instance);

} // namespace win32
