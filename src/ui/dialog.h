// The main dialog's procedure: the program's controller.
//
// On creation it loads the settings, resets and fills the working state and every control; then
// it keeps the working state in step with the controls and hands each button to its action.
// Its system commands go to the main window, and it follows the main window's rectangle.
#pragma once

#include "platform/win.h"
#include "resource.h"

// Answers 1 when the message was handled, 0 for the platform's default dialog handling.
BOOL HANDLEMAINDIALOG(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);
