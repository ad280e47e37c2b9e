// Dialog template 1000: the main dialog, one line per control in creation order, written as a
// resource script writes it: text, ID, class, style, then x, y, width, height in dialog units.
#include "platform/winsys/resources.h"
#include "resource.h"

namespace {

// Every control is a visible child window; none opens a group, so the seventeen radio buttons
// form one group.
constexpr DWORD CHILD = WS_CHILD | WS_VISIBLE;

// Takes a row in the resource script's column order (text, ID, class, style, geometry) and hands
// it on in the member order of DLGITEMTEMPLATE, so the table below reads like a script while the
// structure keeps its own layout. The call for the KAV button, for instance, becomes {CHILD |
// BS_DEFPUSHBUTTON, 198, 10, 56, 16, 1014, "BUTTON", "KAV"}. Being constexpr, it may be evaluated
// at compile time.
constexpr DLGITEMTEMPLATE control(const char *text, WORD id, const char *cls, DWORD style, int x,
                                  int y, int cx, int cy)
{
    // The values are matched to members by position, so this order has to follow the declaration
    // of DLGITEMTEMPLATE. Swapping two values of one type, such as x and y or cls and text, would
    // still compile and would misplace or mislabel every control. The braces reject narrowing: if
    // a member could not hold each value of its argument's type, the compiler would refuse this
    // line instead of cutting the value short.
    return DLGITEMTEMPLATE{style, x, y, cx, cy, id, cls, text};
}

// Creation order matters in a Win32 dialog, since it sets the Z-order and the order in which the
// keyboard moves through the controls. The background comes first and spans the same 320 by 220
// units as kMainDialog, so both sizes have to change together; each frame precedes the controls
// lying within it. The radio buttons stand in columns at x = 10, 70 and 136 holding 6, 6 and 5 of
// them, with rows 10 units apart from y = 132. Their IDs do not follow this layout (ASCII is 1101,
// WinHelp below it 1111), so an ID cannot be computed from a position.
const DLGITEMTEMPLATE kMainDialogItems[] = {
    control("",                 IDC_BACKGROUND,     "BorShade", CHILD | BSS_GROUP,                  0,   0, 320, 220),
    // source row
    control("KAV source file:", IDC_SOURCE_FRAME,   "BorShade", CHILD | BSS_GROUP,                  4,   4, 312,  26),
    control("",                 IDC_SOURCE,         "EDIT",     CHILD | WS_BORDER | ES_AUTOHSCROLL,   8,  14, 170,  12),
    control("...",              IDC_SOURCE_PICK,    "BUTTON",   CHILD | BS_PUSHBUTTON,            182,  14,  12,  12),
    control("KAV",              IDC_CONVERT,        "BUTTON",   CHILD | BS_DEFPUSHBUTTON,         198,  10,  56,  16),
    control("Edit",             IDC_SOURCE_EDIT,    "BUTTON",   CHILD | BS_PUSHBUTTON,            256,  10,  56,  16),
    // destination row
    control("Destination:",     IDC_DEST_FRAME,     "BorShade", CHILD | BSS_GROUP,                  4,  34, 312,  26),
    control("",                 IDC_DEST,           "EDIT",     CHILD | WS_BORDER | ES_AUTOHSCROLL,   8,  44, 170,  12),
    control("...",              IDC_DEST_PICK,      "BUTTON",   CHILD | BS_PUSHBUTTON,            182,  44,  12,  12),
    control("Exec",             IDC_DEST_EXEC,      "BUTTON",   CHILD | BS_PUSHBUTTON,            198,  40,  56,  16),
    control("Edit",             IDC_DEST_EDIT,      "BUTTON",   CHILD | BS_PUSHBUTTON,            256,  40,  56,  16),
    // parameter row
    control("Parameter:",       IDC_PARAM_FRAME,    "BorShade", CHILD | BSS_GROUP,                  4,  62, 312,  26),
    control("",                 IDC_PARAM,          "EDIT",     CHILD | WS_BORDER | ES_AUTOHSCROLL,   8,  72, 186,  12),
    control("Exec",             IDC_PARAM_EXEC,     "BUTTON",   CHILD | BS_PUSHBUTTON,            198,  68,  56,  16),
    control("Edit",             IDC_PARAM_EDIT,     "BUTTON",   CHILD | BS_PUSHBUTTON,            256,  68,  56,  16),
    // result row
    control("Result:",          IDC_RESULT_FRAME,   "BorShade", CHILD | BSS_GROUP,                  4,  90, 312,  26),
    control("",                 IDC_RESULT,         "EDIT",     CHILD | WS_BORDER | ES_AUTOHSCROLL,   8, 100, 186,  12),
    control("Exec",             IDC_RESULT_EXEC,    "BUTTON",   CHILD | BS_PUSHBUTTON,            198,  96,  56,  16),
    control("Edit",             IDC_RESULT_EDIT,    "BUTTON",   CHILD | BS_PUSHBUTTON,            256,  96,  56,  16),
    // format frame: one group of seventeen radio buttons
    control("Format:",          IDC_FORMAT_FRAME,   "BorShade", CHILD | BSS_GROUP,                  4, 120, 190,  74),
    control("ASCII",            IDC_FMT_ASCII,      "BorRadio", CHILD | BS_AUTORADIOBUTTON,        10, 132,  52,   8),
    control("WinHelp",          IDC_FMT_WINHELP,    "BorRadio", CHILD | BS_AUTORADIOBUTTON,        10, 142,  52,   8),
    control("RTF",              IDC_FMT_RTF,        "BorRadio", CHILD | BS_AUTORADIOBUTTON,        10, 152,  52,   8),
    control("HTML",             IDC_FMT_HTML,       "BorRadio", CHILD | BS_AUTORADIOBUTTON,        10, 162,  52,   8),
    control("LaTeX",            IDC_FMT_LATEX,      "BorRadio", CHILD | BS_AUTORADIOBUTTON,        10, 172,  52,   8),
    control("Texinfo",          IDC_FMT_TEXINFO,    "BorRadio", CHILD | BS_AUTORADIOBUTTON,        10, 182,  52,   8),
    control("Manpage",          IDC_FMT_MANPAGE,    "BorRadio", CHILD | BS_AUTORADIOBUTTON,        70, 132,  52,   8),
    control("ST-Guide",         IDC_FMT_STGUIDE,    "BorRadio", CHILD | BS_AUTORADIOBUTTON,        70, 142,  52,   8),
    control("Pure-C",           IDC_FMT_PUREC,      "BorRadio", CHILD | BS_AUTORADIOBUTTON,        70, 152,  52,   8),
    control("Turbo-Vision",     IDC_FMT_TVISION,    "BorRadio", CHILD | BS_AUTORADIOBUTTON,        70, 162,  52,   8),
    control("Linuxdoc",         IDC_FMT_LINUXDOC,   "BorRadio", CHILD | BS_AUTORADIOBUTTON,        70, 172,  52,   8),
    control("QuickView",        IDC_FMT_QUICKVIEW,  "BorRadio", CHILD | BS_AUTORADIOBUTTON,        70, 182,  52,   8),
    control("HelpTag",          IDC_FMT_HELPTAG,    "BorRadio", CHILD | BS_AUTORADIOBUTTON,       136, 132,  52,   8),
    control("LyX",              IDC_FMT_LYX,        "BorRadio", CHILD | BS_AUTORADIOBUTTON,       136, 142,  52,   8),
    control("Nroff",            IDC_FMT_NROFF,      "BorRadio", CHILD | BS_AUTORADIOBUTTON,       136, 152,  52,   8),
    control("C-Source",         IDC_FMT_CSOURCE,    "BorRadio", CHILD | BS_AUTORADIOBUTTON,       136, 162,  52,   8),
    control("Pascal-Src",       IDC_FMT_PASCAL,     "BorRadio", CHILD | BS_AUTORADIOBUTTON,       136, 172,  52,   8),
    // options frame
    control("Options:",         IDC_OPTIONS_FRAME,  "BorShade", CHILD | BSS_GROUP,                198, 120, 118,  94),
    control("",                 IDC_USE_LOG,        "BorCheck", CHILD | BS_AUTOCHECKBOX,          204, 132,   8,  10),
    control("Logfile",          IDC_LOGFILE,        "BUTTON",   CHILD | BS_PUSHBUTTON,            214, 132,  40,  10),
    control("",                 IDC_USE_HYP,        "BorCheck", CHILD | BS_AUTOCHECKBOX,          204, 144,   8,  10),
    control("Hypfile",          IDC_HYPFILE,        "BUTTON",   CHILD | BS_PUSHBUTTON,            214, 144,  40,  10),
    control("",                 IDC_USE_TREE,       "BorCheck", CHILD | BS_AUTOCHECKBOX,          204, 156,   8,  10),
    control("Treefile",         IDC_TREEFILE,       "BUTTON",   CHILD | BS_PUSHBUTTON,            214, 156,  40,  10),
    control("Testmodus",        IDC_TESTMODE,       "BorCheck", CHILD | BS_AUTOCHECKBOX,          260, 132,  52,  10),
    control("Verbose",          IDC_VERBOSE,        "BorCheck", CHILD | BS_AUTOCHECKBOX,          260, 144,  52,  10),
    control("Folder",           IDC_FOLDER,         "BorCheck", CHILD | BS_AUTOCHECKBOX,          260, 156,  52,  10),
    control("-D",               IDC_USE_SYMBOL1,    "BorCheck", CHILD | BS_AUTOCHECKBOX,          204, 170,  20,  10),
    control("",                 IDC_SYMBOL1,        "EDIT",     CHILD | WS_BORDER | WS_TABSTOP,   228, 170,  82,  12),
    control("-D",               IDC_USE_SYMBOL2,    "BorCheck", CHILD | BS_AUTOCHECKBOX,          204, 184,  20,  10),
    control("",                 IDC_SYMBOL2,        "EDIT",     CHILD | WS_BORDER | WS_TABSTOP,   228, 184,  82,  12),
    control("-D",               IDC_USE_SYMBOL3,    "BorCheck", CHILD | BS_AUTOCHECKBOX,          204, 198,  20,  10),
    control("",                 IDC_SYMBOL3,        "EDIT",     CHILD | WS_BORDER | WS_TABSTOP,   228, 198,  82,  12),
    // button row
    control("Info",             IDC_INFO,           "BUTTON",   CHILD | BS_PUSHBUTTON,              4, 198,  42,  16),
    control("Help",             IDC_HELP,           "BUTTON",   CHILD | BS_PUSHBUTTON,             50, 198,  42,  16),
    control("Language",         IDC_LANGUAGE,       "BUTTON",   CHILD | BS_PUSHBUTTON,             96, 198,  42,  16),
    control("Exit",             IDC_EXIT,           "BUTTON",   CHILD | BS_PUSHBUTTON,            152, 198,  42,  16),
};

// A visible popup with caption, system menu and minimise box, in 8 point "MS Sans Serif".
const DLGTEMPLATE kMainDialog = {
    WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | DS_SETFONT,
    7, 17, 320, 220, nullptr, nullptr, "KAV-Shell", 8, "MS Sans Serif",
    sizeof kMainDialogItems / sizeof kMainDialogItems[0], kMainDialogItems,
};

} // namespace

// Ties the ID 1000 to the template above, which sits in the unnamed namespace and so can be
// reached from other files only through this pointer. The template in turn points to its item
// array; all three have static storage, so the pointers stay valid as long as the program runs. A
// further dialog needs its own items, its own template and a pair here.
const DialogResource kDialogResources[] = {{IDD_MAIN, &kMainDialog}};
// Written by hand, unlike the counts further down, which are computed from their arrays. It has to
// be raised together with each pair added to kDialogResources; left at 1, it would hide a second
// dialog from any reader that trusts the count.
const std::size_t kDialogResourceCount = 1;

// The controls' names, as resource.h gives them, for scenarios that address a control by name.
#define NAME(id) {#id, id}
// NAME turns the identifier itself into the string, so NAME(IDC_CONVERT) yields {"IDC_CONVERT",
// 1014}; renaming an ID in resource.h and here therefore also changes the name a scenario has to
// use. The 57 entries match the 57 rows of kMainDialogItems in the same order, but nothing checks
// this at compile time: a control added to the template needs an entry here too, or it cannot be
// found by name in this table.
const ControlName kControlNames[] = {
    NAME(IDC_BACKGROUND), NAME(IDC_SOURCE_FRAME), NAME(IDC_SOURCE), NAME(IDC_SOURCE_PICK),
    NAME(IDC_CONVERT), NAME(IDC_SOURCE_EDIT), NAME(IDC_DEST_FRAME), NAME(IDC_DEST),
    NAME(IDC_DEST_PICK), NAME(IDC_DEST_EXEC), NAME(IDC_DEST_EDIT), NAME(IDC_PARAM_FRAME),
    NAME(IDC_PARAM), NAME(IDC_PARAM_EXEC), NAME(IDC_PARAM_EDIT), NAME(IDC_RESULT_FRAME),
    NAME(IDC_RESULT), NAME(IDC_RESULT_EXEC), NAME(IDC_RESULT_EDIT), NAME(IDC_FORMAT_FRAME),
    NAME(IDC_FMT_ASCII), NAME(IDC_FMT_WINHELP), NAME(IDC_FMT_RTF), NAME(IDC_FMT_HTML),
    NAME(IDC_FMT_LATEX), NAME(IDC_FMT_TEXINFO), NAME(IDC_FMT_MANPAGE), NAME(IDC_FMT_STGUIDE),
    NAME(IDC_FMT_PUREC), NAME(IDC_FMT_TVISION), NAME(IDC_FMT_LINUXDOC), NAME(IDC_FMT_QUICKVIEW),
    NAME(IDC_FMT_HELPTAG), NAME(IDC_FMT_LYX), NAME(IDC_FMT_NROFF), NAME(IDC_FMT_CSOURCE),
    NAME(IDC_FMT_PASCAL), NAME(IDC_OPTIONS_FRAME), NAME(IDC_USE_LOG), NAME(IDC_LOGFILE),
    NAME(IDC_USE_HYP), NAME(IDC_HYPFILE), NAME(IDC_USE_TREE), NAME(IDC_TREEFILE),
    NAME(IDC_TESTMODE), NAME(IDC_VERBOSE), NAME(IDC_FOLDER), NAME(IDC_USE_SYMBOL1),
    NAME(IDC_SYMBOL1), NAME(IDC_USE_SYMBOL2), NAME(IDC_SYMBOL2), NAME(IDC_USE_SYMBOL3),
    NAME(IDC_SYMBOL3), NAME(IDC_INFO), NAME(IDC_HELP), NAME(IDC_LANGUAGE), NAME(IDC_EXIT),
};
#undef NAME
// The array ends without a marker entry, so a reader needs this count to know where to stop.
// Dividing the array's size by that of one element gives the number of entries, now 57, and
// follows each addition by itself; the comma after the last entry adds none.
const std::size_t kControlNameCount = sizeof kControlNames / sizeof kControlNames[0];

// What the controls whose texts do not say it are for, named for assistive technology.
const ControlPurpose kControlPurposes[] = {
    {IDC_SOURCE_PICK, ControlPurpose::Chooses, IDS_PURPOSE_SOURCE_PICK},
    {IDC_DEST_PICK, ControlPurpose::Chooses, IDS_PURPOSE_DEST_PICK},
    {IDC_CONVERT, ControlPurpose::Starts, IDS_PURPOSE_CONVERT, IDS_SHOWN_CONVERTER},
    {IDC_SOURCE_EDIT, ControlPurpose::Starts, IDS_PURPOSE_SOURCE_EDIT, IDS_SHOWN_EDITOR},
    {IDC_DEST_EXEC, ControlPurpose::Starts, IDS_PURPOSE_DEST_EXEC, IDS_SHOWN_PROGRAM},
    {IDC_DEST_EDIT, ControlPurpose::Starts, IDS_PURPOSE_DEST_EDIT, IDS_SHOWN_EDITOR},
    {IDC_PARAM_EXEC, ControlPurpose::Starts, IDS_PURPOSE_PARAM_EXEC, IDS_SHOWN_PROGRAM},
    {IDC_PARAM_EDIT, ControlPurpose::Starts, IDS_PURPOSE_PARAM_EDIT, IDS_SHOWN_EDITOR},
    {IDC_RESULT_EXEC, ControlPurpose::Starts, IDS_PURPOSE_RESULT_EXEC, IDS_SHOWN_PROGRAM},
    {IDC_RESULT_EDIT, ControlPurpose::Starts, IDS_PURPOSE_RESULT_EDIT, IDS_SHOWN_EDITOR},
};
// Ten entries: two pickers and eight program buttons. The picker rows leave out the last value, as
// their buttons start no program and have no dimmed text to show; the other eight name both a
// purpose and such a text. That text is shared by kind: the four Edit buttons use
// IDS_SHOWN_EDITOR, the three Exec buttons IDS_SHOWN_PROGRAM, the KAV button IDS_SHOWN_CONVERTER.
// A new program button needs a row with all four values.
const std::size_t kControlPurposeCount = sizeof kControlPurposes / sizeof kControlPurposes[0];
