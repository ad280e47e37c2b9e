// Dialogs from templates, dialog units, and template 1000 with its 57 controls.
#include "fixture.h"

#include "platform/winsys/resources.h"
#include "resource.h"

#include <cstdlib>
#include <cstring>
#include <set>

namespace {

// Builds dialogs from templates and checks the outcome in two parts. A small hand-made template
// covers the order of creation, the conversion of dialog units to pixels, focus, and failure on an
// unknown class. Then the program's real template 1000 is loaded as a resource and compared with a
// table of literal numbers, once as data and once as a live dialog. The closing tests cover
// strings, icons and the hiding of resources.
const DLGITEMTEMPLATE kItems[] = {
    {WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 10, 20, 40, 16, 1, "BUTTON", "Go"},
    {WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP, 7, 9, 82, 12, 2, "edit",
     "0123456789012345678901234"},
};
const DLGTEMPLATE kSmall = {WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX |
                                DS_SETFONT,
                            7, 17, 320, 220, nullptr, nullptr, "Small", 8, "MS Sans Serif", 2,
                            kItems};

// The dialog procedure gets no pointer to the test, so it reaches the log through this global. Set
// it before creating a dialog with init_proc and clear it afterwards, because the log it points to
// dies with the test.
std::vector<std::string> *init_log = nullptr;
BOOL init_proc(HWND dlg, UINT msg, WPARAM, LPARAM)
{
    if (msg == WM_INITDIALOG) {
        // Inside the creation: the controls exist, the dialog is not shown yet.
        init_log->push_back("init visible=" + std::to_string(IsWindowVisible(dlg)) +
                            " items=" + std::to_string(ws_children(dlg).size()));
        // Picks the button, which is no tab stop, so that the test can tell this choice from the
        // one made after TRUE is returned.
        SetFocus(GetDlgItem(dlg, 1));
        return TRUE;
    }
    return FALSE;
}

TEST_F(WinsysTest, DialogInitialisesInsideCreationThenShows)
{
    init_log = &log;
    HWND owner = top("owner", nullptr, WS_CAPTION);
    HWND dlg = CreateDialogIndirect(nullptr, &kSmall, owner, init_proc);
    ASSERT_TRUE(dlg);
    // The log is read straight after creation with no messages pumped in between, which proves
    // that WM_INITDIALOG was sent from inside the call.
    EXPECT_EQ(log, (Log{"init visible=0 items=2"}));
    EXPECT_TRUE(IsWindowVisible(dlg));
    EXPECT_EQ(ws_kind(dlg), WindowKind::Dialog);
    EXPECT_EQ(ws_owner(dlg), owner);
    EXPECT_EQ(ws_text(dlg), "Small");
    // Answering 1 gives the focus to the first tab stop, after what the procedure chose.
    EXPECT_EQ(GetFocus(), GetDlgItem(dlg, 2));
    // The item's initial text obeys the field's length rule: 82 units = 123 pixels, 19 characters.
    EXPECT_EQ(ws_text(GetDlgItem(dlg, 2)), "0123456789012345678");
    init_log = nullptr;
}

TEST_F(WinsysTest, DialogUnitsBecomePixelsWithTheFrontEndsBaseUnits)
{
    HWND owner = top("owner", nullptr, WS_CAPTION); // at 0,0: client area at 1,19
    HWND dlg = CreateDialogIndirect(nullptr, &kSmall, owner, nullptr);
    ASSERT_TRUE(dlg);
    // x*6/4 and y*13/8, rounded: 7 -> 10.5 -> 11, 17 -> 27.6 -> 28, 220 -> 357.5 -> 358.
    RECT client = ws_client_rect_on_screen(dlg);
    // The owner's client origin, the converted template position and the dialog's own border and
    // caption add up: 1 + 11 + 1 = 13 across and 19 + 28 + 19 = 66 down. The width is 320 * 6 / 4
    // = 480.
    EXPECT_EQ((std::vector<int>{client.left, client.top, client.right - client.left,
                                client.bottom - client.top}),
              (std::vector<int>{1 + 11 + 1, 19 + 28 + 19, 480, 358}));
    RECT go = ws_window_rect(GetDlgItem(dlg, 1));
    // Item positions count from the dialog's client area and round the same way: 10 -> 15, 20 ->
    // 32.5 -> 33, 40 -> 60 and 16 -> 26.
    EXPECT_EQ((std::vector<int>{go.left - client.left, go.top - client.top, go.right - go.left,
                                go.bottom - go.top}),
              (std::vector<int>{15, 33, 60, 26}));

    // Base units are asked from the front end again for a new dialog, so changing the fake here is
    // enough: 320 * 8 / 4 = 640 and 220 * 16 / 8 = 440.
    fe.cx = 8;
    fe.cy = 16;
    HWND big = CreateDialogIndirect(nullptr, &kSmall, nullptr, nullptr);
    RECT bc = ws_client_rect_on_screen(big);
    EXPECT_EQ(bc.right - bc.left, 640);
    EXPECT_EQ(bc.bottom - bc.top, 440);
}

TEST_F(WinsysTest, DialogWithAnUnknownControlClassIsNotCreated)
{
    const DLGITEMTEMPLATE bad[] = {{WS_CHILD | WS_VISIBLE, 0, 0, 1, 1, 1, "NoSuchClass", ""}};
    const DLGTEMPLATE t = {WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr, "", 8, "", 1, bad};
    EXPECT_EQ(CreateDialogIndirect(nullptr, &t, nullptr, nullptr), nullptr);
    // One bad item fails the whole creation, and the frame made for it must not stay behind as a
    // window.
    EXPECT_TRUE(ws_top_level_windows().empty());
}

TEST_F(WinsysTest, DefaultDialogFocusGoesBackToTheLastControl)
{
    HWND dlg = CreateDialogIndirect(nullptr, &kSmall, nullptr, nullptr);
    HWND go = GetDlgItem(dlg, 1);
    // The button has no WS_TABSTOP, so getting it back shows that the dialog remembered the last
    // focus and did not just pick the first tab stop.
    SetFocus(go);
    SetFocus(nullptr);
    // The dialog has no procedure of its own, so the default handling alone answers this message.
    SendMessage(dlg, WM_SETFOCUS, 0, 0);
    EXPECT_EQ(GetFocus(), go);
}

// ---- Template 1000 ---------------------------------------------------------------------------------

const DLGTEMPLATE *main_template()
{
    // A resource that cannot be found gives null here instead of a crash, which is why callers
    // assert the result before using it.
    HRSRC r = FindResource(nullptr, MAKEINTRESOURCE(IDD_MAIN), RT_DIALOG);
    HGLOBAL g = r ? LoadResource(nullptr, r) : nullptr;
    return g ? static_cast<const DLGTEMPLATE *>(LockResource(g)) : nullptr;
}

TEST(Template1000, Header)
{
    const DLGTEMPLATE *t = main_template();
    ASSERT_TRUE(t);
    // The same bits as the named styles of kSmall above, written as a number so that a wrong
    // constant in the headers would show.
    EXPECT_EQ(t->style, 0x90CA0040u);
    EXPECT_EQ((std::vector<int>{t->x, t->y, t->cx, t->cy}), (std::vector<int>{7, 17, 320, 220}));
    EXPECT_STREQ(t->caption, "KAV-Shell");
    EXPECT_EQ(t->pointSize, 8);
    EXPECT_STREQ(t->typeFace, "MS Sans Serif");
    EXPECT_EQ(t->menu, nullptr);
    EXPECT_EQ(t->windowClass, nullptr);
    EXPECT_EQ(t->cdit, 57);
}

// One expected row: index is the position in the template's item array, and the coordinates are
// dialog units, not pixels.
struct Control {
    int index;
    int id;
    const char *cls;
    DWORD style;
    int x, y, w, h;
    const char *text;
};

// The layout as the dialog's description gives it, in creation order, with its numbers: the
// check that resource.h and the named styles say what the description says.
const Control kControls[] = {
    {0, 112, "BorShade", 0x50000001, 0, 0, 320, 220, ""},
    {1, 1010, "BorShade", 0x50000001, 4, 4, 312, 26, "KAV source file:"},
    {2, 1011, "EDIT", 0x50800080, 8, 14, 170, 12, ""},
    {3, 1013, "BUTTON", 0x50000000, 182, 14, 12, 12, "..."},
    {4, 1014, "BUTTON", 0x50000001, 198, 10, 56, 16, "KAV"},
    {5, 1012, "BUTTON", 0x50000000, 256, 10, 56, 16, "Edit"},
    {6, 1020, "BorShade", 0x50000001, 4, 34, 312, 26, "Destination:"},
    {7, 1021, "EDIT", 0x50800080, 8, 44, 170, 12, ""},
    {8, 1023, "BUTTON", 0x50000000, 182, 44, 12, 12, "..."},
    {9, 1024, "BUTTON", 0x50000000, 198, 40, 56, 16, "Exec"},
    {10, 1022, "BUTTON", 0x50000000, 256, 40, 56, 16, "Edit"},
    {11, 1030, "BorShade", 0x50000001, 4, 62, 312, 26, "Parameter:"},
    {12, 1031, "EDIT", 0x50800080, 8, 72, 186, 12, ""},
    {13, 1032, "BUTTON", 0x50000000, 198, 68, 56, 16, "Exec"},
    {14, 1033, "BUTTON", 0x50000000, 256, 68, 56, 16, "Edit"},
    {15, 1040, "BorShade", 0x50000001, 4, 90, 312, 26, "Result:"},
    {16, 1041, "EDIT", 0x50800080, 8, 100, 186, 12, ""},
    {17, 1042, "BUTTON", 0x50000000, 198, 96, 56, 16, "Exec"},
    {18, 1043, "BUTTON", 0x50000000, 256, 96, 56, 16, "Edit"},
    {19, 1100, "BorShade", 0x50000001, 4, 120, 190, 74, "Format:"},
    {20, 1101, "BorRadio", 0x50000009, 10, 132, 52, 8, "ASCII"},
    {21, 1111, "BorRadio", 0x50000009, 10, 142, 52, 8, "WinHelp"},
    {22, 1107, "BorRadio", 0x50000009, 10, 152, 52, 8, "RTF"},
    {23, 1102, "BorRadio", 0x50000009, 10, 162, 52, 8, "HTML"},
    {24, 1103, "BorRadio", 0x50000009, 10, 172, 52, 8, "LaTeX"},
    {25, 1109, "BorRadio", 0x50000009, 10, 182, 52, 8, "Texinfo"},
    {26, 1105, "BorRadio", 0x50000009, 70, 132, 52, 8, "Manpage"},
    {27, 1108, "BorRadio", 0x50000009, 70, 142, 52, 8, "ST-Guide"},
    {28, 1106, "BorRadio", 0x50000009, 70, 152, 52, 8, "Pure-C"},
    {29, 1110, "BorRadio", 0x50000009, 70, 162, 52, 8, "Turbo-Vision"},
    {30, 1104, "BorRadio", 0x50000009, 70, 172, 52, 8, "Linuxdoc"},
    {31, 1112, "BorRadio", 0x50000009, 70, 182, 52, 8, "QuickView"},
    {32, 1113, "BorRadio", 0x50000009, 136, 132, 52, 8, "HelpTag"},
    {33, 1114, "BorRadio", 0x50000009, 136, 142, 52, 8, "LyX"},
    {34, 1115, "BorRadio", 0x50000009, 136, 152, 52, 8, "Nroff"},
    {35, 1116, "BorRadio", 0x50000009, 136, 162, 52, 8, "C-Source"},
    {36, 1117, "BorRadio", 0x50000009, 136, 172, 52, 8, "Pascal-Src"},
    {37, 1200, "BorShade", 0x50000001, 198, 120, 118, 94, "Options:"},
    {38, 1210, "BorCheck", 0x50000003, 204, 132, 8, 10, ""},
    {39, 1211, "BUTTON", 0x50000000, 214, 132, 40, 10, "Logfile"},
    {40, 1220, "BorCheck", 0x50000003, 204, 144, 8, 10, ""},
    {41, 1221, "BUTTON", 0x50000000, 214, 144, 40, 10, "Hypfile"},
    {42, 1230, "BorCheck", 0x50000003, 204, 156, 8, 10, ""},
    {43, 1231, "BUTTON", 0x50000000, 214, 156, 40, 10, "Treefile"},
    {44, 1240, "BorCheck", 0x50000003, 260, 132, 52, 10, "Testmodus"},
    {45, 1241, "BorCheck", 0x50000003, 260, 144, 52, 10, "Verbose"},
    {46, 1242, "BorCheck", 0x50000003, 260, 156, 52, 10, "Folder"},
    {47, 1243, "BorCheck", 0x50000003, 204, 170, 20, 10, "-D"},
    {48, 1244, "EDIT", 0x50810000, 228, 170, 82, 12, ""},
    {49, 1247, "BorCheck", 0x50000003, 204, 184, 20, 10, "-D"},
    {50, 1245, "EDIT", 0x50810000, 228, 184, 82, 12, ""},
    {51, 1248, "BorCheck", 0x50000003, 204, 198, 20, 10, "-D"},
    {52, 1246, "EDIT", 0x50810000, 228, 198, 82, 12, ""},
    {53, 1301, "BUTTON", 0x50000000, 4, 198, 42, 16, "Info"},
    {54, 1302, "BUTTON", 0x50000000, 50, 198, 42, 16, "Help"},
    {55, 1303, "BUTTON", 0x50000000, 96, 198, 42, 16, "Language"},
    {56, 1304, "BUTTON", 0x50000000, 152, 198, 42, 16, "Exit"},
};

class Template1000Control : public ::testing::TestWithParam<Control> {};

TEST_P(Template1000Control, AsDescribed)
{
    const Control &c = GetParam();
    const DLGTEMPLATE *t = main_template();
    ASSERT_TRUE(t);
    // Stops the test before a row beyond the template's item count would index past the array.
    ASSERT_LT(c.index, t->cdit);
    const DLGITEMTEMPLATE &it = t->items[c.index];
    EXPECT_EQ(it.id, c.id);
    EXPECT_STREQ(it.windowClass, c.cls);
    EXPECT_EQ(it.style, c.style);
    EXPECT_EQ((std::vector<int>{it.x, it.y, it.cx, it.cy}), (std::vector<int>{c.x, c.y, c.w, c.h}));
    EXPECT_STREQ(it.title, c.text);
}

// Gives the parameterised tests readable names. An id without an entry still yields a usable word,
// so the suite can be built and the mismatch is reported by the naming test.
const char *name_of_control(int id)
{
    for (std::size_t i = 0; i < kControlNameCount; ++i)
        if (kControlNames[i].id == id)
            return kControlNames[i].name;
    return "unnamed";
}

INSTANTIATE_TEST_SUITE_P(, Template1000Control, ::testing::ValuesIn(kControls),
                         [](const auto &i) {
                             // The id is appended because GoogleTest demands unique test names,
                             // and several ids could fall back to "unnamed".
                             return std::string(name_of_control(i.param.id)) + "_" +
                                    std::to_string(i.param.id);
                         });

// Every control of the template has one name, in template order, and the short forms a scenario
// may use ("convert" for IDC_CONVERT) are all different.
TEST(Template1000, EveryControlHasOneName)
{
    const DLGTEMPLATE *t = main_template();
    ASSERT_TRUE(t);
    // Has to hold before the loop, which uses one index for both arrays.
    ASSERT_EQ(kControlNameCount, t->cdit);
    std::set<std::string> names;
    for (std::size_t i = 0; i < kControlNameCount; ++i) {
        EXPECT_EQ(kControlNames[i].id, t->items[i].id) << kControlNames[i].name;
        std::string name = kControlNames[i].name;
        // An ASSERT, since the next step cuts off the four characters of "IDC_" and would damage a
        // name without that prefix.
        ASSERT_EQ(name.rfind("IDC_", 0), 0u) << name;
        std::string shortName = name.substr(4);
        // tolower is undefined for negative values other than EOF, hence the cast through unsigned
        // char.
        for (char &c : shortName)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // insert reports false in second when the short form is already in the set, so two names
        // that differ only in case fail here.
        EXPECT_TRUE(names.insert(shortName).second) << name;
    }
}

// Built on the window system, the template gives one group of seventeen radio buttons and
// symbol fields of 19 characters at the fixed base units.
TEST_F(WinsysTest, Template1000BuildsTheDialog)
{
    HWND dlg = CreateDialogIndirect(nullptr, main_template(), nullptr, nullptr);
    ASSERT_TRUE(dlg);
    EXPECT_EQ(ws_children(dlg).size(), 57u);
    // Two clicks in one group: the second must clear the first, which leaves exactly one button
    // checked.
    ws_click(GetDlgItem(dlg, IDC_FMT_PASCAL));
    ws_click(GetDlgItem(dlg, IDC_FMT_MANPAGE));
    int checked = 0;
    // Adds up the states over the whole range, which works because the format ids are consecutive
    // and a checked button counts as 1.
    for (int id = IDC_FMT_ASCII; id <= IDC_FMT_PASCAL; ++id)
        checked += IsDlgButtonChecked(dlg, id);
    EXPECT_EQ(checked, 1);
    EXPECT_EQ(IsDlgButtonChecked(dlg, IDC_FMT_MANPAGE), 1u);
    EXPECT_EQ(ws_kind(GetDlgItem(dlg, IDC_CONVERT)), WindowKind::DefPushButton);
    EXPECT_EQ(ws_kind(GetDlgItem(dlg, IDC_SOURCE_FRAME)), WindowKind::Shade);
    EXPECT_EQ(ws_kind(GetDlgItem(dlg, IDC_BACKGROUND)), WindowKind::Shade);
    // The symbol fields lack ES_AUTOHSCROLL, so their text is limited by the width: 82 units are
    // 123 pixels, or 19 characters. The source field has that style and takes the large limit
    // instead.
    EXPECT_EQ(ws_edit_capacity(GetDlgItem(dlg, IDC_SYMBOL1)), 19u);
    EXPECT_EQ(ws_edit_capacity(GetDlgItem(dlg, IDC_SOURCE)), 30000u);
}

TEST(Resources, StringIconAndHiding)
{
    char name[16];
    // The return value counts characters without the NUL: 9 for "KAV-Shell".
    EXPECT_EQ(LoadString(nullptr, IDS_APPNAME, name, sizeof name), 9);
    EXPECT_STREQ(name, "KAV-Shell");
    char small[5];
    // Five bytes hold four characters and the NUL, so the text is cut and the shorter length
    // returned.
    EXPECT_EQ(LoadString(nullptr, IDS_APPNAME, small, sizeof small), 4);
    EXPECT_STREQ(small, "KAV-");
    // An id with no string returns 0 and also empties the buffer, so the earlier text cannot be
    // mistaken for a result.
    EXPECT_EQ(LoadString(nullptr, 2, name, sizeof name), 0);
    EXPECT_STREQ(name, "");

    HICON icon = LoadIcon(nullptr, IDI_KAVSH);
    ASSERT_TRUE(icon);
    // The number and the name lead to the same icon and the same handle.
    EXPECT_EQ(LoadIcon(nullptr, "KAVSH"), icon);
    std::vector<IconImage> images = ws_icon_images(icon);
    ASSERT_EQ(images.size(), 3u);
    // Compares the eight bytes of the PNG signature and prints the image's size if one differs.
    for (const IconImage &im : images)
        EXPECT_EQ(std::memcmp(im.png, "\x89PNG\r\n\x1a\n", 8), 0) << im.size;
    EXPECT_EQ(LoadIcon(nullptr, "other"), nullptr);
    EXPECT_NE(LoadCursor(nullptr, IDC_ARROW), nullptr);
    EXPECT_NE(GetStockObject(WHITE_BRUSH), nullptr);
}

TEST(Resources, HiddenTemplateCannotBeFound)
{
    EXPECT_EQ(FindResource(nullptr, MAKEINTRESOURCE(1001), RT_DIALOG), nullptr);
    EXPECT_EQ(LockResource(nullptr), nullptr);
    // Hiding lasts for the process, so it is seen in a child process of its own.
    EXPECT_EXIT(
        {
            resource_hide("1000");
            std::exit(FindResource(nullptr, MAKEINTRESOURCE(1000), RT_DIALOG) == nullptr ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
