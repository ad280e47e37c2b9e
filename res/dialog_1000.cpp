// Dialog template 1000: the main dialog, one line per control in creation order.
// Rectangles are in dialog units: x, y, width, height.
#include "platform/winsys/resources.h"

namespace {

constexpr DWORD SHADE = 0x50000001;   // recessed shaded box; its text is its caption
constexpr DWORD RADIO = 0x50000009;   // auto radio button
constexpr DWORD CHECK = 0x50000003;   // auto check box
constexpr DWORD PUSH = 0x50000000;    // push button
constexpr DWORD DEFPUSH = 0x50000001; // default push button
constexpr DWORD SCROLLING = 0x50800080; // edit with border that scrolls: takes long names
constexpr DWORD FIXED = 0x50810000;   // edit with border and tab stop: takes what fits its width

const DLGITEMTEMPLATE kMainDialogItems[] = {
    // style       x    y    w    h    id    class       text
    // background
    {SHADE,        0,   0, 320, 220,  112, "BorShade", ""},
    // source row
    {SHADE,        4,   4, 312,  26, 1010, "BorShade", "KAV source file:"},
    {SCROLLING,    8,  14, 170,  12, 1011, "EDIT",     ""},
    {PUSH,       182,  14,  12,  12, 1013, "BUTTON",   "..."},
    {DEFPUSH,    198,  10,  56,  16, 1014, "BUTTON",   "KAV"},
    {PUSH,       256,  10,  56,  16, 1012, "BUTTON",   "Edit"},
    // destination row
    {SHADE,        4,  34, 312,  26, 1020, "BorShade", "Destination:"},
    {SCROLLING,    8,  44, 170,  12, 1021, "EDIT",     ""},
    {PUSH,       182,  44,  12,  12, 1023, "BUTTON",   "..."},
    {PUSH,       198,  40,  56,  16, 1024, "BUTTON",   "Exec"},
    {PUSH,       256,  40,  56,  16, 1022, "BUTTON",   "Edit"},
    // parameter row
    {SHADE,        4,  62, 312,  26, 1030, "BorShade", "Parameter:"},
    {SCROLLING,    8,  72, 186,  12, 1031, "EDIT",     ""},
    {PUSH,       198,  68,  56,  16, 1032, "BUTTON",   "Exec"},
    {PUSH,       256,  68,  56,  16, 1033, "BUTTON",   "Edit"},
    // result row
    {SHADE,        4,  90, 312,  26, 1040, "BorShade", "Result:"},
    {SCROLLING,    8, 100, 186,  12, 1041, "EDIT",     ""},
    {PUSH,       198,  96,  56,  16, 1042, "BUTTON",   "Exec"},
    {PUSH,       256,  96,  56,  16, 1043, "BUTTON",   "Edit"},
    // format frame: one group of seventeen radio buttons
    {SHADE,        4, 120, 190,  74, 1100, "BorShade", "Format:"},
    {RADIO,       10, 132,  52,   8, 1101, "BorRadio", "ASCII"},
    {RADIO,       10, 142,  52,   8, 1111, "BorRadio", "WinHelp"},
    {RADIO,       10, 152,  52,   8, 1107, "BorRadio", "RTF"},
    {RADIO,       10, 162,  52,   8, 1102, "BorRadio", "HTML"},
    {RADIO,       10, 172,  52,   8, 1103, "BorRadio", "LaTeX"},
    {RADIO,       10, 182,  52,   8, 1109, "BorRadio", "Texinfo"},
    {RADIO,       70, 132,  52,   8, 1105, "BorRadio", "Manpage"},
    {RADIO,       70, 142,  52,   8, 1108, "BorRadio", "ST-Guide"},
    {RADIO,       70, 152,  52,   8, 1106, "BorRadio", "Pure-C"},
    {RADIO,       70, 162,  52,   8, 1110, "BorRadio", "Turbo-Vision"},
    {RADIO,       70, 172,  52,   8, 1104, "BorRadio", "Linuxdoc"},
    {RADIO,       70, 182,  52,   8, 1112, "BorRadio", "QuickView"},
    {RADIO,      136, 132,  52,   8, 1113, "BorRadio", "HelpTag"},
    {RADIO,      136, 142,  52,   8, 1114, "BorRadio", "LyX"},
    {RADIO,      136, 152,  52,   8, 1115, "BorRadio", "Nroff"},
    {RADIO,      136, 162,  52,   8, 1116, "BorRadio", "C-Source"},
    {RADIO,      136, 172,  52,   8, 1117, "BorRadio", "Pascal-Src"},
    // options frame
    {SHADE,      198, 120, 118,  94, 1200, "BorShade", "Options:"},
    {CHECK,      204, 132,   8,  10, 1210, "BorCheck", ""},
    {PUSH,       214, 132,  40,  10, 1211, "BUTTON",   "Logfile"},
    {CHECK,      204, 144,   8,  10, 1220, "BorCheck", ""},
    {PUSH,       214, 144,  40,  10, 1221, "BUTTON",   "Hypfile"},
    {CHECK,      204, 156,   8,  10, 1230, "BorCheck", ""},
    {PUSH,       214, 156,  40,  10, 1231, "BUTTON",   "Treefile"},
    {CHECK,      260, 132,  52,  10, 1240, "BorCheck", "Testmodus"},
    {CHECK,      260, 144,  52,  10, 1241, "BorCheck", "Verbose"},
    {CHECK,      260, 156,  52,  10, 1242, "BorCheck", "Folder"},
    {CHECK,      204, 170,  20,  10, 1243, "BorCheck", "-D"},
    {FIXED,      228, 170,  82,  12, 1244, "EDIT",     ""},
    {CHECK,      204, 184,  20,  10, 1247, "BorCheck", "-D"},
    {FIXED,      228, 184,  82,  12, 1245, "EDIT",     ""},
    {CHECK,      204, 198,  20,  10, 1248, "BorCheck", "-D"},
    {FIXED,      228, 198,  82,  12, 1246, "EDIT",     ""},
    // button row
    {PUSH,         4, 198,  42,  16, 1301, "BUTTON",   "Info"},
    {PUSH,        50, 198,  42,  16, 1302, "BUTTON",   "Help"},
    {PUSH,        96, 198,  42,  16, 1303, "BUTTON",   "Language"},
    {PUSH,       152, 198,  42,  16, 1304, "BUTTON",   "Exit"},
};

// A visible popup with caption, system menu and minimise box, in 8 point "MS Sans Serif".
const DLGTEMPLATE kMainDialog = {
    0x90CA0040, 7, 17, 320, 220, nullptr, nullptr, "KAV-Shell", 8, "MS Sans Serif",
    sizeof kMainDialogItems / sizeof kMainDialogItems[0], kMainDialogItems,
};

} // namespace

const DialogResource kDialogResources[] = {{1000, &kMainDialog}};
const std::size_t kDialogResourceCount = 1;
