// The program's modeless dialog over the real dialog manager: the dialog procedure's front,
// the message loop's keyboard handling, the hand-over of a second start's name.
#pragma once

#include "platform/win.h"

namespace win32 {

// The dialog CreateDialogIndirect made last, while it exists (else 0).
HWND program_dialog();

// A second start's command line, handed over by a message to the running kavsh's main window:
// the dialog gets a name as its source and comes forward.
enum : ULONG_PTR { HANDOVER_COPYDATA = 0x6B617673 }; // WM_COPYDATA's dwData
void take_handover(const char *cmdLine);

} // namespace win32
