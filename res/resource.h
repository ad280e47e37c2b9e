// Names of the compiled-in resources: dialog template 1000 and its controls, string 1, the icon.
// The template (dialog_1000.cpp), the program's controller and actions, the format catalogue,
// the scenario reader and the tests all name a control through this header, so an ID is written
// down once. The header holds names only and includes nothing.
#pragma once

enum {
    IDD_MAIN = 1000,     // the main dialog's template
    IDS_APPNAME = 1,     // string 1: the window class name and the main window's title
};
#define IDI_KAVSH "kavsh" // the program's icon

// Control IDs of the main dialog (template 1000), row by row as the template lays them out.
enum {
    IDC_BACKGROUND = 112, // the shaded background of the whole dialog

    IDC_SOURCE_FRAME = 1010, IDC_SOURCE = 1011, IDC_SOURCE_EDIT = 1012, IDC_SOURCE_PICK = 1013,
    IDC_CONVERT = 1014,
    IDC_DEST_FRAME = 1020, IDC_DEST = 1021, IDC_DEST_EDIT = 1022, IDC_DEST_PICK = 1023,
    IDC_DEST_EXEC = 1024,
    IDC_PARAM_FRAME = 1030, IDC_PARAM = 1031, IDC_PARAM_EXEC = 1032, IDC_PARAM_EDIT = 1033,
    IDC_RESULT_FRAME = 1040, IDC_RESULT = 1041, IDC_RESULT_EXEC = 1042, IDC_RESULT_EDIT = 1043,

    // The format radio buttons; their IDs are also the format identifiers (core/formats.h).
    IDC_FORMAT_FRAME = 1100,
    IDC_FMT_ASCII = 1101, IDC_FMT_HTML = 1102, IDC_FMT_LATEX = 1103, IDC_FMT_LINUXDOC = 1104,
    IDC_FMT_MANPAGE = 1105, IDC_FMT_PUREC = 1106, IDC_FMT_RTF = 1107, IDC_FMT_STGUIDE = 1108,
    IDC_FMT_TEXINFO = 1109, IDC_FMT_TVISION = 1110, IDC_FMT_WINHELP = 1111,
    IDC_FMT_QUICKVIEW = 1112, IDC_FMT_HELPTAG = 1113, IDC_FMT_LYX = 1114, IDC_FMT_NROFF = 1115,
    IDC_FMT_CSOURCE = 1116, IDC_FMT_PASCAL = 1117,

    IDC_OPTIONS_FRAME = 1200,
    IDC_USE_LOG = 1210, IDC_LOGFILE = 1211, IDC_USE_HYP = 1220, IDC_HYPFILE = 1221,
    IDC_USE_TREE = 1230, IDC_TREEFILE = 1231,
    IDC_TESTMODE = 1240, IDC_VERBOSE = 1241, IDC_FOLDER = 1242,
    IDC_USE_SYMBOL1 = 1243, IDC_SYMBOL1 = 1244, IDC_SYMBOL2 = 1245, IDC_SYMBOL3 = 1246,
    IDC_USE_SYMBOL2 = 1247, IDC_USE_SYMBOL3 = 1248,

    IDC_INFO = 1301, IDC_HELP = 1302, IDC_LANGUAGE = 1303, IDC_EXIT = 1304,
};
