/*
 * Checks how a format's tool record is found by its identifier, copied out of and into the global
 * config, and how the word TRUE is recognised. A table pairs the identifiers 1101 to 1117 with the
 * config member each must reach; a record is stored through one of them and then read back through
 * all of them. The tests that touch config call reset_working_state first, because config is one
 * global shared by the whole test process. Where a call must change nothing, the whole struct is
 * compared with a snapshot taken before it.
 */
#include "config/config.h"

#include "core/text.h"
#include "unit/core/working_state.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>

namespace {

struct RecordRow {
    short id;
    FORMCONFIG *record;
};

// The pointers are addresses inside the global config, so they stay valid across resets, which
// change only the contents.
const RecordRow record_rows[] = {
    {1101, &config.asc}, {1102, &config.htm}, {1103, &config.tex}, {1104, &config.lds},
    {1105, &config.man}, {1106, &config.pch}, {1107, &config.rtf}, {1108, &config.stg},
    {1109, &config.inf}, {1110, &config.tvh}, {1111, &config.win}, {1112, &config.aqv},
    {1113, &config.hph}, {1114, &config.lyx}, {1115, &config.nro}, {1116, &config.src},
    {1117, &config.srp},
};

class FormRecord : public ::testing::TestWithParam<RecordRow> {};

// Each identifier reaches its own record and no other: a record written through one
// identifier is read back only through the same one.
TEST_P(FormRecord, CopiesTheFormatsOwnRecord)
{
    const RecordRow &r = GetParam();
    reset_working_state();
    FORMCONFIG mine = {};
    // The text carries the identifier, "app1101" for the first row, so a record from another row
    // cannot pass for this one.
    text_copy(mine.app_dest, ("app" + std::to_string(r.id)).c_str());
    mine.formconfig_changed = 1;
    set_form_config(r.id, &mine);
    EXPECT_STREQ(r.record->app_dest, mine.app_dest);
    EXPECT_EQ(r.record->formconfig_changed, 1);
    EXPECT_EQ(form_record(r.id), r.record);

    for (const RecordRow &other : record_rows) {
        FORMCONFIG out;
        // The pattern makes sure that an untouched buffer fails the checks below instead of
        // passing on leftover zeros.
        std::memset(&out, 'Q', sizeof out);
        get_form_config(other.id, &out);
        if (other.id == r.id) {
            // The texts end where the save mark's padding begins; compare them and the mark.
            const std::size_t texts = offsetof(FORMCONFIG, lower_final) + sizeof mine.lower_final;
            EXPECT_EQ(std::memcmp(&out, &mine, texts), 0);
            EXPECT_EQ(out.formconfig_changed, mine.formconfig_changed);
        } else {
            EXPECT_STREQ(out.app_dest, "") << other.id;
            EXPECT_EQ(out.formconfig_changed, 0) << other.id;
        }
    }
    // Storing a format's record sets only that record's own mark; the mark for the program-wide
    // fields stays clear.
    EXPECT_EQ(config.config_changed, 0);
}

INSTANTIATE_TEST_SUITE_P(Formats, FormRecord, ::testing::ValuesIn(record_rows),
                         [](const auto &info) { return format_case_name(info.param.id); });

TEST(FormConfig, UnknownIdentifiersTouchNothing)
{
    reset_working_state();
    text_copy(config.htm.app_dest, "browser");
    CONFIG before;
    // memcpy takes the padding bytes along, which a struct assignment need not do, and the memcmp
    // below looks at them too.
    std::memcpy(&before, &config, sizeof config);

    // 1100 and 1118 are the direct neighbours of the known range 1101 to 1117.
    for (int id : {0, -1, 1100, 1118, 1000, 32767}) {
        FORMCONFIG cfg;
        std::memset(&cfg, 'Q', sizeof cfg);
        FORMCONFIG pattern;
        std::memcpy(&pattern, &cfg, sizeof cfg);
        get_form_config(id, &cfg);
        EXPECT_EQ(std::memcmp(&cfg, &pattern, sizeof cfg), 0) << id;
        // cfg still holds the 'Q' pattern, so storing it in any record would show against the
        // snapshot.
        set_form_config(id, &cfg);
        EXPECT_EQ(std::memcmp(&config, &before, sizeof config), 0) << id;
        EXPECT_EQ(form_record(id), nullptr) << id;
    }
}

TEST(FormConfig, RoundTripUnchangedLeavesConfigAsItWas)
{
    reset_working_state();
    text_copy(config.rtf.suf_final, ".hlp");
    config.rtf.formconfig_changed = 1;
    CONFIG before;
    std::memcpy(&before, &config, sizeof config);
    FORMCONFIG fc;
    get_form_config(FORMAT_RTF, &fc);
    set_form_config(FORMAT_RTF, &fc);
    EXPECT_EQ(std::memcmp(&config, &before, sizeof config), 0);

    // Copying a record onto itself is harmless.
    get_form_config(FORMAT_RTF, form_record(FORMAT_RTF));
    // form_record hands out the address inside config, so source and destination are the same
    // memory here.
    set_form_config(FORMAT_RTF, form_record(FORMAT_RTF));
    EXPECT_EQ(std::memcmp(&config, &before, sizeof config), 0);
}

struct TruthCase {
    const char *name;
    const char *text;
    short expect;
};

// The umlaut literal is split in two because a hex escape takes in every hex digit that follows
// it, and E is one.
const TruthCase truth_cases[] = {
    {"upper", "TRUE", 1}, {"lower", "true", 1}, {"capital", "True", 1}, {"mixed", "tRuE", 1},
    {"empty", "", 0}, {"false", "FALSE", 0}, {"one", "1", 0}, {"trailing_blank", "TRUE ", 0},
    {"leading_blank", " TRUE", 0}, {"longer", "TRUEx", 0}, {"shorter", "TRU", 0},
    {"yes", "yes", 0}, {"umlaut", "T\xc3\x9c" "E", 0},
};

class IsTrue : public ::testing::TestWithParam<TruthCase> {};

TEST_P(IsTrue, OnlyTheWordTrueInAnyCase)
{
    EXPECT_EQ(is_true(GetParam().text), GetParam().expect) << '"' << GetParam().text << '"';
}

INSTANTIATE_TEST_SUITE_P(Cases, IsTrue, ::testing::ValuesIn(truth_cases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(IsTrue, SharedWords)
{
    EXPECT_STREQ(S_TRUE, "TRUE");
    EXPECT_STREQ(S_FALSE, "FALSE");
}

} // namespace
