// Names of the compiled-in resources: dialog template 1000 and its controls, the string table,
// the icon.
// The template (dialog_1000.cpp), the program's controller and actions, the format catalogue,
// the scenario reader and the tests all name a control through this header, so an ID is written
// down once. The header holds names only and includes nothing.
#pragma once

enum {
    IDD_MAIN = 1000,     // the main dialog's template
    IDS_APPNAME = 1,     // string 1: the window class name and the main window's title
};

// The texts shown in both interface languages. Each ID names the German form; its English form
// is the string IDS_ENGLISH above it. The program's texts come first, then the platform's.
enum {
    IDS_ENGLISH = 1000,

    IDS_PROGRAM_FIRST = 100,
    // The dialog's texts, in the order they are set.
    IDS_SOURCE_FRAME = 100, IDS_DEST_FRAME, IDS_PARAM_FRAME, IDS_RESULT_FRAME, IDS_FORMAT_FRAME,
    IDS_OPTIONS_FRAME, IDS_VERBOSE, IDS_TESTMODE, IDS_FOLDER, IDS_INFO, IDS_HELP, IDS_LANGUAGE,
    IDS_EXIT,
    IDS_SETTINGS_NOT_SAVED,
    // Warnings before a start, and the report of a failed one.
    IDS_LAUNCH_ERROR, IDS_NO_SOURCE, IDS_NO_DEST, IDS_FILE_MISSING, IDS_NAME_TOO_LONG,
    IDS_FIELD_TOO_LONG, IDS_DERIVED_TOO_LONG, IDS_NAME_QUOTE, IDS_OPTIONS_QUOTE,
    IDS_COMMAND_TOO_LONG, IDS_DEST_IS_SOURCE,
    // The pickers: file types as label|pattern| pairs, their error report, titles.
    IDS_SOURCE_FILTER, IDS_DEST_FILTER, IDS_PROGRAM_FILTER, IDS_PICKER_ERROR,
    IDS_PICKER_ERROR_CAPTION, IDS_PICK_SOURCE, IDS_PICK_DEST, IDS_USE_STANDARD_EDITOR,
    IDS_HINT_CHOOSE_ANOTHER, IDS_SECOND_RUN, IDS_PICK_CONVERTER, IDS_TOO_MANY_FILES,
    // The destination folder check.
    IDS_NO_DRIVE, IDS_NO_DIRECTORY, IDS_MAKE_DIRECTORY,
    // The follow-up programs' and editors' pickers, row by row, and the standard editor's.
    IDS_PICK_DEST_PROGRAM, IDS_PICK_PARAM_PROGRAM, IDS_PICK_RESULT_PROGRAM, IDS_PICK_DEST_EDITOR,
    IDS_PICK_PARAM_EDITOR, IDS_PICK_RESULT_EDITOR, IDS_PICK_STD_EDITOR,
    // A program button's tooltip.
    IDS_TIP_FIRST_USE, IDS_TIP_NO_FILE, IDS_TIP_REFUSED, IDS_TIP_FOLDER,
    IDS_TIP_DEST_IS_SOURCE, IDS_TIP_NAME_QUOTED, IDS_TIP_OPTIONS_UNPAIRED, IDS_TIP_PROGRAM_BLANK,
    // The start-up errors.
    IDS_NO_RESOURCE, IDS_NO_LOCK, IDS_NO_DIALOG,
    // The reasons of a failed start by the loader's code 0..14 (IDS_WINEXEC_REASON + code);
    // the codes without a reason have the empty text.
    IDS_WINEXEC_REASON,
    IDS_WINEXEC_REASON_LAST = IDS_WINEXEC_REASON + 14,
    IDS_PROGRAM_LAST = IDS_WINEXEC_REASON_LAST,

    IDS_PLATFORM_FIRST = 200,
    // The status line and the runs window.
    IDS_RUNS_OPEN_FOLDER = 200, IDS_RUNS_TIME, IDS_RUNS_PROGRAM, IDS_RUNS_FILE,
    IDS_RUNS_STATUS, IDS_RUNS_DURATION, IDS_RUN_COMMAND_LINE, IDS_RUN_FOLDER, IDS_RUN_OUTPUT_IN,
    IDS_RUN_NOT_KEPT, IDS_RUNS_BUTTON, IDS_RUN_FAILED_NOTICE, IDS_RUN_RUNNING, IDS_RUN_FINISHED,
    IDS_RUN_FAILED, IDS_RUN_NOT_STARTED,
    IDS_RUNS_WINDOW, IDS_RUNS_AGAIN, IDS_RUNS_COPY, IDS_RUNS_CLOSE, IDS_RUN_STDERR_RED,
    // The reasons of a run's failure.
    IDS_REASON_EXIT_CODE, IDS_REASON_SIGNAL, IDS_REASON_TOO_MANY_PROCESSES, IDS_REASON_NO_MEMORY,
    IDS_REASON_TOO_MANY_FILES, IDS_REASON_NOT_ALLOWED, IDS_REASON_TOO_LONG,
    IDS_REASON_BEING_WRITTEN, IDS_REASON_FILE_NOT_FOUND, IDS_REASON_PATH_NOT_FOUND,
    IDS_REASON_NOT_A_PROGRAM,
    // A program button's menu, the file dialog's and help's reports.
    IDS_TOOL_CHOOSE_ANOTHER, IDS_TOOL_USE_NONE, IDS_UNDECODABLE_NAMES, IDS_PICK_FOLDER_NOT_FOUND,
    IDS_PICK_FILE_NOT_FOUND, IDS_PICK_NOT_A_PROGRAM, IDS_HELP_NO_VIEWER, IDS_HELP_NOT_FOUND,
    // What the controls are for, to assistive technology.
    IDS_PURPOSE_SOURCE_PICK, IDS_PURPOSE_DEST_PICK, IDS_PURPOSE_CONVERT, IDS_PURPOSE_SOURCE_EDIT,
    IDS_PURPOSE_DEST_EXEC, IDS_PURPOSE_DEST_EDIT, IDS_PURPOSE_PARAM_EXEC, IDS_PURPOSE_PARAM_EDIT,
    IDS_PURPOSE_RESULT_EXEC, IDS_PURPOSE_RESULT_EDIT, IDS_PURPOSE_FIRST_USE,
    // What a program button without a program shows, dimmed.
    IDS_SHOWN_CONVERTER, IDS_SHOWN_EDITOR, IDS_SHOWN_PROGRAM,
    IDS_PLATFORM_LAST = IDS_SHOWN_PROGRAM,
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
