// The main dialog's procedure: the program's controller.
//
// On creation it loads the settings, resets and fills the working state and every control; then
// it keeps the working state in step with the controls and hands each button to its action.
// Its system commands go to the main window, and it follows the main window's rectangle.
#pragma once

#include "platform/win.h"

// Control IDs of the main dialog (template 1000).
enum {
    IDC_SOURCE_FRAME = 1010, IDC_SOURCE = 1011, IDC_SOURCE_EDIT = 1012, IDC_SOURCE_PICK = 1013,
    IDC_CONVERT = 1014,
    IDC_DEST_FRAME = 1020, IDC_DEST = 1021, IDC_DEST_EDIT = 1022, IDC_DEST_PICK = 1023,
    IDC_DEST_EXEC = 1024,
    IDC_PARAM_FRAME = 1030, IDC_PARAM = 1031, IDC_PARAM_EXEC = 1032, IDC_PARAM_EDIT = 1033,
    IDC_RESULT_FRAME = 1040, IDC_RESULT = 1041, IDC_RESULT_EXEC = 1042, IDC_RESULT_EDIT = 1043,
    IDC_FORMAT_FRAME = 1100,
    IDC_OPTIONS_FRAME = 1200,
    IDC_USE_LOG = 1210, IDC_LOGFILE = 1211, IDC_USE_HYP = 1220, IDC_HYPFILE = 1221,
    IDC_USE_TREE = 1230, IDC_TREEFILE = 1231,
    IDC_TESTMODE = 1240, IDC_VERBOSE = 1241, IDC_FOLDER = 1242,
    IDC_USE_SYMBOL1 = 1243, IDC_SYMBOL1 = 1244, IDC_SYMBOL2 = 1245, IDC_SYMBOL3 = 1246,
    IDC_USE_SYMBOL2 = 1247, IDC_USE_SYMBOL3 = 1248,
    IDC_INFO = 1301, IDC_HELP = 1302, IDC_LANGUAGE = 1303, IDC_EXIT = 1304,
};

// Answers 1 when the message was handled, 0 for the platform's default dialog handling.
BOOL HANDLEMAINDIALOG(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);
