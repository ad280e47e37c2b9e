/*
 * Checks how the output names are derived from the source name, the destination format, folder
 * mode and the lower_dest setting. All of these live in shared working state, which is reset
 * before each derivation test sets its own values. derive_dest_names fills fdest, flog, fhyp and
 * ftree from fsource; derive_param_name and derive_result_name then build fparam and fresult from
 * fdest, so they must come after it. The remaining tests cover names at the NAME_SIZE limit and an
 * unknown format.
 */
#include "naming/names.h"

#include "core/text.h"
#include "unit/core/working_state.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct FormatRow {
    short id;
    // The suffixes replace everything from the first dot of the source's name; folder is the
    // subfolder put before the name in folder mode.
    const char *option, *dest, *log, *hyp, *tree, *folder; // hyp "" where none is derived
};

const FormatRow format_rows[] = {
    {1101, "--asc", ".txt", ".kla", ".kha", ".kta", "ascii"},
    {1102, "--html", ".htm", ".klh", "", ".kth", "html"},
    {1103, "--tex", ".tex", ".klt", "", ".ktt", "latex"},
    {1104, "--linuxdoc", ".sgm", ".klx", "", ".ktx", "linuxdoc"},
    {1105, "--man", ".man", ".klm", ".khm", ".ktm", "man"},
    {1106, "--pchelp", ".scr", ".klp", ".khp", ".ktp", "pchelp"},
    {1107, "--rtf", ".rtf", ".klr", "", ".ktr", "rtf"},
    {1108, "--stg", ".stg", ".kls", ".khs", ".kts", "stguide"},
    {1109, "--info", ".tex", ".kli", "", ".kti", "texinfo"},
    {1110, "--vision", ".txt", ".klv", "", ".ktv", "tvhelp"},
    {1111, "--win", ".rtf", ".klw", "", ".ktw", "winhelp"},
    {1112, "--aqv", ".rtf", ".klq", "", ".ktq", "aqv"},
    {1113, "--helptag", ".sgm", ".klg", "", ".ktg", "helptag"},
    {1114, "--lyx", ".lyx", ".kll", "", ".ktl", "lyx"},
    {1115, "--nroff", ".1", ".kl1", "", ".kt1", "nroff"},
    {1116, "--c", ".c", ".klc", "", ".ktc", "c"},
    {1117, "--pascal", ".pas", ".klp", "", ".ktp", "pascal"},
};

class EveryFormat : public ::testing::TestWithParam<FormatRow> {};

TEST_P(EveryFormat, OptionWordAndDerivedNames)
{
    const FormatRow &r = GetParam();
    // The test never assigns destformat itself: the format under test is chosen by this argument
    // alone.
    reset_working_state(r.id);
    char option[16];
    get_cli_option(option);
    EXPECT_STREQ(option, r.option);

    // Both passes share one working state, so the second must overwrite the names the first one
    // left.
    for (short folder : {0, 1}) {
        mode_folder = folder;
        // Two dots show that the whole ".v2.k" is replaced: for HTML this gives "docs/Report.htm",
        // and "docs/html/Report.htm" in folder mode.
        text_copy(fsource, "docs/Report.v2.k");
        std::string base = std::string("docs/") + (folder ? std::string(r.folder) + "/" : "") + "Report";
        ASSERT_EQ(derive_dest_names(), 1);
        EXPECT_EQ(fdest, base + r.dest);
        EXPECT_EQ(flog, base + r.log);
        // A format without this suffix must give an empty name, not keep an earlier one.
        EXPECT_EQ(fhyp, *r.hyp ? base + r.hyp : "");
        EXPECT_EQ(ftree, base + r.tree);
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, EveryFormat, ::testing::ValuesIn(format_rows),
                         [](const auto &info) { return format_case_name(info.param.id); });

// One row holds the settings, the source name and the six names expected from them.
struct NameCase {
    const char *name;
    short format;
    // Letter case does not matter: "true", "TrUe" and "TRUE" switch lowering on, while "" and
    // "FALSE" leave the name as typed.
    const char *lower;     // the format's lower_dest
    short folder;
    const char *source;
    // param and final are empty where the format has no such suffix configured, as for ASCII and
    // nroff here.
    const char *dest, *log, *hyp, *tree, *param, *final;
};

// Built-in suffixes as the tool sections give them: HTML final ".htm", LaTeX ".idx" / ".dvi".
const NameCase name_cases[] = {
    {"lower_true", FORMAT_HTM, "true", 0, "C:\\DOCS\\Manual.k",
     "C:\\DOCS\\manual.htm", "C:\\DOCS\\manual.klh", "", "C:\\DOCS\\manual.kth", "", "C:\\DOCS\\manual.htm"},
    {"lower_true_folder", FORMAT_HTM, "TrUe", 1, "C:\\DOCS\\Manual.k",
     "C:\\DOCS\\html/manual.htm", "C:\\DOCS\\html/manual.klh", "", "C:\\DOCS\\html/manual.kth", "",
     "C:\\DOCS\\html/manual.htm"},
    {"lower_empty", FORMAT_HTM, "", 0, "C:\\DOCS\\Manual.k",
     "C:\\DOCS\\Manual.htm", "C:\\DOCS\\Manual.klh", "", "C:\\DOCS\\Manual.kth", "", "C:\\DOCS\\Manual.htm"},
    {"lower_false", FORMAT_HTM, "FALSE", 0, "C:\\DOCS\\Manual.k",
     "C:\\DOCS\\Manual.htm", "C:\\DOCS\\Manual.klh", "", "C:\\DOCS\\Manual.kth", "", "C:\\DOCS\\Manual.htm"},
    {"lower_only_name_part_and_ascii", FORMAT_HTM, "TRUE", 0, "DIR/\xc3\x84Xy\xc3\x96.K",
     "DIR/\xc3\x84xy\xc3\x96.htm", "DIR/\xc3\x84xy\xc3\x96.klh", "", "DIR/\xc3\x84xy\xc3\x96.kth", "",
     "DIR/\xc3\x84xy\xc3\x96.htm"},
    // Only 'A' to 'Z' change: their neighbours '@', '[', '`' and '{' stay as they are.
    {"lower_alphabet_edges", FORMAT_HTM, "TRUE", 0, "/d/@AZ[`az{.K",
     "/d/@az[`az{.htm", "/d/@az[`az{.klh", "", "/d/@az[`az{.kth", "", "/d/@az[`az{.htm"},
    {"bare_name_folder", FORMAT_ASC, "", 1, "manual.k",
     "ascii/manual.txt", "ascii/manual.kla", "ascii/manual.kha", "ascii/manual.kta", "", ""},
    {"drive_relative_folder", FORMAT_ASC, "", 1, "D:manual.k",
     "D:ascii/manual.txt", "D:ascii/manual.kla", "D:ascii/manual.kha", "D:ascii/manual.kta", "", ""},
    {"slash_source_folder", FORMAT_HTM, "", 1, "C:/docs/a.k",
     "C:/docs/html/a.htm", "C:/docs/html/a.klh", "", "C:/docs/html/a.kth", "", "C:/docs/html/a.htm"},
    {"dotted_source", FORMAT_HTM, "", 0, "my.notes.k", "my.htm", "my.klh", "", "my.kth", "", "my.htm"},
    {"nroff", FORMAT_NRO, "", 0, "C:\\x.k", "C:\\x.1", "C:\\x.kl1", "", "C:\\x.kt1", "", ""},
    {"latex_param_and_final", FORMAT_TEX, "", 0, "/d/a.k", "/d/a.tex", "/d/a.klt", "", "/d/a.ktt",
     "/d/a.idx", "/d/a.dvi"},
    {"empty_source", FORMAT_TEX, "TRUE", 1, "", "", "", "", "", "", ""},
};

// Starts each test from a reset state in which HTML has a final suffix and LaTeX both a param and
// a final suffix. The expected names in the tables depend on these values.
class Names : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_working_state();
        text_copy(config.htm.suf_final, ".htm");
        text_copy(config.tex.suf_param, ".idx");
        text_copy(config.tex.suf_final, ".dvi");
        // Stale names from an earlier derivation must all be replaced.
        for (char *n : {fdest, flog, fhyp, ftree, fparam, fresult})
            text_copy(n, NAME_SIZE, "stale");
    }
};

// Names is already a googletest Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class Derivation : public Names, public ::testing::WithParamInterface<NameCase> {};

TEST_P(Derivation, DerivesEveryName)
{
    const NameCase &c = GetParam();
    destformat = c.format;
    mode_folder = c.folder;
    // The whole record is read, changed in one field and written back, so that the suffixes from
    // SetUp survive.
    FORMCONFIG fc;
    get_form_config(c.format, &fc);
    text_copy(fc.lower_dest, c.lower);
    set_form_config(c.format, &fc);
    text_copy(fsource, c.source);

    // The order matters: the param and result names are built from the fdest that the first call
    // leaves.
    ASSERT_EQ(derive_dest_names(), 1);
    ASSERT_EQ(derive_param_name(), 1);
    ASSERT_EQ(derive_result_name(), 1);
    EXPECT_STREQ(fdest, c.dest);
    EXPECT_STREQ(flog, c.log);
    EXPECT_STREQ(fhyp, c.hyp);
    EXPECT_STREQ(ftree, c.tree);
    EXPECT_STREQ(fparam, c.param);
    EXPECT_STREQ(fresult, c.final);
    // Lowering applies to the derived names only; the source keeps its spelling.
    EXPECT_STREQ(fsource, c.source);
}

INSTANTIATE_TEST_SUITE_P(Cases, Derivation, ::testing::ValuesIn(name_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// Overwriting fdest after the derivation shows which names follow it: the param and final names
// take its drive, folder and stem, while the log name stays with the source.
TEST_F(Names, ParamAndFinalFollowATypedDestination)
{
    destformat = FORMAT_TEX;
    text_copy(fsource, "/src/a.k");
    ASSERT_EQ(derive_dest_names(), 1);
    text_copy(fdest, "D:\\OUT\\Final.RTF");
    ASSERT_EQ(derive_param_name(), 1);
    ASSERT_EQ(derive_result_name(), 1);
    EXPECT_STREQ(fparam, "D:\\OUT\\Final.idx");
    EXPECT_STREQ(fresult, "D:\\OUT\\Final.dvi");
    EXPECT_STREQ(flog, "/src/a.klt");

    // An empty destination is no error: the call still answers 1 and empties the param name.
    fdest[0] = '\0';
    ASSERT_EQ(derive_param_name(), 1);
    EXPECT_STREQ(fparam, "");
}

// A name of NAME_SIZE - 1 bytes fits its field; one byte more is refused and every derived name
// emptied.
struct TooLongCase {
    const char *name;
    short folder;
    std::size_t stem; // bytes before ".k" of a source "d/<stem>.k"
    // The return value expected from derive_dest_names.
    int answer;
};

// HTML: "d/" + stem + ".htm" is the longest name (the log and tree suffixes are as long);
// folder mode adds "html/".
const TooLongCase too_long_cases[] = {
    {"exactly_full", 0, NAME_SIZE - 7, 1},
    {"one_over", 0, NAME_SIZE - 6, 0},
    {"folder_exactly_full", 1, NAME_SIZE - 12, 1},
    {"folder_one_over", 1, NAME_SIZE - 11, 0},
};

class TooLong : public Names, public ::testing::WithParamInterface<TooLongCase> {};

// Without a folder, a stem of NAME_SIZE - 7 gives 2 + (NAME_SIZE - 7) + 4 = NAME_SIZE - 1 bytes,
// which just fits. "html/" takes 5 more, hence NAME_SIZE - 12 in folder mode.
TEST_P(TooLong, IsReportedNotCut)
{
    const TooLongCase &c = GetParam();
    destformat = FORMAT_HTM;
    mode_folder = c.folder;
    std::string source = "d/" + std::string(c.stem, 's') + ".k";
    // The source must fit even in the refused cases, so that the refusal comes from the derived
    // names: ".k" is 2 bytes shorter than ".htm", which leaves at most NAME_SIZE - 2 bytes here.
    ASSERT_EQ(text_copy(fsource, source.c_str()), 1);
    EXPECT_EQ(derive_dest_names(), c.answer);
    if (c.answer) {
        EXPECT_EQ(std::strlen(fdest), NAME_SIZE - 1u);
        EXPECT_EQ(std::strlen(flog), NAME_SIZE - 1u);
    } else {
        // SetUp filled these with "stale", so empty names show that the refusal cleared them.
        for (const char *n : {fdest, flog, fhyp, ftree})
            EXPECT_STREQ(n, "");
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, TooLong, ::testing::ValuesIn(too_long_cases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Names, TooLongParamNameIsRefused)
{
    destformat = FORMAT_TEX;
    text_copy(config.tex.suf_param, ".parameters16ch"); // 15 bytes
    // 3 + (NAME_SIZE - 18) + 15 gives a param name of NAME_SIZE bytes, one more than fits. With
    // ".tex" the destination itself has only NAME_SIZE - 11.
    std::string dest = "/o/" + std::string(NAME_SIZE - 18, 'f') + ".tex"; // param: one over
    text_copy(fdest, dest.c_str());
    EXPECT_EQ(derive_param_name(), 0);
    EXPECT_STREQ(fparam, "");
    // A refused param name does not keep the result name from being derived from the same fdest.
    EXPECT_EQ(derive_result_name(), 1); // ".dvi" fits
    EXPECT_EQ(std::strlen(fresult), NAME_SIZE - 11u);
}

TEST_F(Names, UnknownFormatDerivesAsAscii)
{
    // 0 is none of the format ids in the table above, so the ASCII suffixes ".txt" and ".kha" are
    // expected.
    destformat = 0;
    text_copy(fsource, "a.k");
    ASSERT_EQ(derive_dest_names(), 1);
    EXPECT_STREQ(fdest, "a.txt");
    EXPECT_STREQ(fhyp, "a.kha");
}

} // namespace
