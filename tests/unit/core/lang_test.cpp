// The string table as a whole: every two-language text has both forms, the English form is a
// translation, and both take the same arguments; load_text answers the form guilang chooses.
#include "core/lang.h"
#include "core/state.h"
#include "platform/winsys/resources.h"
#include "resource.h"
#include "string_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// The texts that are the same in both languages, and the launch codes without a reason.
const std::set<unsigned> same_in_both = {
    IDS_FORMAT_FRAME, IDS_INFO, IDS_RUNS_STATUS, IDS_SHOWN_EDITOR, IDS_QUEUE_START,
    IDS_QUEUE_FORMAT,
    IDS_WINEXEC_REASON + 1, IDS_WINEXEC_REASON + 4, IDS_WINEXEC_REASON + 7,
    IDS_WINEXEC_REASON + 8, IDS_WINEXEC_REASON + 9,
};

std::vector<unsigned> two_language_ids()
{
    std::vector<unsigned> ids;
    for (unsigned id = IDS_PROGRAM_FIRST; id <= IDS_PROGRAM_LAST; ++id)
        ids.push_back(id);
    for (unsigned id = IDS_PLATFORM_FIRST; id <= IDS_PLATFORM_LAST; ++id)
        ids.push_back(id);
    return ids;
}

// The conversions of a printf or QString::arg frame, in order: "%u%s", "%1%2".
std::string conversions(const char *text)
{
    std::string out;
    for (const char *p = text; *p; ++p) {
        if (*p != '%')
            continue;
        ++p;
        while (*p == 'l')
            ++p;
        if (!*p)
            break;
        out += '%';
        out += *p;
    }
    return out;
}

bool has_german_letter(const char *text)
{
    for (const char *letter : {"ä", "ö", "ü", "ß", "Ä", "Ö", "Ü"})
        if (std::strstr(text, letter))
            return true;
    return false;
}

TEST(StringTable, EveryTextHasBothFormsTranslatedWithTheSameArguments)
{
    for (unsigned id : two_language_ids()) {
        const char *german = string_in_language(id, true);
        const char *english = string_in_language(id, false);
        ASSERT_NE(german, nullptr) << "no German form of " << id;
        ASSERT_NE(english, nullptr) << "no English form of " << id;
        if (same_in_both.count(id))
            EXPECT_STREQ(german, english) << id;
        else
            EXPECT_STRNE(german, english) << "English form of " << id << " untranslated";
        EXPECT_FALSE(has_german_letter(english)) << "English form of " << id << ": " << english;
        EXPECT_EQ(conversions(german), conversions(english)) << id;
    }
}

// Every text with a keyboard mnemonic ('&' before its letter) is a control of the queue window:
// in each language no two of them may share a letter, or Alt with it only moves the focus
// between them instead of pressing one.
TEST(StringTable, TheMnemonicsOfOneWindowAreDistinctInEachLanguage)
{
    for (const bool german : {true, false}) {
        std::set<std::string> letters;
        for (unsigned id : two_language_ids()) {
            const char *text = string_in_language(id, german);
            const char *amp = text ? std::strchr(text, '&') : nullptr;
            if (!amp || !amp[1] || amp[1] == '&')
                continue;
            // The letter after '&', one UTF-8 character, in lower case when it is ASCII.
            std::size_t len = 1;
            while (amp[1 + len] && (static_cast<unsigned char>(amp[1 + len]) & 0xC0) == 0x80)
                ++len;
            std::string letter(amp + 1, len);
            if (len == 1 && letter[0] >= 'A' && letter[0] <= 'Z')
                letter[0] = static_cast<char>(letter[0] - 'A' + 'a');
            EXPECT_TRUE(letters.insert(letter).second)
                << (german ? "German" : "English") << " mnemonic '" << letter << "' twice: " << text;
        }
    }
}

TEST(StringTable, HoldsNoEntryOutsideTheTwoLanguageRanges)
{
    const std::vector<unsigned> ids = two_language_ids();
    const std::set<unsigned> known(ids.begin(), ids.end());
    std::set<unsigned> seen;
    for (std::size_t i = 0; i < kStringResourceCount; ++i) {
        const unsigned id = kStringResources[i].id;
        EXPECT_TRUE(seen.insert(id).second) << "string " << id << " twice";
        if (id == IDS_APPNAME)
            continue;
        const unsigned text = id >= IDS_ENGLISH ? id - IDS_ENGLISH : id;
        EXPECT_TRUE(known.count(text)) << "string " << id << " outside the named ranges";
    }
}

struct LoadCase {
    const char *name;
    short lang;
    unsigned id;
    const char *expect;
};

const LoadCase load_cases[] = {
    {"german_warning", 0, IDS_NO_SOURCE, "Keine Quelldatei angegeben!"},
    {"english_warning", 1, IDS_NO_SOURCE, "Source file is missing!"},
    {"any_other_value_is_english", 7, IDS_EXIT, "Exit"},
    {"english_launch_reason", 1, IDS_WINEXEC_REASON + 2, "File not found."},
    {"german_launch_reason", 0, IDS_WINEXEC_REASON + 2, "Datei nicht gefunden."},
    {"code_without_reason", 1, IDS_WINEXEC_REASON + 1, ""},
    {"german_result_row_title", 0, IDS_PICK_RESULT_PROGRAM,
     "Programm für die Ergebnisdatei auswählen"},
    {"not_in_the_table", 0, IDS_PLATFORM_LAST + 1, ""},
};

void PrintTo(const LoadCase &c, std::ostream *os) { *os << c.name; }

class LoadText : public ::testing::TestWithParam<LoadCase> {};

TEST_P(LoadText, AnswersTheFormGuilangChooses)
{
    const LoadCase &c = GetParam();
    const short saved = guilang;
    guilang = c.lang;
    char buf[64] = "junk";
    const int n = load_text(c.id, buf, sizeof buf);
    guilang = saved;
    EXPECT_STREQ(buf, c.expect);
    EXPECT_EQ(n, static_cast<int>(std::strlen(c.expect)));
}

INSTANTIATE_TEST_SUITE_P(Cases, LoadText, ::testing::ValuesIn(load_cases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
