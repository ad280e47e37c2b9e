// The window system's rules the program relies on: notifications, radio groups, owners,
// messages and the queue, handles, focus, system commands and the session end.
#include "fixture.h"

namespace {

// Clicks three kinds of button in one window. A log entry reads "command ID 0xCODE", and a click
// has the code 0.
TEST_F(WinsysTest, ButtonsNotifyAfterTheirStateChanged)
{
    HWND w = top("w");
    HWND push = child(w, "BUTTON", BS_PUSHBUTTON, 10);
    HWND check = child(w, "BorCheck", BS_AUTOCHECKBOX, 11);
    HWND radio = child(w, "BorRadio", BS_AUTORADIOBUTTON, 12);
    ASSERT_TRUE(push && check && radio);

    ASSERT_TRUE(ws_click(push));
    ASSERT_TRUE(ws_click(check));
    EXPECT_EQ(ws_check_state(check), 1);
    ASSERT_TRUE(ws_click(check));
    EXPECT_EQ(ws_check_state(check), 0);
    ASSERT_TRUE(ws_click(radio));
    ASSERT_TRUE(ws_click(radio)); // a checked radio button still notifies
    EXPECT_EQ(IsDlgButtonChecked(w, 12), 1u);
    EXPECT_EQ(log, (Log{"command 10 0x0", "command 11 0x0", "command 11 0x0", "command 12 0x0",
                        "command 12 0x0"}));
    // -1 marks a control that has no check state, as opposed to 0 for an unchecked one.
    EXPECT_EQ(ws_check_state(push), -1);
}

// The state a handler reads during the notification is already the new one.
HWND observed_check = nullptr;
// 99 is neither checked nor unchecked, so the test also fails if no WM_COMMAND arrives.
UINT state_seen = 99;
// Asks the box for its state from inside the WM_COMMAND handler, so it records what the program
// would read at that moment. observed_check must be set before the click.
LRESULT reading_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_COMMAND)
        state_seen = static_cast<UINT>(SendMessage(observed_check, BM_GETCHECK, 0, 0));
    return DefWindowProc(h, msg, wp, lp);
}

TEST_F(WinsysTest, CheckBoxToggledBeforeItsNotification)
{
    WNDCLASS wc{};
    wc.lpfnWndProc = reading_proc;
    wc.lpszClassName = "Reader";
    ASSERT_NE(RegisterClass(&wc), 0);
    // The class was registered as "Reader": class names are matched without regard to case.
    HWND w = CreateWindow("reader", "", WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    observed_check = child(w, "BUTTON", BS_AUTOCHECKBOX, 5);
    ws_click(observed_check);
    // The box starts unchecked; 0 here would mean that the notification came before the toggle.
    EXPECT_EQ(state_seen, 1u);
}

// Setting a button from the program is not a click: it changes that one button and sends no
// command, so two radio buttons of one group can both end up checked.
TEST_F(WinsysTest, SetCheckIsSilentAndLeavesTheGroupAlone)
{
    HWND w = top("w");
    HWND a = child(w, "BorRadio", BS_AUTORADIOBUTTON, 1);
    HWND b = child(w, "BorRadio", BS_AUTORADIOBUTTON, 2);
    ws_click(a);
    log.clear();
    CheckDlgButton(w, 2, 1);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(ws_check_state(a), 1);
    EXPECT_EQ(ws_check_state(b), 1);
    SendMessage(b, BM_SETCHECK, 0, 0);
    EXPECT_EQ(IsDlgButtonChecked(w, 2), 0u);
}

// A row of controls: 'R' auto radio, 'G' auto radio opening a group, 'C' check box, 'S' a
// shade box opening a group. Clicking the control at `click` leaves `checked` set ('1').
struct GroupCase {
    const char *name;
    const char *controls;
    int preset;   // index checked with BM_SETCHECK first, -1 none
    int click;
    const char *checked;
};

// WinsysTest is already a test fixture, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second ::testing::Test base.
class RadioGroups : public WinsysTest, public ::testing::WithParamInterface<GroupCase> {};

TEST_P(RadioGroups, ClickClearsOnlyItsGroup)
{
    const GroupCase &c = GetParam();
    HWND w = top("w");
    std::vector<HWND> hs;
    for (const char *p = c.controls; *p; ++p) {
        // The id is also the index in hs and in the `checked` string.
        int id = static_cast<int>(hs.size());
        switch (*p) {
        case 'R': hs.push_back(child(w, "BUTTON", BS_AUTORADIOBUTTON, id)); break;
        case 'G': hs.push_back(child(w, "BorRadio", BS_AUTORADIOBUTTON | WS_GROUP, id)); break;
        case 'C': hs.push_back(child(w, "BorCheck", BS_AUTOCHECKBOX, id)); break;
        default: hs.push_back(child(w, "BorShade", BSS_GROUP | WS_GROUP, id)); break;
        }
    }
    // Every check box and radio button starts checked, so one that the click clears shows as 0 and
    // one it leaves alone as 1.
    for (HWND h : hs)
        if (ws_kind(h) == WindowKind::CheckBox || ws_kind(h) == WindowKind::RadioButton)
            SendMessage(h, BM_SETCHECK, 1, 0);
    // With a preset the row starts from a single checked button instead.
    if (c.preset >= 0) {
        for (HWND h : hs)
            SendMessage(h, BM_SETCHECK, 0, 0);
        SendMessage(hs[c.preset], BM_SETCHECK, 1, 0);
    }
    ws_click(hs[c.click]);
    std::string got;
    // A shade box does not report 1, so it shows as 0 in the string.
    for (HWND h : hs)
        got += ws_check_state(h) == 1 ? '1' : '0';
    EXPECT_EQ(got, c.checked);
}

// In "RRGRR" the G at index 2 begins a second group: clicking 0 clears 1 and gives 10111, while
// clicking 3 clears 2 and 4 and gives 11010. In "RCRCR" the check boxes lie inside the group but
// keep their state.
const GroupCase kGroupCases[] = {
    {"NoGroupStyleIsOneGroup", "RRRRR", -1, 2, "00100"},
    {"CheckBoxesAreNotCleared", "RCRCR", -1, 0, "11010"},
    {"GroupEndsAtNextGroupControl", "RRGRR", -1, 0, "10111"},
    {"GroupStartsAtGroupControl", "RRGRR", -1, 3, "11010"},
    {"ShadeBoxOpensAGroup", "RRSRR", -1, 4, "11001"},
    {"PresetElsewhereIsCleared", "RRRRR", 4, 1, "01000"},
};
// The row's name becomes part of the test's name, so it must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(, RadioGroups, ::testing::ValuesIn(kGroupCases),
                         [](const auto &i) { return std::string(i.param.name); });

// 0x300 is EN_CHANGE. Text set by the program and text typed in give the same notification, so a
// handler cannot tell from it who made the change.
TEST_F(WinsysTest, EditNotifiesChangesFromProgramAndPerson)
{
    HWND w = top("w");
    HWND e = child(w, "EDIT", ES_AUTOHSCROLL, 7);
    SetDlgItemText(w, 7, "set");
    SetDlgItemText(w, 7, "set"); // the same text again still notifies
    ws_edit_replace(e, "typed");
    EXPECT_EQ(log, (Log{"command 7 0x300", "command 7 0x300", "command 7 0x300"}));
    char buf[4];
    // Four bytes hold three characters and the terminator; the result counts the characters
    // copied, not the length of "typed".
    EXPECT_EQ(GetDlgItemText(w, 7, buf, sizeof buf), 3);
    EXPECT_STREQ(buf, "typ");
}

TEST_F(WinsysTest, FocusMovesWithKillThenSetNotifications)
{
    HWND w = top("w");
    HWND a = child(w, "EDIT", 0, 1, "", 200);
    HWND b = child(w, "EDIT", 0, 2, "", 200);
    HWND button = child(w, "BUTTON", 0, 3);
    // SetFocus returns the window that had the focus before, here none.
    EXPECT_EQ(SetFocus(a), nullptr);
    EXPECT_EQ(SetFocus(b), a);
    EXPECT_EQ(GetFocus(), b);
    ws_click(button); // a pressed button takes the focus
    EXPECT_EQ(GetFocus(), button);
    // 0x100 is EN_SETFOCUS and 0x200 EN_KILLFOCUS. On the click, field 2 reports its loss before
    // the button's command arrives; the button sends no focus notification of its own.
    EXPECT_EQ(log, (Log{"command 1 0x100", "command 1 0x200", "command 2 0x100", "command 2 0x200",
                        "command 3 0x0"}));
}

TEST_F(WinsysTest, EditCapacityFollowsWidthUnlessItScrolls)
{
    HWND w = top("w");
    // 123 pixels wide with a border: (123 - 2 - 2) / 6 = 19 characters.
    HWND fixed = child(w, "EDIT", WS_BORDER, 1, "", 123);
    // ES_AUTOHSCROLL lifts the limit by width and leaves a fixed one of 30000 characters.
    HWND scrolling = child(w, "EDIT", WS_BORDER | ES_AUTOHSCROLL, 2, "", 123);
    EXPECT_EQ(ws_edit_capacity(fixed), 19u);
    EXPECT_EQ(ws_edit_capacity(scrolling), 30000u);

    // Text the program sets is kept whole; only typing is limited by the width.
    std::string forty(40, 'x');
    SetDlgItemText(w, 1, forty.c_str());
    EXPECT_EQ(ws_text(fixed), forty);
    char back[64];
    EXPECT_EQ(GetDlgItemText(w, 1, back, sizeof back), 40);
    // This is the typing path, so the 40 characters are cut to 19.
    ws_edit_replace(fixed, forty.c_str());
    EXPECT_EQ(ws_text(fixed), std::string(19, 'x'));
    // 18 one-byte and 2 two-byte characters make 20 characters in 22 bytes. The cut at 19 keeps
    // one two-byte character whole, which leaves 20 bytes.
    ws_edit_replace(fixed, (std::string(18, 'x') + "\xC3\xA4\xC3\xA4").c_str()); // counts characters
    EXPECT_EQ(ws_text(fixed), std::string(18, 'x') + "\xC3\xA4");
    std::string huge(30005, 'y');
    ws_edit_replace(scrolling, huge.c_str());
    EXPECT_EQ(ws_text(scrolling).size(), 30000u);

    // The capacity follows the font's current width even for a field that already exists: (123 -
    // 4) / 4 = 29.
    fe.cx = 4; // a narrower font fits more
    EXPECT_EQ(ws_edit_capacity(fixed), 29u);
}

TEST_F(WinsysTest, SendMessageReentersAndPostMessageQueuesInOrder)
{
    // Procedure A sends to B, whose handler sends back to A while A still runs.
    static int depth = 0, deepest = 0;
    // Static because the window procedure below must capture nothing to be usable as a plain
    // function pointer.
    static HWND a = nullptr, b = nullptr;
    WNDCLASS wc{};
    wc.lpszClassName = "Ping";
    wc.lpfnWndProc = [](HWND h, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
        if (msg != WM_USER)
            return DefWindowProc(h, msg, wp, lp);
        ++depth;
        deepest = std::max(deepest, depth);
        // Sending 4 to a runs a(4), b(3), a(2), b(1), a(0), five calls deep at once. The last
        // returns 0 and the four above it add 1 each, so the first returns 4.
        LRESULT r = wp > 0 ? SendMessage(h == a ? b : a, WM_USER, wp - 1, 0) + 1 : 0;
        --depth;
        return r;
    };
    ASSERT_NE(RegisterClass(&wc), 0);
    a = CreateWindow("Ping", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    b = CreateWindow("Ping", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(SendMessage(a, WM_USER, 4, 0), 4);
    EXPECT_EQ(deepest, 5);

    HWND w = top("w");
    PostMessage(w, WM_USER, 1, 0);
    PostMessage(w, WM_USER, 2, 0);
    PostQuitMessage(7);
    PostMessage(w, WM_USER, 3, 0); // still before the quit message
    MSG m;
    std::vector<WPARAM> got;
    // GetMessage returns 0 for WM_QUIT, which ends the loop with m still holding that message, so
    // its exit code can be checked below.
    while (GetMessage(&m, nullptr, 0, 0))
        got.push_back(m.wParam);
    EXPECT_EQ(got, (std::vector<WPARAM>{1, 2, 3}));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(m.wParam, 7u);
}

TEST_F(WinsysTest, IdleLoopEndsWhenTheFrontEndHasNoMoreInput)
{
    MSG m;
    // Nothing was posted and PostQuitMessage was not called: with an empty queue and no more
    // input, GetMessage gives WM_QUIT itself, so a message loop ends instead of waiting.
    EXPECT_EQ(GetMessage(&m, nullptr, 0, 0), FALSE); // the fake's wait answers false
    EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
}

TEST_F(WinsysTest, DestroyedHandlesStayInvalid)
{
    HWND w = top("w");
    HWND c = child(w, "BUTTON", 0, 1);
    PostMessage(w, WM_USER, 0, 0);
    ASSERT_TRUE(DestroyWindow(w));
    EXPECT_FALSE(IsWindow(w));
    EXPECT_FALSE(IsWindow(c));
    EXPECT_FALSE(DestroyWindow(w));
    // On a dead handle posting reports failure, while sending just answers 0.
    EXPECT_FALSE(PostMessage(w, WM_USER, 0, 0));
    EXPECT_EQ(SendMessage(w, WM_USER, 0, 0), 0);
    // A new window must not get an old handle value, or a stale handle kept by the program would
    // reach the wrong window.
    HWND again = top("again");
    EXPECT_NE(again, w);
    EXPECT_NE(again, c);
    EXPECT_FALSE(IsWindow(w));
}

// kid is a child inside owner; owned is a top-level window belonging to owner, and grand belongs
// to owned. The far end of the owner chain goes first, and a child goes after its parent.
TEST_F(WinsysTest, DestroyTakesOwnedWindowsThenItselfThenChildren)
{
    HWND owner = top("owner");
    HWND kid = child(owner, "TestWindow", 0, 0, "kid");
    HWND owned = top("owned", owner);
    HWND grand = top("grand", owned);
    ASSERT_TRUE(kid && owned && grand);
    EXPECT_EQ(ws_owner(grand), owned);
    // For an owned top-level window GetParent gives the owner.
    EXPECT_EQ(GetParent(owned), owner);

    DestroyWindow(owner);
    EXPECT_EQ(log, (Log{"destroy grand", "destroy owned", "destroy owner", "destroy kid"}));
    EXPECT_TRUE(ws_top_level_windows().empty());
}

TEST_F(WinsysTest, OwnedWindowsHideWhileTheOwnerIsMinimised)
{
    HWND owner = top("owner", nullptr, WS_CAPTION); // a hidden owner, as the main window
    HWND dlg = top("dialog", owner);
    HWND hidden = top("hidden", owner, WS_CAPTION);
    ASSERT_TRUE(IsWindowVisible(dlg));

    ws_system_command(owner, SC_MINIMIZE);
    EXPECT_TRUE(IsIconic(owner));
    EXPECT_FALSE(IsWindowVisible(dlg));
    // This mark tells a window that the restore must show again from one that was hidden anyway.
    EXPECT_TRUE(ws_hidden_by_owner(dlg));
    EXPECT_FALSE(IsWindowVisible(owner)); // minimising shows no hidden window

    ws_system_command(owner, SC_RESTORE);
    EXPECT_FALSE(IsIconic(owner));
    EXPECT_TRUE(IsWindowVisible(dlg));
    EXPECT_FALSE(IsWindowVisible(hidden)); // one hidden before stays hidden
    EXPECT_FALSE(IsWindowVisible(owner));

    // One the program hides while its owner is minimised stays hidden on restore.
    ws_system_command(owner, SC_MINIMIZE);
    // An explicit hide also drops the mark, so the restore has nothing to bring back.
    ShowWindow(dlg, SW_HIDE);
    EXPECT_FALSE(ws_hidden_by_owner(dlg));
    ws_system_command(owner, SC_RESTORE);
    EXPECT_FALSE(IsWindowVisible(dlg));
    EXPECT_FALSE(ws_hidden_by_owner(dlg));
}

// A person can click only a control they can see and use: not one hidden itself, nor one of a
// hidden dialog, nor one of a dialog hidden while its owner is minimised, nor a disabled one. A
// refused click changes nothing and sends nothing.
struct ClickCase {
    const char *name;
    // The state the control or its dialog is put in before the click. OwnerRestored minimises and
    // restores the owner, after which the control must work again.
    enum { Shown, ControlHidden, DialogHidden, OwnerMinimised, OwnerRestored, Disabled } how;
    bool clicked;
};

class ClickableControls : public WinsysTest, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(ClickableControls, OnlyAVisibleEnabledControlTakesAClick)
{
    const ClickCase &c = GetParam();
    HWND owner = top("owner", nullptr, WS_CAPTION); // hidden, as the main window
    HWND dlg = top("dialog", owner);
    // Disabling is done by the style at creation, so that case needs no branch in the switch
    // below.
    const DWORD disabled = c.how == ClickCase::Disabled ? DWORD{WS_DISABLED} : DWORD{0};
    HWND box = child(dlg, "BorCheck", BS_AUTOCHECKBOX | disabled, 7);
    ASSERT_TRUE(box);
    switch (c.how) {
    case ClickCase::ControlHidden: ShowWindow(box, SW_HIDE); break;
    case ClickCase::DialogHidden: ShowWindow(dlg, SW_HIDE); break;
    case ClickCase::OwnerMinimised: ws_system_command(owner, SC_MINIMIZE); break;
    case ClickCase::OwnerRestored:
        ws_system_command(owner, SC_MINIMIZE);
        ws_system_command(owner, SC_RESTORE);
        break;
    default: break;
    }
    // Drops whatever the preparation logged, so the log shows the click alone.
    log.clear();
    EXPECT_EQ(ws_click(box), c.clicked);
    EXPECT_EQ(ws_check_state(box), c.clicked ? 1 : 0);
    EXPECT_EQ(log, c.clicked ? Log{"command 7 0x0"} : Log{});
}

const ClickCase kClickCases[] = {
    {"Shown", ClickCase::Shown, true},
    {"ControlHidden", ClickCase::ControlHidden, false},
    {"DialogHidden", ClickCase::DialogHidden, false},
    {"OwnerMinimised", ClickCase::OwnerMinimised, false},
    {"OwnerRestored", ClickCase::OwnerRestored, true},
    {"Disabled", ClickCase::Disabled, false},
};
INSTANTIATE_TEST_SUITE_P(, ClickableControls, ::testing::ValuesIn(kClickCases),
                         [](const auto &i) { return std::string(i.param.name); });

TEST_F(WinsysTest, SystemCommandsReachTheDefaultProcedure)
{
    HWND w = top("w");
    // The position given is the window's outer corner, while WM_MOVE reports the client corner: -5
    // + 1 = -4 and 40 + 1 + 18 = 59.
    ws_system_command(w, SC_MOVE, -5, 40);
    RECT r = ws_window_rect(w);
    EXPECT_EQ(r.left, -5);
    EXPECT_EQ(r.top, 40);
    EXPECT_EQ(r.right - r.left, 200);
    // WM_MOVE carries the client area's origin: one pixel of border, 18 of caption.
    EXPECT_EQ(log, (Log{"move w -4,59"}));
    log.clear();
    ws_system_command(w, SC_MOVE, -5, 40); // no change: no WM_MOVE
    EXPECT_TRUE(log.empty());

    // Closing leads to the window's destruction before the call returns, so the handle is already
    // dead on the next line.
    ws_system_command(w, SC_CLOSE);
    EXPECT_FALSE(IsWindow(w));
    EXPECT_EQ(log, (Log{"destroy w"}));
}

TEST_F(WinsysTest, SetWindowPosPlacesBehindTheGivenWindow)
{
    HWND a = top("a");
    HWND b = top("b");
    HWND c = top("c");
    // The list runs from front to back, and a new window goes to the front.
    EXPECT_EQ(ws_top_level_windows(), (std::vector<HWND>{c, b, a}));
    // The second argument is the window to go behind, so a lands between c and b. Position and
    // size follow: the right edge is 10 + 30 = 40 and the bottom 20 + 40 = 60.
    SetWindowPos(a, c, 10, 20, 30, 40, 0);
    EXPECT_EQ(ws_top_level_windows(), (std::vector<HWND>{c, a, b}));
    RECT r = ws_window_rect(a);
    EXPECT_EQ((std::vector<int>{r.left, r.top, r.right, r.bottom}), (std::vector<int>{10, 20, 40, 60}));
    // nullptr means the front; the two flags make the zeros for position and size count for
    // nothing.
    SetWindowPos(b, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(ws_top_level_windows(), (std::vector<HWND>{b, c, a}));
}

// `ends` is the decision passed to ws_end_session and `exits` the answer expected from it: true
// only where the session ends and no window refuses.
struct SessionCase {
    const char *name;
    bool refuse;  // the second window answers 0 to the query
    bool ends;
    bool exits;
    Log expected;
};

LRESULT refusing_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_QUERYENDSESSION) {
        // Logs the query before refusing it, so the log shows that this window was asked.
        logging_proc(h, msg, wp, lp);
        return 0;
    }
    return logging_proc(h, msg, wp, lp);
}

class SessionEnd : public WinsysTest, public ::testing::WithParamInterface<SessionCase> {};

TEST_P(SessionEnd, QueryThenEnd)
{
    const SessionCase &c = GetParam();
    WNDCLASS wc{};
    wc.lpfnWndProc = c.refuse ? refusing_proc : logging_proc;
    wc.lpszClassName = "Second";
    ASSERT_NE(RegisterClass(&wc), 0);
    // Created first, so it lies behind "two" and its turn comes second.
    top("one");
    CreateWindow("Second", "two", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(ws_end_session(c.ends), c.exits);
    EXPECT_EQ(log, c.expected);
}

// The query goes from front to back and stops at the first refusal, so in the last row "one" is
// not asked. Both windows are still told the outcome, 1 if the session ends and 0 if not, so one
// that agreed learns that it goes on.
const SessionCase kSessionCases[] = {
    {"Ends", false, true, true, {"query two", "query one", "end two 1", "end one 1"}},
    {"Cancelled", false, false, false, {"query two", "query one", "end two 0", "end one 0"}},
    {"RefusedByAWindow", true, true, false, {"query two", "end two 0", "end one 0"}},
};
INSTANTIATE_TEST_SUITE_P(, SessionEnd, ::testing::ValuesIn(kSessionCases),
                         [](const auto &i) { return std::string(i.param.name); });

} // namespace
