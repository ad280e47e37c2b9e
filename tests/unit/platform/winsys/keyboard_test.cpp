// Dialog keyboard handling: the Tab stops, the arrow keys in a radio group, Space, Enter and
// Escape, and that the program sees from the keyboard exactly what it sees from the mouse.
#include "fixture.h"

#include "platform/winsys/keyboard.h"

#include <functional>

namespace {

// Includes WS_VISIBLE, so a row that must be invisible spells out WS_CHILD alone, as item 5 does.
constexpr DWORD CHILD = WS_CHILD | WS_VISIBLE;

// A small dialog of every kind: ids 1..n in creation order.
const DLGITEMTEMPLATE kItems[] = {
    {CHILD | BSS_GROUP, 0, 0, 200, 100, 1, "BorShade", ""},           // background: no stop
    {CHILD, 4, 4, 40, 8, 2, "STATIC", "Name:"},                       // no stop
    {CHILD | WS_BORDER, 50, 4, 80, 12, 3, "EDIT", ""},
    {CHILD | BS_PUSHBUTTON | WS_DISABLED, 4, 20, 30, 12, 4, "BUTTON", "Off"}, // disabled
    {WS_CHILD | BS_AUTOCHECKBOX, 40, 20, 30, 12, 5, "BorCheck", "Hidden"},    // not visible
    {CHILD | BSS_GROUP, 4, 36, 120, 40, 6, "BorShade", "Kind:"},
    {CHILD | BS_AUTORADIOBUTTON, 8, 44, 30, 8, 7, "BorRadio", "A"},
    {CHILD | BS_AUTORADIOBUTTON | WS_DISABLED, 8, 52, 30, 8, 8, "BorRadio", "B"},
    {CHILD | BS_AUTORADIOBUTTON, 8, 60, 30, 8, 9, "BorRadio", "C"},
    {CHILD | BS_AUTORADIOBUTTON, 40, 44, 30, 8, 10, "BorRadio", "D"},
    {CHILD | BS_AUTOCHECKBOX, 130, 40, 30, 10, 11, "BorCheck", "Keep"},
    {CHILD | BS_DEFPUSHBUTTON, 130, 60, 40, 14, 12, "BUTTON", "Go"},
};
// The item count comes from kItems, so a new row joins the dialog by itself; the tests spell out
// ids and Tab stops, so their expected lists must change with it.
const DLGTEMPLATE kDialog = {WS_POPUP | WS_VISIBLE | WS_CAPTION, 0, 0, 200, 100, nullptr, nullptr,
                             "Keys", 8, "MS Sans Serif", sizeof kItems / sizeof kItems[0], kItems};

// What the program's dialog procedure sees: every WM_COMMAND as "ID CODE".
Log *seen = nullptr;
// The control's id is in wp and the notification code in the high word of lp, so field 3 gaining
// the focus (code 0x100) is logged as "3 256".
BOOL recording_proc(HWND, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_COMMAND && seen)
        seen->push_back(std::to_string(wp) + " " + std::to_string(HIWORD(lp)));
    return FALSE;
}

class Keyboard : public WinsysTest {
public:
    HWND dlg = nullptr;
    Log commands;
    void SetUp() override
    {
        WinsysTest::SetUp();
        dlg = CreateDialogIndirect(nullptr, &kDialog, nullptr, recording_proc);
        ASSERT_TRUE(dlg);
        // Makes 9 the checked button of the group 7 to 10, and so the group's Tab stop.
        SendMessage(GetDlgItem(dlg, 9), BM_SETCHECK, 1, 0);
        // Set last, so messages sent while the dialog is created are not recorded.
        seen = &commands;
    }
    void TearDown() override
    {
        // seen points into this fixture object, so it is cleared before the base class tears down
        // and nothing sent from then on is recorded.
        seen = nullptr;
        WinsysTest::TearDown();
    }
    HWND item(int id) { return GetDlgItem(dlg, id); }
    // 0 stands for no focus; the items' ids start at 1, so the two cannot be confused.
    int focus_id() { return GetFocus() ? ws_id(GetFocus()) : 0; }
    // The ids the focus visits, pressing key n times.
    std::vector<int> walk(DialogKey key, int n)
    {
        std::vector<int> ids;
        for (int i = 0; i < n; ++i) {
            // The dialog must take the key, so an ordinary key fails here. The id is read after
            // the key, so the starting control is not in the list.
            EXPECT_TRUE(ws_dialog_key(dlg, key));
            ids.push_back(focus_id());
        }
        return ids;
    }
};

TEST_F(Keyboard, TabVisitsEveryEnabledVisibleControlOnceAndTheGroupAtItsCheckedButton)
{
    // Left out are the shade boxes 1 and 6, the label 2, the disabled 4 and the invisible 5. The
    // radio buttons 7 to 10 count as one stop, at the checked 9.
    EXPECT_EQ(ws_tab_stops(dlg), (std::vector<HWND>{item(3), item(9), item(11), item(12)}));
    SetFocus(nullptr);
    // Without a focus Tab begins at the first stop; the fifth press wraps from 12 to 3.
    EXPECT_EQ(walk(DialogKey::Tab, 5), (std::vector<int>{3, 9, 11, 12, 3}));
    // Goes on from 3, where the last walk ended, so the first BackTab wraps to 12.
    EXPECT_EQ(walk(DialogKey::BackTab, 5), (std::vector<int>{12, 11, 9, 3, 12}));
    SetFocus(nullptr);
    EXPECT_EQ(walk(DialogKey::BackTab, 1), (std::vector<int>{12}));
    // From a button of the group that is not the checked one, Tab still leaves the group.
    SetFocus(item(7));
    // 7 is not in the stop list itself; Tab goes on to 11 and not to the checked 9 of the same
    // group.
    EXPECT_EQ(walk(DialogKey::Tab, 1), (std::vector<int>{11}));
    SetFocus(item(10));
    EXPECT_EQ(walk(DialogKey::BackTab, 1), (std::vector<int>{3}));
}

TEST_F(Keyboard, ArrowsChooseInTheGroupAsAClickDoesSkippingDisabledAndWrapping)
{
    SetFocus(item(9));
    commands.clear();
    // From 9 to 10, round the group's end to 7, then over the disabled 8 to 9. The button reached
    // is also checked and sends its command.
    EXPECT_EQ(walk(DialogKey::Down, 3), (std::vector<int>{10, 7, 9}));
    EXPECT_EQ(commands, (Log{"10 0", "7 0", "9 0"}));
    // Left goes backwards as Up does: from 9 over 8 to 7, then round the start to 10.
    EXPECT_EQ(walk(DialogKey::Left, 2), (std::vector<int>{7, 10}));
    EXPECT_EQ(walk(DialogKey::Up, 1), (std::vector<int>{9}));
    EXPECT_EQ(walk(DialogKey::Right, 2), (std::vector<int>{10, 7}));
    EXPECT_EQ(walk(DialogKey::Right, 1), (std::vector<int>{9}));
    EXPECT_EQ(ws_check_state(item(9)), 1);
    EXPECT_EQ(ws_check_state(item(7)) + ws_check_state(item(10)), 0);
    // Tab enters the group where the arrows left the choice.
    SetFocus(item(3));
    ws_dialog_key(dlg, DialogKey::Right); // an ordinary key in a field
    EXPECT_EQ(focus_id(), 3);
    ws_dialog_key(dlg, DialogKey::Tab);
    EXPECT_EQ(focus_id(), 9);
    // Arrows on a check box are ordinary keys.
    SetFocus(item(11));
    EXPECT_FALSE(ws_dialog_key(dlg, DialogKey::Down));
    EXPECT_EQ(focus_id(), 11);
}

TEST_F(Keyboard, KeyboardAndMouseSendTheProgramTheSameMessages)
{
    struct Step {
        const char *name;
        std::function<void(Keyboard &)> mouse, keys;
    };
    // A step starts from the state the one before it left, so the order of the rows matters: Down
    // reaches 10 because the step before put the focus on 9.
    const Step steps[] = {
        {"into the field", [](Keyboard &k) { ws_focus(k.item(3)); },
         [](Keyboard &k) { ws_dialog_key(k.dlg, DialogKey::Tab); }},
        {"out of the field", [](Keyboard &k) { ws_focus(k.item(9)); },
         [](Keyboard &k) { ws_dialog_key(k.dlg, DialogKey::Tab); }},
        {"the next format", [](Keyboard &k) { ws_click(k.item(10)); },
         [](Keyboard &k) { ws_dialog_key(k.dlg, DialogKey::Down); }},
        {"to the check box", [](Keyboard &k) { ws_focus(k.item(11)); },
         [](Keyboard &k) { ws_dialog_key(k.dlg, DialogKey::Tab); }},
        {"toggle it", [](Keyboard &k) { ws_click(k.item(11)); },
         [](Keyboard &k) { ws_dialog_key(k.dlg, DialogKey::Space); }},
        {"press Go", [](Keyboard &k) { ws_click(k.item(12)); },
         [](Keyboard &k) {
             // A click moves the focus to Go and presses it at once; the keyboard needs Tab from
             // 11 to 12 first.
             ws_dialog_key(k.dlg, DialogKey::Tab);
             ws_dialog_key(k.dlg, DialogKey::Space);
         }},
    };
    // The focus id, then the check states of 7, 9, 10 and 11: after "the next format" it reads "10
    // 0 0 1 0".
    auto state = [this] {
        std::string s = std::to_string(focus_id());
        for (int id : {7, 9, 10, 11})
            s += " " + std::to_string(ws_check_state(item(id)));
        return s;
    };
    // The mouse first, from nowhere; then the keyboard from the same start.
    SetFocus(nullptr);
    std::vector<Log> byMouse;
    std::vector<std::string> mouseState;
    for (const Step &s : steps) {
        commands.clear();
        s.mouse(*this);
        byMouse.push_back(commands);
        mouseState.push_back(state());
    }
    // Undoes the mouse run. BM_SETCHECK does not clear the rest of a group as a click does, so 10
    // must be unchecked as well as 9 checked.
    SendMessage(item(11), BM_SETCHECK, 0, 0);
    SendMessage(item(10), BM_SETCHECK, 0, 0);
    SendMessage(item(9), BM_SETCHECK, 1, 0);
    SetFocus(nullptr);
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        commands.clear();
        steps[i].keys(*this);
        EXPECT_EQ(commands, byMouse[i]) << steps[i].name;
        EXPECT_EQ(state(), mouseState[i]) << steps[i].name;
    }
    EXPECT_EQ(byMouse[0], (Log{"3 256"}));        // EN_SETFOCUS only
    EXPECT_EQ(byMouse[1], (Log{"3 512"}));        // EN_KILLFOCUS only
    // Moving the focus from 11 to 12 adds no message, so the press is the single entry.
    EXPECT_EQ(byMouse[5], (Log{"12 0"}));
}

TEST_F(Keyboard, SpaceInAFieldEnterAndEscapeAreOrdinaryKeysAndPressNothing)
{
    struct Case {
        int focus;
        DialogKey key;
    };
    // A focus of 0 means that no control has it.
    const Case cases[] = {{3, DialogKey::Space},  {12, DialogKey::Enter}, {12, DialogKey::Escape},
                          {11, DialogKey::Enter}, {9, DialogKey::Enter},  {0, DialogKey::Space}};
    for (const Case &c : cases) {
        SetFocus(c.focus ? item(c.focus) : nullptr);
        // Moving the focus onto or off field 3 sends notifications, which must not be blamed on
        // the key.
        commands.clear();
        EXPECT_FALSE(ws_dialog_key(dlg, c.key)) << c.focus;
        EXPECT_TRUE(commands.empty()) << c.focus;
        EXPECT_EQ(focus_id(), c.focus);
    }
    EXPECT_EQ(ws_check_state(item(11)), 0);
    EXPECT_FALSE(ws_dialog_key(item(3), DialogKey::Tab)) << "only a dialog takes dialog keys";
}

} // namespace
