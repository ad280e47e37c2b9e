/*
 * Checks how the converter's and the tools' command lines are put together from the dialog's
 * settings. The text grows in layers: the option string from the flags and symbols, then the
 * output file, then the standing options and the source file, and last the program in front. Each
 * layer takes the text of the one before, so the worked example runs them in that order. The
 * builders answer 1 on success; on 0 they leave an empty string, which the quoting and length
 * tables check along with the answer.
 */
#include "core/cmdline.h"

#include "core/text.h"
#include "unit/core/working_state.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

struct OptionCase {
    const char *name;
    short format;
    short log, hyp, tree, test, verb;
    short u1;
    const char *s1;
    short u2;
    const char *s2;
    short u3;
    const char *s3;
    const char *expect;
};

// The log and hyphenation flags work in reverse: a file that is not wanted adds its switch, so
// with everything off the result is "--asc -l -y". A symbol needs both its flag and a text; either
// one alone adds nothing. Symbols go in as typed, which is why " A B" leaves two blanks after -D.
const OptionCase option_cases[] = {
    {"everything_off", FORMAT_ASC, 0, 0, 0, 0, 0, 0, "", 0, "", 0, "", "--asc -l -y"},
    {"files_wanted", FORMAT_ASC, 1, 1, 0, 0, 0, 0, "", 0, "", 0, "", "--asc"},
    {"log_unwanted", FORMAT_ASC, 0, 1, 0, 0, 0, 0, "", 0, "", 0, "", "--asc -l"},
    {"hyp_unwanted", FORMAT_ASC, 1, 0, 0, 0, 0, 0, "", 0, "", 0, "", "--asc -y"},
    {"tree", FORMAT_ASC, 1, 1, 1, 0, 0, 0, "", 0, "", 0, "", "--asc --tree"},
    {"test", FORMAT_ASC, 1, 1, 0, 1, 0, 0, "", 0, "", 0, "", "--asc --test"},
    {"verbose", FORMAT_ASC, 1, 1, 0, 0, 1, 0, "", 0, "", 0, "", "--asc --verbose"},
    {"symbol1", FORMAT_ASC, 1, 1, 0, 0, 0, 1, "WIN", 0, "", 0, "", "--asc -D WIN"},
    {"symbol2", FORMAT_ASC, 1, 1, 0, 0, 0, 0, "", 1, "A", 0, "", "--asc -D A"},
    {"symbol3_with_blank_as_typed", FORMAT_ASC, 1, 1, 0, 0, 0, 0, "", 0, "", 1, " A B", "--asc -D  A B"},
    {"flag_on_text_empty", FORMAT_ASC, 1, 1, 0, 0, 0, 1, "", 1, "", 1, "", "--asc"},
    {"text_filled_flag_off", FORMAT_ASC, 1, 1, 0, 0, 0, 0, "X", 0, "Y", 0, "Z", "--asc"},
    {"flag_value_other_than_one", FORMAT_ASC, 2, 2, 2, 0, 0, 0, "", 0, "", 0, "", "--asc --tree"},
    {"all_on", FORMAT_NRO, 1, 1, 1, 1, 1, 1, "a", 1, "b", 1, "c",
     "--nroff --tree --test --verbose -D a -D b -D c"},
    {"unknown_format_is_ascii", 0, 1, 1, 0, 0, 0, 0, "", 0, "", 0, "", "--asc"},
};

class OptionString : public ::testing::TestWithParam<OptionCase> {};

TEST_P(OptionString, AppendsSwitchesInFixedOrder)
{
    const OptionCase &c = GetParam();
    reset_working_state(c.format);
    use_log = c.log, use_hyp = c.hyp, use_tree = c.tree, mode_test = c.test, mode_verb = c.verb;
    use_symbol1 = c.u1, use_symbol2 = c.u2, use_symbol3 = c.u3;
    text_copy(symbol, c.s1);
    text_copy(symbol2, c.s2);
    text_copy(symbol3, c.s3);
    mode_folder = 1; // never enters the command line

    char option[OPTION_SIZE];
    build_option_string(option);
    EXPECT_STREQ(option, c.expect);
}

INSTANTIATE_TEST_SUITE_P(Cases, OptionString, ::testing::ValuesIn(option_cases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(OptionString, LongestPossibleFitsWhole)
{
    // The reset leaves the log and hyphenation flags off, and so -l and -y are part of the longest
    // string.
    reset_working_state(FORMAT_LDS);
    use_tree = mode_test = mode_verb = use_symbol1 = use_symbol2 = use_symbol3 = 1;
    std::string sym(NAME_SIZE - 1, 'S');
    // The loop variable is a plain pointer that no longer knows the size of its array, so the size
    // is passed along here.
    for (char *s : {symbol, symbol2, symbol3})
        text_copy(s, NAME_SIZE, sym.c_str());
    char option[OPTION_SIZE];
    build_option_string(option);
    EXPECT_EQ(std::string(option),
              "--linuxdoc -l -y --tree --test --verbose -D " + sym + " -D " + sym + " -D " + sym);
}

// The four layers, byte for byte, for the worked example: HTML, log wanted, no hyphenation
// file, tree and verbose on, one symbol, empty standing options.
TEST(CommandLine, WorkedExampleLayers)
{
    reset_working_state(FORMAT_HTM);
    use_log = 1, use_hyp = 0, use_tree = 1, mode_test = 0, mode_verb = 1;
    // The second symbol is switched on but has no text, and the third has a text but is switched
    // off. Neither may appear, so only WIN is left.
    use_symbol1 = 1, use_symbol2 = 1, use_symbol3 = 0;
    text_copy(symbol, "WIN");
    text_copy(symbol3, "PRINT");
    text_copy(fdest, "C:\\DOC\\HTML\\MANUAL.HTM");
    text_copy(fsource, "C:\\DOC\\MANUAL.K");
    text_copy(config.kav, "C:\\KAV\\KAV386.EXE");

    char option[OPTION_SIZE], args[ARGS_SIZE], launch[ARGS_SIZE], line[CMDLINE_SIZE];
    build_option_string(option);
    EXPECT_STREQ(option, "--html -y --tree --verbose -D WIN");
    ASSERT_EQ(build_converter_args(args, option, fdest), 1);
    EXPECT_STREQ(args, "--html -y --tree --verbose -D WIN -o C:\\DOC\\HTML\\MANUAL.HTM");
    ASSERT_EQ(build_launch_args(launch, config.opt, args, fsource), 1);
    // The standing options are empty, but the blank that follows them is still written.
    // build_command_line adds its own blank after the program, which makes two in the full line.
    EXPECT_STREQ(launch, " --html -y --tree --verbose -D WIN -o C:\\DOC\\HTML\\MANUAL.HTM C:\\DOC\\MANUAL.K");
    ASSERT_EQ(build_command_line(line, config.kav, launch), 1);
    EXPECT_STREQ(line, "C:\\KAV\\KAV386.EXE  --html -y --tree --verbose -D WIN -o C:\\DOC\\HTML\\MANUAL.HTM C:\\DOC\\MANUAL.K");

    text_copy(config.opt, "-x 3");
    // args can be used again, as the standing options enter only in this layer and the ones after
    // it.
    ASSERT_EQ(build_launch_args(launch, config.opt, args, fsource), 1);
    ASSERT_EQ(build_command_line(line, config.kav, launch), 1);
    EXPECT_STREQ(line, "C:\\KAV\\KAV386.EXE -x 3 --html -y --tree --verbose -D WIN -o C:\\DOC\\HTML\\MANUAL.HTM C:\\DOC\\MANUAL.K");
}

// Names the function under test in a table row, so that one table can cover builders with
// different numbers of inputs; run_builder does the mapping.
enum Builder { CONVERTER, LAUNCH, TOOL, FILE_ARG, COMMAND };

struct QuoteCase {
    const char *name;
    Builder builder;
    const char *a, *b, *c; // the builder's inputs in its order (c unused by two-input builders)
    int answer;
    const char *expect;
};

// Only inserted file names are quoted, only when they hold a blank or a tab; options as typed.
const QuoteCase quote_cases[] = {
    {"dest_plain", CONVERTER, "--asc", "out/a.txt", "", 1, "--asc -o out/a.txt"},
    {"dest_blank", CONVERTER, "--asc", "my out/a.txt", "", 1, "--asc -o \"my out/a.txt\""},
    {"dest_tab", CONVERTER, "--asc", "a\tb", "", 1, "--asc -o \"a\tb\""},
    {"dest_quote", CONVERTER, "--asc", "a\"b", "", 0, ""},
    {"option_odd_quote", CONVERTER, "--asc -D \"X", "a", "", 0, ""},
    {"option_pair_of_quotes", CONVERTER, "--asc -D \"X Y\"", "a", "", 1, "--asc -D \"X Y\" -o a"},
    {"source_blank", LAUNCH, "", "--asc -o d", "my doc.k", 1, " --asc -o d \"my doc.k\""},
    {"source_quote", LAUNCH, "", "--asc -o d", "x\".k", 0, ""},
    {"standing_options_as_typed", LAUNCH, "-a  -b", "--asc -o d", "s.k", 1, "-a  -b --asc -o d s.k"},
    {"standing_options_odd_quote", LAUNCH, "-a \"", "--asc -o d", "s.k", 0, ""},
    {"tool_file_blank", TOOL, "-p 1", "out dir/a.htm", "", 1, "-p 1 \"out dir/a.htm\""},
    {"tool_empty_options", TOOL, "", "a.htm", "", 1, " a.htm"},
    {"tool_file_quote", TOOL, "", "a\".htm", "", 0, ""},
    {"tool_options_odd_quote", TOOL, "\"-p", "a.htm", "", 0, ""},
    {"file_arg_plain", FILE_ARG, "a.klh", "", "", 1, "a.klh"},
    {"file_arg_blank", FILE_ARG, "my a.klh", "", "", 1, "\"my a.klh\""},
    {"file_arg_quote", FILE_ARG, "\"", "", "", 0, ""},
    {"exe_blank", COMMAND, "/opt/my tools/kav", " --asc -o d s.k", "", 1, "\"/opt/my tools/kav\"  --asc -o d s.k"},
    {"exe_quote", COMMAND, "/opt/\"kav", "x", "", 0, ""},
    {"exe_empty_args", COMMAND, "edit", "", "", 1, "edit "},
    {"args_odd_quote", COMMAND, "edit", "\"a b", "", 0, ""},
};

int run_builder(Builder b, char *out, const char *x, const char *y, const char *z)
{
    switch (b) {
    case CONVERTER: return build_converter_args(out, x, y);
    case LAUNCH: return build_launch_args(out, x, y, z);
    case TOOL: return build_tool_args(out, x, y);
    case FILE_ARG: return build_file_arg(out, x);
    case COMMAND: return build_command_line(out, x, y);
    }
    // No row expects -1, so a builder without a case above fails its test instead of passing as a
    // refusal.
    return -1;
}

class Quoting : public ::testing::TestWithParam<QuoteCase> {};

TEST_P(Quoting, NamesStayOneWord)
{
    const QuoteCase &c = GetParam();
    // The old text shows that a refusal empties the output: a builder that only answered 0 would
    // leave "stale" behind.
    char out[ARGS_SIZE] = "stale";
    EXPECT_EQ(run_builder(c.builder, out, c.a, c.b, c.c), c.answer);
    EXPECT_STREQ(out, c.expect);
}

INSTANTIATE_TEST_SUITE_P(Cases, Quoting, ::testing::ValuesIn(quote_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// a_len sets the length of the first input only for TOOL. The other two builders get a fixed "x"
// or "exe", and their rows give 1 and 3 to match.
struct FitCase {
    const char *name;
    Builder builder;
    std::size_t a_len, b_len;
    const char *fill; // what the long inputs are made of
    int answer;
};

// "x" + " -o " + dest is 5 + dest bytes; "exe" + " " + args is 4 + args bytes; FULL fit.
constexpr std::size_t FULL = ARGS_SIZE - 1;
// In the quotes row the name has FULL - 6 bytes: with the 5 others it makes FULL - 1 and would
// fit, but its blanks call for two quotes, and FULL + 1 does not. In the tool row the two halves,
// the extra byte and the blank between them come to at least FULL + 1.
const FitCase fit_cases[] = {
    {"converter_exactly_full", CONVERTER, 1, FULL - 5, "d", 1},
    {"converter_one_over", CONVERTER, 1, FULL - 4, "d", 0},
    {"converter_quotes_push_over", CONVERTER, 1, FULL - 6, "d d", 0},
    {"command_exactly_full", COMMAND, 3, FULL - 4, "a", 1},
    {"command_one_over", COMMAND, 3, FULL - 3, "a", 0},
    {"tool_long_options_and_name", TOOL, FULL / 2 + 1, FULL / 2, "o", 0},
};

class Fitting : public ::testing::TestWithParam<FitCase> {};

TEST_P(Fitting, TooLongIsRefusedNeverCut)
{
    const FitCase &c = GetParam();
    std::string fill = c.fill;
    // Repeats the fill text until it is long enough, then cuts it to exactly n bytes, as the
    // limits are tested to the byte.
    auto make = [&](std::size_t n) {
        std::string s;
        while (s.size() < n)
            s += fill;
        return s.substr(0, n);
    };
    std::string a = c.builder == CONVERTER ? "x" : c.builder == COMMAND ? "exe" : make(c.a_len);
    std::string b = make(c.b_len);
    // The cut may leave a blank at the end of the name. Both end bytes are replaced by letters,
    // which keeps the length as it was.
    if (c.builder == CONVERTER && fill.find(' ') != std::string::npos)
        b = "d" + b.substr(1, b.size() - 2) + "d"; // blanks inside only
    char out[ARGS_SIZE];
    // Leaves no terminator anywhere in the buffer, so the empty string after a refusal must have
    // been written by the builder.
    std::memset(out, 'Z', sizeof out);
    int answer = run_builder(c.builder, out, a.c_str(), b.c_str(), "");
    EXPECT_EQ(answer, c.answer);
    // Rows that expect success must fill the buffer to its last usable byte; a shorter one that
    // also fits would fail here.
    if (answer)
        EXPECT_EQ(std::strlen(out), sizeof out - 1);
    else
        EXPECT_STREQ(out, "");
}

INSTANTIATE_TEST_SUITE_P(Cases, Fitting, ::testing::ValuesIn(fit_cases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Builders, OutputMayBeAnInput)
{
    char buf[ARGS_SIZE] = "--asc -o d s.k";
    // buf is both the arguments and the output. Writing "kav " straight to the front would
    // overwrite the arguments before they were read, so the builder has to allow for the overlap.
    ASSERT_EQ(build_command_line(buf, "kav", buf), 1);
    EXPECT_STREQ(buf, "kav --asc -o d s.k");
}

} // namespace
