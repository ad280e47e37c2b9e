// The kind a built-in control class and style make, and what one click does to its check state.
#include "fixture.h"

namespace {

// Creates one child control per table row, compares its kind with the one expected for that class
// and style, then clicks it once and compares the check state. A last test shows that a program's
// own window class never becomes a control, whatever its style bits.
struct KindCase {
    const char *name;
    const char *cls;
    DWORD style;
    WindowKind kind;
    int afterClick;   // the check state after one click; -1: none, or the click is refused
};

// Class names match in any letter case. Only the automatic styles change state on a click; the
// others stay at 0 until the program sets them. The Bor classes fix the kind themselves and use
// the style just to decide whether a click checks: BorRadio with BS_PUSHBUTTON is still a radio
// button, but a manual one.
const KindCase kKinds[] = {
    {"Push", "BUTTON", BS_PUSHBUTTON, WindowKind::PushButton, -1},
    {"DefPush", "BUTTON", BS_DEFPUSHBUTTON, WindowKind::DefPushButton, -1},
    {"CheckBox", "BUTTON", BS_CHECKBOX, WindowKind::CheckBox, 0},
    {"AutoCheckBox", "button", BS_AUTOCHECKBOX, WindowKind::CheckBox, 1},
    {"ThreeState", "BUTTON", BS_3STATE, WindowKind::CheckBox, 0},
    {"AutoThreeState", "BUTTON", BS_AUTO3STATE, WindowKind::CheckBox, 1},
    {"Radio", "BUTTON", BS_RADIOBUTTON, WindowKind::RadioButton, 0},
    {"AutoRadio", "BUTTON", BS_AUTORADIOBUTTON, WindowKind::RadioButton, 1},
    {"GroupBox", "BUTTON", BS_GROUPBOX, WindowKind::Shade, -1},
    {"OtherButtonType", "BUTTON", 0xB, WindowKind::PushButton, -1},
    {"BorRadio", "BorRadio", BS_AUTORADIOBUTTON, WindowKind::RadioButton, 1},
    {"BorRadioManual", "borradio", BS_PUSHBUTTON, WindowKind::RadioButton, 0},
    {"BorCheck", "BorCheck", BS_AUTOCHECKBOX, WindowKind::CheckBox, 1},
    {"BorCheckAutoThreeState", "BorCheck", BS_AUTO3STATE, WindowKind::CheckBox, 1},
    {"BorCheckManual", "BORCHECK", BS_AUTORADIOBUTTON, WindowKind::CheckBox, 0},
    {"BorShade", "BorShade", BSS_GROUP, WindowKind::Shade, -1},
    {"Edit", "EDIT", ES_AUTOHSCROLL, WindowKind::Edit, -1},
    {"Static", "static", ES_LEFT, WindowKind::Static, -1},
};

class ControlKinds : public WinsysTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(ControlKinds, ClassAndStyleGiveTheKind)
{
    const KindCase &c = GetParam();
    HWND w = top("w");
    HWND h = child(w, c.cls, c.style, 1);
    ASSERT_TRUE(h);
    EXPECT_EQ(ws_kind(h), c.kind);
    // The result is not looked at, since some rows expect the click to be refused.
    ws_click(h);
    EXPECT_EQ(ws_check_state(h), c.afterClick);
}

INSTANTIATE_TEST_SUITE_P(, ControlKinds, ::testing::ValuesIn(kKinds),
                         [](const auto &i) { return std::string(i.param.name); });

TEST_F(WinsysTest, ProgramClassesAreNoControls)
{
    // The low style bits equal an automatic check box, yet they mean nothing outside the button
    // classes.
    HWND w = top("w", nullptr, WS_CAPTION | WS_VISIBLE | BS_AUTOCHECKBOX);
    EXPECT_EQ(ws_kind(w), WindowKind::Window);
    EXPECT_EQ(ws_check_state(w), -1);
}

} // namespace
