// Word splitting of command lines.
#include "platform/loader/loader.h"

#include <gtest/gtest.h>

namespace {

struct SplitCase {
    const char *line;
    std::vector<std::string> words;
};

void PrintTo(const SplitCase &c, std::ostream *os) { *os << testing::PrintToString(c.line); }

class Split : public testing::TestWithParam<SplitCase> {};

TEST_P(Split, GivesTheWords)
{
    std::vector<std::string> words{"stale"};
    int n = split_command_line(GetParam().line, words);
    EXPECT_EQ(words, GetParam().words);
    EXPECT_EQ(n, static_cast<int>(words.size()));
}

const SplitCase split_cases[] = {
    {"", {}},
    {" \t  \t", {}},
    {"prog", {"prog"}},
    {"prog ", {"prog"}}, // the launcher leaves a trailing blank for an empty argument text
    {" lead", {"lead"}},
    {"  a  b\t\tc  ", {"a", "b", "c"}},
    {"\"a b\" c", {"a b", "c"}},
    {"a\"b c\"d", {"ab cd"}},
    {"\"a\"\"b\"", {"ab"}},
    {"x \"open to the end  ", {"x", "open to the end  "}},
    {"\"\"", {""}},
    {"a \"\" b", {"a", "", "b"}},
    {"\"tab\tinside\"", {"tab\tinside"}},
    {"C:\\DOC\\A.HTM \"y\\\" z", {"C:\\DOC\\A.HTM", "y\\", "z"}}, // backslash escapes nothing
    {"a\nb\rc", {"a\nb\rc"}},                                      // only blank and tab split
    {"'single quoted'", {"'single", "quoted'"}},
    {"grüße \"ä ö\"", {"grüße", "ä ö"}},
};

INSTANTIATE_TEST_SUITE_P(CommandLines, Split, testing::ValuesIn(split_cases));

TEST(SplitNull, NoWords)
{
    std::vector<std::string> words{"stale"};
    EXPECT_EQ(split_command_line(nullptr, words), 0);
    EXPECT_TRUE(words.empty());
}

}
