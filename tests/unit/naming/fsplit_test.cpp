/*
 * Checks fsplit, which cuts a file name into drive, path, filename and suffix, and strmir, which
 * reverses a string in its own buffer. A table of inputs drives one parameterised test that
 * compares the four parts and joins them back into the input. Separate tests cover an input buffer
 * that is also an output, and names around the length limit.
 */
#include "naming/fsplit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

struct SplitCase {
    const char *name;
    const char *input;
    // Expected parts; joined in this order they must give the input again, so a new row may not
    // drop or change a byte.
    const char *drive, *path, *filename, *suffix;
};

// The suffix starts at the first dot after the last separator, so "a.b.c" gives "a" and ".b.c",
// while the dot in "a.b/c" stays in the path. A colon ends a drive only as the second character:
// "1:x" has one, "ab:c" has none.
const SplitCase split_cases[] = {
    {"empty", "", "", "", "", ""},
    {"bare_name", "a", "", "", "a", ""},
    {"first_dot_starts_suffix", "a.b.c", "", "", "a", ".b.c"},
    {"trailing_dot", "name.", "", "", "name", "."},
    {"dot_file", ".profile", "", "", "", ".profile"},
    {"drive_only", "C:", "C:", "", "", ""},
    {"drive_and_name", "C:x.y", "C:", "", "x", ".y"},
    {"trailing_backslash", "dir\\", "", "dir\\", "", ""},
    {"absolute_posix", "/x/y.z", "", "/x/", "y", ".z"},
    {"dotted_directory", "c:\\dir.d\\name", "c:", "\\dir.d\\", "name", ""},
    {"mixed_separators", "C:\\A/b.txt", "C:", "\\A/", "b", ".txt"},
    {"digit_drive", "1:x", "1:", "", "x", ""},
    {"one_character_colon", ":", "", "", ":", ""},
    {"colon_not_second", "ab:c", "", "", "ab:c", ""},
    {"drive_trailing_separator", "D:/out/", "D:", "/out/", "", ""},
    {"root_only", "/", "", "/", "", ""},
    {"dots_in_path_only", "a.b/c", "", "a.b/", "c", ""},
    {"utf8_name", "dir/\xc3\xa4rger.k", "", "dir/", "\xc3\xa4rger", ".k"},
};

class Fsplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(Fsplit, SplitsAndJoinsBack)
{
    const SplitCase &c = GetParam();
    char drive[SPLIT_DRIVE_SIZE], path[SPLIT_SIZE], filename[SPLIT_SIZE], suffix[SPLIT_SIZE];
    std::memset(path, 'X', sizeof path); // stale content must not show through
    fsplit(c.input, drive, path, filename, suffix);
    EXPECT_STREQ(drive, c.drive);
    EXPECT_STREQ(path, c.path);
    EXPECT_STREQ(filename, c.filename);
    EXPECT_STREQ(suffix, c.suffix);
    EXPECT_EQ(std::string(drive) + path + filename + suffix, c.input);
}

INSTANTIATE_TEST_SUITE_P(Cases, Fsplit, ::testing::ValuesIn(split_cases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Fsplit, InputMayBeAnOutput)
{
    // The path buffer is input and output at once: the filename "a" would be lost if the path were
    // written before the rest had been read.
    char drive[SPLIT_DRIVE_SIZE], path[SPLIT_SIZE] = "C:\\docs\\a.k", filename[SPLIT_SIZE],
                                  suffix[SPLIT_SIZE];
    fsplit(path, drive, path, filename, suffix);
    EXPECT_STREQ(drive, "C:");
    EXPECT_STREQ(path, "\\docs\\");
    EXPECT_STREQ(filename, "a");
}

TEST(Fsplit, LongNamesKeepEveryByte)
{
    char drive[SPLIT_DRIVE_SIZE], path[SPLIT_SIZE], filename[SPLIT_SIZE], suffix[SPLIT_SIZE];

    // 126 letters and the separator make 127 bytes, all of them path.
    std::string dir127 = std::string(126, 'd') + "/";
    fsplit(dir127.c_str(), drive, path, filename, suffix);
    EXPECT_EQ(path, dir127);
    EXPECT_STREQ(filename, "");

    // A suffix as long as the input: the dot is its first character.
    std::string dotted = "." + std::string(SPLIT_INPUT_MAX - 1, 'e');
    fsplit(dotted.c_str(), drive, path, filename, suffix);
    EXPECT_EQ(suffix, dotted);
    EXPECT_STREQ(filename, "");

    // Longer input is split as its first SPLIT_INPUT_MAX bytes.
    std::string over = "X:" + std::string(SPLIT_INPUT_MAX + 100, 'n');
    fsplit(over.c_str(), drive, path, filename, suffix);
    EXPECT_STREQ(drive, "X:");
    // The drive uses 2 of the SPLIT_INPUT_MAX bytes; the last 102 of the input are dropped.
    EXPECT_EQ(std::strlen(filename), static_cast<std::size_t>(SPLIT_INPUT_MAX - 2));
}

TEST(Strmir, ReversesInPlace)
{
    const char *cases[][2] = {{"", ""}, {"a", "a"}, {"ab", "ba"}, {"abc", "cba"}, {"a/b\\", "\\b/a"}};
    for (const auto &c : cases) {
        // Holds at most 7 characters and the terminator; the longest case has 4.
        char buf[8];
        std::strcpy(buf, c[0]);
        EXPECT_EQ(strmir(buf), buf);
        EXPECT_STREQ(buf, c[1]) << "input " << c[0];
    }
}

} // namespace
