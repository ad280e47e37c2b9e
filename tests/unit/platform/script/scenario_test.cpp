// The scenario reader: what each line becomes, and malformed lines refused with their number.
#include "platform/script/scenario.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using script::Action;

// Holds the scenario reader to its line format: which fields an action fills, which control names
// and number ranges are taken, and which message a bad line gives. parse_ok serves the texts that
// must be accepted; a refusal is reported with the reader's message but the actions are still
// returned, so callers assert the count before they index. Texts that must be refused stand in
// kBad and run one by one through MalformedScenario. The last test covers the quoting of text.
std::vector<Action> parse_ok(const std::string &text)
{
    std::istringstream in(text);
    std::vector<Action> actions;
    std::string error;
    EXPECT_TRUE(script::parse_scenario(in, actions, error)) << error;
    return actions;
}

TEST(Scenario, LinesBecomeActions)
{
    auto a = parse_ok("# comment\n\nstart  two  blanks \r\n"
                      "click 1014\ntype 1244 a b\ntype 1245\nanswer yes\npick cancel\n"
                      "pick error 12291\npick rel/x y.k\nmove -3 40\nendsession 0\nsecond\n"
                      "show 1011\nclose\n");
    ASSERT_EQ(a.size(), 13u);
    EXPECT_EQ(a[0].kind, Action::Start);
    EXPECT_EQ(a[0].line, 3);
    EXPECT_EQ(a[0].text, " two  blanks "); // the rest after one blank, CR dropped
    EXPECT_EQ(a[1].id, 1014);
    EXPECT_EQ(a[2].text, "a b");
    // An ID with no text after it is accepted and means empty text, whereas type without an ID is
    // refused, as the TypeWithoutId row shows.
    EXPECT_EQ(a[3].text, "");
    // The word is stored as the number a Windows message box returns for Yes, IDYES, which is 6.
    EXPECT_EQ(a[4].answer, 6);
    EXPECT_EQ(a[5].pick, Action::PickCancel);
    EXPECT_EQ(a[6].pick, Action::PickError);
    EXPECT_EQ(a[6].code, 12291u);
    // Words after pick that begin with neither cancel nor error are taken as a path, with the
    // blank inside kept and the relative form left as it is.
    EXPECT_EQ(a[7].pick, Action::PickPath);
    EXPECT_EQ(a[7].text, "rel/x y.k");
    EXPECT_EQ(a[8].x, -3);
    EXPECT_EQ(a[8].y, 40);
    EXPECT_FALSE(a[9].ends);
    EXPECT_EQ(a[10].kind, Action::Second);
    EXPECT_EQ(a[11].kind, Action::Show);
    EXPECT_EQ(a[12].kind, Action::Close);
}

// A control may be named as resource.h names it or by the short form of that name.
TEST(Scenario, ControlsByName)
{
    // The short form drops IDC_ and is written in lower case, so IDC_CONVERT and convert both give
    // 1014. Plain numbers stay allowed beside names, 0 included.
    auto a = parse_ok("start\nclick IDC_CONVERT\nclick convert\ntype symbol2 -Dx\n"
                      "show IDC_FMT_HTML\nclick fmt_pascal\nshow background\nclick 0\n");
    ASSERT_EQ(a.size(), 8u);
    EXPECT_EQ(a[1].id, 1014);
    EXPECT_EQ(a[2].id, 1014);
    EXPECT_EQ(a[3].id, 1245);
    EXPECT_EQ(a[3].text, "-Dx");
    EXPECT_EQ(a[4].id, 1102);
    EXPECT_EQ(a[5].id, 1117);
    EXPECT_EQ(a[6].id, 112);
    EXPECT_EQ(a[7].id, 0);
}

// Numbers are taken up to and including the ends of their ranges.
TEST(Scenario, NumbersAtTheEndsOfTheirRanges)
{
    // Coordinates span a signed 16-bit number and IDs an unsigned one. Both ends are tried for X
    // and for Y; kBad holds the values one step outside: 32768, -32769 and 65536.
    auto a = parse_ok("start\nmove 32767 -32768\nmove -32768 32767\nclick 0\nclick 65535\n");
    ASSERT_EQ(a.size(), 5u);
    EXPECT_EQ(a[1].x, 32767);
    EXPECT_EQ(a[1].y, -32768);
    EXPECT_EQ(a[2].x, -32768);
    EXPECT_EQ(a[2].y, 32767);
    EXPECT_EQ(a[3].id, 0);
    EXPECT_EQ(a[4].id, 65535);
}

// The name becomes part of the test's name, so it must be unique and hold only letters, digits or
// underscores. The error is only the beginning of the expected message.
struct Bad {
    const char *name;
    const char *text;
    const char *error;
};

class MalformedScenario : public ::testing::TestWithParam<Bad> {};

TEST_P(MalformedScenario, IsRefusedWithItsLine)
{
    std::istringstream in(GetParam().text);
    std::vector<Action> actions;
    std::string error;
    EXPECT_FALSE(script::parse_scenario(in, actions, error));
    // Searching backwards from position 0 can match only at position 0, so this asks whether the
    // message starts with the expected text and leaves its ending free.
    EXPECT_EQ(error.rfind(GetParam().error, 0), 0u) << error;
}

// The line in each message is that of the offending line with blank ones counted, so AnswerWord
// expects 3. IDC_ARROW is a Windows cursor name, so the prefix alone does not make a control. In
// QueueAddFormatTwice, fmt_html and 1102 are the same control, so a repeat must be found after
// names have become numbers.
const Bad kBad[] = {
    {"Empty", "# nothing\n", "line 1: the scenario has no 'start'"},
    {"StartNotFirst", "click 1\nstart\n", "line 1: the scenario must begin"},
    {"StartTwice", "start\nstart\n", "line 2: 'start' may come only once"},
    {"UnknownAction", "start\npress 1\n", "line 2: unknown action 'press'"},
    {"ClickWithoutId", "start\nclick\n", "line 2: 'click ID'"},
    {"IdNotANumber", "start\nshow 10x\n", "line 2: 'show ID'"},
    {"IdTooLarge", "start\nclick 65536\n", "line 2: 'click ID'"},
    {"TypeWithoutId", "start\ntype\n", "line 2: 'type ID TEXT'"},
    {"NameOfNoControl", "start\nclick IDC_ARROW\n", "line 2: 'click ID'"},
    {"ShortNameInCapitals", "start\nclick Convert\n", "line 2: 'click ID'"},
    {"ShortNameWithPrefix", "start\nshow idc_convert\n", "line 2: 'show ID'"},
    {"TypeUnknownName", "start\ntype sauce x\n", "line 2: 'type ID TEXT'"},
    {"AnswerWord", "start\n\nanswer Yes\n", "line 3: 'answer'"},
    {"PickNothing", "start\npick\n", "line 2: 'pick' needs"},
    {"PickErrorCode", "start\npick error x\n", "line 2: 'pick error CODE'"},
    {"MoveOneNumber", "start\nmove 3\n", "line 2: 'move X Y'"},
    {"MoveXTooLarge", "start\nmove 32768 0\n", "line 2: 'move X Y'"},
    {"MoveYTooLarge", "start\nmove 0 32768\n", "line 2: 'move X Y'"},
    {"MoveXTooSmall", "start\nmove -32769 0\n", "line 2: 'move X Y'"},
    {"MoveYTooSmall", "start\nmove 0 -32769\n", "line 2: 'move X Y'"},
    {"CloseWithWords", "start\nclose now\n", "line 2: 'close' takes nothing"},
    {"EndSessionValue", "start\nendsession 2\n", "line 2: 'endsession' takes 1 or 0"},
    {"StartNamesOne", "start-names a.k\n", "line 1: 'start-names A|B|...' needs two"},
    {"SecondNamesEmpty", "start\nsecond-names a.k||b.k\n", "line 2: 'second-names A|B|...'"},
    {"PickSeveralOne", "start\npick-several a.k\n", "line 2: 'pick-several A|B|...'"},
    {"QueueUnknownVerb", "start\nqueue frob\n", "line 2: 'queue' takes"},
    {"QueueAddNoNames", "start\nqueue add current\n", "line 2: 'queue add FORMATS A|B|...'"},
    {"QueueAddNoFormat", "start\nqueue add convert a.k\n", "line 2: 'queue add' needs format IDs"},
    {"QueueAddFormatTwice", "start\nqueue add fmt_html,1102 a.k\n", "line 2: 'queue add' needs format IDs"},
    {"QueueStopNoItem", "start\nqueue stop\n", "line 2: 'queue' takes"},
    {"QueueRetryZero", "start\nqueue retry 0\n", "line 2: 'queue' takes"},
    {"QueueWaitWithWords", "start\nqueue wait now\n", "line 2: 'queue' takes"},
};
// The empty first argument leaves the test names without a prefix, so they read
// MalformedScenario.IsRefusedWithItsLine/Empty and so on.
INSTANTIATE_TEST_SUITE_P(, MalformedScenario, ::testing::ValuesIn(kBad),
                         [](const auto &i) { return std::string(i.param.name); });

TEST(Transcript, QuotesEscapeBackslashQuoteAndLineBreak)
{
    // The line break becomes a backslash and an n, which keeps quoted text on one line. The
    // backslash itself is doubled, so a real one before an n cannot be mistaken for a break.
    EXPECT_EQ(script::quote("a\\b \"c\"\nd"), "\"a\\\\b \\\"c\\\"\\nd\"");
    // Empty text still shows, as a bare pair of quotes.
    EXPECT_EQ(script::quote(""), "\"\"");
}

} // namespace
