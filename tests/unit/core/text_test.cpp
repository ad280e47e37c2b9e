#include "core/text.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

struct CutCase {
    const char *name;
    const char *src;
    std::size_t cap;
    const char *expect;
    int whole;
};

// "ä" is 2 bytes, "€" 3 bytes, "😀" 4 bytes.
const CutCase copy_cases[] = {
    {"fits_with_room", "abc", 8, "abc", 1},
    {"exactly_capacity", "abcdefg", 8, "abcdefg", 1},
    {"one_over", "abcdefgh", 8, "abcdefg", 0},
    {"empty_into_one_byte", "", 1, "", 1},
    {"text_into_one_byte", "a", 1, "", 0},
    {"two_byte_char_fits", "ab\xc3\xa4", 5, "ab\xc3\xa4", 1},
    {"cut_inside_two_byte_char", "abc\xc3\xa4", 5, "abc", 0},
    {"cut_inside_three_byte_char", "a\xe2\x82\xac", 3, "a", 0},
    {"cut_after_three_byte_char", "\xe2\x82\xac" "b", 4, "\xe2\x82\xac", 0},
    {"cut_inside_four_byte_char", "\xf0\x9f\x98\x80", 4, "", 0},
};

class TextCopy : public ::testing::TestWithParam<CutCase> {};

TEST_P(TextCopy, CutsAtCharacterBoundaryAndTells)
{
    const CutCase &c = GetParam();
    char buf[16];
    std::memset(buf, 'X', sizeof buf);
    EXPECT_EQ(text_copy(buf, c.cap, c.src), c.whole);
    EXPECT_STREQ(buf, c.expect);
    for (std::size_t i = c.cap; i < sizeof buf; i++)
        EXPECT_EQ(buf[i], 'X') << "wrote past the capacity at " << i;
}

INSTANTIATE_TEST_SUITE_P(Cases, TextCopy, ::testing::ValuesIn(copy_cases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(TextAppend, AppendsUpToCapacity)
{
    char buf[8] = "abc";
    EXPECT_EQ(text_append(buf, "defg"), 1);
    EXPECT_STREQ(buf, "abcdefg");
    EXPECT_EQ(text_append(buf, "h"), 0);
    EXPECT_STREQ(buf, "abcdefg");

    char u[5] = "ab";
    EXPECT_EQ(text_append(u, "c\xc3\xa4"), 0); // "ä" would need bytes 3 and 4 of 4
    EXPECT_STREQ(u, "abc");
}

TEST(TextFormat, FormatsAndCuts)
{
    char buf[10];
    EXPECT_EQ(text_format(buf, sizeof buf, "%s -o %s", "ab", "cd"), 1);
    EXPECT_STREQ(buf, "ab -o cd");
    EXPECT_EQ(text_format(buf, sizeof buf, "%d-%s", 12345, "x\xe2\x82\xac"), 0);
    EXPECT_STREQ(buf, "12345-x"); // the euro sign would end at byte 10
}

TEST(TextFormat, LongerThanScratchStillCutsCleanly)
{
    static char big[5000];
    static char src[4200];
    std::memset(src, 'a', sizeof src - 3);
    std::memcpy(src + sizeof src - 3, "\xc3\xa4", 3); // ends in "ä" at bytes 4197..4198
    EXPECT_EQ(text_format(big, 4199, "%s", src), 0); // room for 4198: half an "ä"
    EXPECT_EQ(std::strlen(big), 4197u);
    // The same long text fits whole into a big enough buffer, and says so.
    EXPECT_EQ(text_format(big, sizeof big, "%s", src), 1);
    EXPECT_STREQ(big, src);
}

} // namespace

namespace {

TEST(TextCutLength, StopsAtCharacterStartAndNeverPastTheText)
{
    EXPECT_EQ(text_cut_length("abc\xc3\xa4", 4), 3u); // byte 4 continues "ä"
    EXPECT_EQ(text_cut_length("abc\xc3\xa4", 5), 5u);
    const char shorter[5] = {'a', 'b', '\0', 'x', 'y'}; // bytes beyond the text are not its own
    EXPECT_EQ(text_cut_length(shorter, 4), 2u);
}

} // namespace
