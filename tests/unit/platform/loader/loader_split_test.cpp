// Word splitting of command lines.
#include "platform/loader/loader.h"

#include <gtest/gtest.h>

namespace {

struct SplitCase {
    const char *name;
    const char *line;
    std::vector<std::string> words;
};

// googletest finds this by its name and signature; without it a failure would show the struct as
// raw bytes instead of the command line.
void PrintTo(const SplitCase &c, std::ostream *os) { *os << testing::PrintToString(c.line); }

class Split : public testing::TestWithParam<SplitCase> {};

TEST_P(Split, GivesTheWords)
{
    // The old entry must be gone afterwards: the words replace the contents and are not appended.
    std::vector<std::string> words{"stale"};
    int n = split_command_line(GetParam().line, words);
    EXPECT_EQ(words, GetParam().words);
    EXPECT_EQ(n, static_cast<int>(words.size()));
}

// Double quotes group without ending a word, so a"b c"d is the one word "ab cd", and "" alone is
// an empty word. A backslash is an ordinary character: in "y\" the second quote still closes and
// the word is y\.
const SplitCase split_cases[] = {
    {"empty", "", {}},
    {"blanks_and_tabs", " \t  \t", {}},
    {"one_word", "prog", {"prog"}},
    // The launcher leaves a trailing blank for an empty argument text.
    {"trailing_blank", "prog ", {"prog"}},
    {"leading_blank", " lead", {"lead"}},
    {"runs_of_blanks_and_tabs", "  a  b\t\tc  ", {"a", "b", "c"}},
    {"quoted_word", "\"a b\" c", {"a b", "c"}},
    {"quotes_inside_a_word", "a\"b c\"d", {"ab cd"}},
    {"adjacent_quotes", "\"a\"\"b\"", {"ab"}},
    {"open_quote", "x \"open to the end  ", {"x", "open to the end  "}},
    {"empty_quotes", "\"\"", {""}},
    {"empty_quotes_between", "a \"\" b", {"a", "", "b"}},
    {"quoted_tab", "\"tab\tinside\"", {"tab\tinside"}},
    {"backslash_escapes_nothing", "C:\\DOC\\A.HTM \"y\\\" z", {"C:\\DOC\\A.HTM", "y\\", "z"}},
    {"only_blank_and_tab_split", "a\nb\rc", {"a\nb\rc"}},
    {"single_quotes", "'single quoted'", {"'single", "quoted'"}},
    {"utf8", "grüße \"ä ö\"", {"grüße", "ä ö"}},
};

INSTANTIATE_TEST_SUITE_P(CommandLines, Split, testing::ValuesIn(split_cases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(SplitNull, NoWords)
{
    // A null line counts as no words and also clears the old contents.
    std::vector<std::string> words{"stale"};
    EXPECT_EQ(split_command_line(nullptr, words), 0);
    EXPECT_TRUE(words.empty());
}

}
