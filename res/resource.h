// Names of the compiled-in resources: dialog template 1000 and its controls, string 1, the icon.
// The template (dialog_1000.cpp), the program's controller and actions, and the tests all name
// a control through this header, so an ID is written down once.
#pragma once

enum {
    IDD_MAIN = 1000,     // the main dialog's template
    IDS_APPNAME = 1,     // string 1: the window class name and the main window's title
};
#define IDI_KAVSH "kavsh" // the program's icon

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
