/*
 * Checks the format table in two ways: row by row, looking up each id for its label and profile
 * name, and as a whole, for order, distinct profile names and unknown ids. The expected values are
 * written out here instead of being read from the table, so a changed id, name or position there
 * fails a test.
 */
#include "core/formats.h"

#include "unit/core/working_state.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace {

struct IdentityRow {
    short id;
    const char *label, *profile;
};

// Label and profile can differ: 1113 is labelled "HelpTag" but its profile is "Helptag", and 1116
// pairs "C-Source" with "C".
const IdentityRow identity_rows[] = {
    {1101, "ASCII", "ASCII"},       {1102, "HTML", "HTML"},
    {1103, "LaTeX", "LaTeX"},       {1104, "Linuxdoc", "Linuxdoc"},
    {1105, "Manpage", "Manpage"},   {1106, "Pure-C", "Pure-C"},
    {1107, "RTF", "RTF"},           {1108, "ST-Guide", "ST-Guide"},
    {1109, "Texinfo", "Texinfo"},   {1110, "Turbo-Vision", "Turbo-Vision"},
    {1111, "WinHelp", "WinHelp"},   {1112, "QuickView", "QuickView"},
    {1113, "HelpTag", "Helptag"},   {1114, "LyX", "LyX"},
    {1115, "Nroff", "NROFF"},       {1116, "C-Source", "C"},
    {1117, "Pascal-Src", "Pascal"},
};

class Identity : public ::testing::TestWithParam<IdentityRow> {};

TEST_P(Identity, LabelAndProfileName)
{
    const IdentityRow &r = GetParam();
    const FORMAT *f = find_format(r.id);
    // ASSERT ends the test here on a null result, before the lines below dereference it.
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->id, r.id);
    EXPECT_STREQ(f->label, r.label);
    EXPECT_STREQ(f->profile, r.profile);
}

INSTANTIATE_TEST_SUITE_P(Formats, Identity, ::testing::ValuesIn(identity_rows),
                         [](const auto &info) { return format_case_name(info.param.id); });

TEST(Catalogue, ProfileConstantsAndOrder)
{
    const char *constants[] = {S_ASC, S_AQV, S_HTM, S_HPH, S_TEX, S_LDS, S_MAN, S_NRO, S_PCH,
                               S_RTF, S_STG, S_INF, S_TVH, S_WIN, S_LYX, S_SRC, S_SRP};
    // Runs parallel to constants and is not numeric: index 1 pairs 1112 with S_AQV. A larger
    // FORMAT_COUNT needs a new entry in both arrays.
    const short order[] = {1101, 1112, 1102, 1113, 1103, 1104, 1105, 1115, 1106,
                           1107, 1108, 1109, 1110, 1111, 1114, 1116, 1117};
    std::set<std::string> distinct;
    for (int i = 0; i < FORMAT_COUNT; i++) {
        EXPECT_EQ(profile_order[i], order[i]) << i;
        EXPECT_STREQ(find_format(order[i])->profile, constants[i]) << order[i];
        distinct.insert(constants[i]);
    }
    // A profile name used twice would leave the set smaller than FORMAT_COUNT.
    EXPECT_EQ(distinct.size(), static_cast<std::size_t>(FORMAT_COUNT));
}

TEST(Catalogue, UnknownIdentifiers)
{
    // 1100 and 1118 lie just outside the ids 1101 to 1117.
    for (int id : {0, -1, 1100, 1118, 32767}) {
        EXPECT_EQ(find_format(id), nullptr) << id;
        reset_working_state(static_cast<short>(id));
        // The old text proves that get_cli_option really writes its "--asc" fallback for an
        // unknown destformat.
        char option[16] = "stale";
        get_cli_option(option);
        EXPECT_STREQ(option, "--asc") << id;
    }
}

} // namespace
