// The [Shell], [KAV], [Editor] and format sections of kavsh.ini: what start-up reads into the
// working state and the tool record, and what shutdown writes back, on a private config folder.
#include "config/config.h"
#include "config/settings.h"
#include "core/formats.h"
#include "core/state.h"
#include "platform/profile/profile_disk.h"
#include "platform/profile/profile_store.h"
#include "unit/platform/profile/profile_testing.h"

#include <cstring>
#include <string>

using profile_testing::Recorder;
using profile_testing::slurp;
using profile_testing::spit;
using profile_testing::TempDir;

namespace {

// The working state as the dialog's reset leaves it, and the record as the program loads it.
void reset_all()
{
    config = CONFIG{};
    // The texts are read as C strings, so ending each at its first byte is enough to empty it.
    for (char *t : {fsource, fdest, fparam, fresult, flog, fhyp, ftree, symbol, symbol2, symbol3})
        t[0] = '\0';
    for (short *f : {&use_log, &use_hyp, &use_tree, &mode_test, &mode_verb, &mode_folder,
                     &use_symbol1, &use_symbol2, &use_symbol3})
        *f = 0;
    destformat = FORMAT_ASC;
    // 1 stands for English and 0 for German, as language_cases shows.
    guilang = 1;
    settings_save_failed = 0;
}

// GoogleTest builds a new fixture object for each test, so each one gets its own folder and starts
// without a kavsh.ini. The working state is global and outlives the fixture, which is why SetUp
// resets it.
class Settings : public ::testing::Test {
protected:
    void SetUp() override
    {
        // This has to come before the first read or write, since the variable decides which folder
        // the profile is looked for in.
        setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
        reset_all();
    }
    std::string ini() const { return dir.file("kavsh.ini"); }
    // Start-up: the tool sections, the reset, then [Shell].
    void start()
    {
        read_ini();
        // reset_all clears config and guilang as well, so both are kept aside and put back.
        // Without that the tool record which read_ini has just filled would be gone before a test
        // could look at it.
        short lang = guilang;
        CONFIG kept = config;
        reset_all();
        config = kept;
        guilang = lang;
        read_settings();
    }
    TempDir dir;
};

// The exact text that write_settings produces from the reset state, with its keys in the order
// they are written. Two tests compare the file with it byte for byte, so a new or moved key has to
// be entered here too.
const char fresh_shell[] = "[Shell]\nSource=\nDest=\nLanguage=English\nFormat=ASCII\n"
                           "Logfile=FALSE\nHypfile=FALSE\nTreefile=FALSE\nTestmode=FALSE\n"
                           "Folder=FALSE\nVerbose=FALSE\nOptionD=FALSE\nOptionD2=FALSE\n"
                           "OptionD3=FALSE\nSymbol=\nSymbol2=\nSymbol3=\n";

TEST_F(Settings, FreshStartWritesTheShellSectionOnly)
{
    start();
    EXPECT_EQ(destformat, FORMAT_ASC);
    EXPECT_EQ(guilang, 1);
    EXPECT_STREQ(fsource, "");
    write_settings();
    // Adds nothing here: the record holds defaults such as ".htm" by now, but no section is marked
    // as changed.
    write_ini();
    EXPECT_EQ(slurp(ini()), fresh_shell);
    EXPECT_EQ(settings_save_failed, 0);
}

TEST_F(Settings, EveryPersistedValueSurvivesARestart)
{
    start();
    std::strcpy(fsource, "/home/u/doc s/a.k");
    std::strcpy(fdest, "/out/a.htm");
    // Outer blanks, quotes that belong to the text and letters outside ASCII are what a plain
    // key=value line could lose, so the three symbols cover one of these each.
    std::strcpy(symbol, " lead and trail ");
    std::strcpy(symbol2, "\"quoted\"");
    std::strcpy(symbol3, "Größe");
    destformat = FORMAT_SRP;
    guilang = 0;
    for (short *f : {&use_log, &use_tree, &mode_verb, &use_symbol2})
        *f = 1;
    write_settings();

    // Wiping the state first makes sure that the values checked below come from the file and not
    // from memory.
    reset_all();
    start();
    EXPECT_STREQ(fsource, "/home/u/doc s/a.k");
    EXPECT_STREQ(fdest, "/out/a.htm");
    EXPECT_STREQ(symbol, " lead and trail ");
    EXPECT_STREQ(symbol2, "\"quoted\"");
    EXPECT_STREQ(symbol3, "Größe");
    EXPECT_EQ(destformat, FORMAT_SRP);
    EXPECT_EQ(guilang, 0);
    // Four flags were switched on and five left off, so the two sums must be 4 and 0.
    EXPECT_EQ(use_log + use_tree + mode_verb + use_symbol2, 4);
    EXPECT_EQ(use_hyp + mode_test + mode_folder + use_symbol1 + use_symbol3, 0);
}

// Shared by the format and the language cases. A null value means that no profile is written at
// all; only the language test handles that, so rows for the format test need a string, even if an
// empty one.
struct ValueCase {
    const char *name;
    const char *value; // the value in the file
    short start;       // the state before read_settings
    short expect;      // the state after
};

// GoogleTest finds this by argument-dependent lookup and uses it when it reports a parameter;
// without it the struct would be shown as raw bytes.
void PrintTo(const ValueCase &c, std::ostream *os) { *os << c.name; }

// The parameter comes in through WithParamInterface because Settings already derives from
// testing::Test, and TestWithParam would bring in that base a second time.
class ShellFormat : public Settings, public ::testing::WithParamInterface<ValueCase> {};

// The profile has its own spelling of the format names, apart from the button labels, and it is
// matched letter for letter: "Helptag" selects FORMAT_HPH, while the label "HelpTag" ends at
// FORMAT_ASC.
const ValueCase format_cases[] = {
    {"Helptag", "Helptag", FORMAT_ASC, FORMAT_HPH},
    {"NROFF", "NROFF", FORMAT_ASC, FORMAT_NRO},
    {"C", "C", FORMAT_ASC, FORMAT_SRC},
    {"Pascal", "Pascal", FORMAT_ASC, FORMAT_SRP},
    {"QuickView", "QuickView", FORMAT_ASC, FORMAT_AQV},
    {"button label HelpTag", "HelpTag", FORMAT_ASC, FORMAT_ASC},
    {"button label Nroff", "Nroff", FORMAT_ASC, FORMAT_ASC},
    {"button label C_Source", "C-Source", FORMAT_ASC, FORMAT_ASC},
    {"button label Pascal_Src", "Pascal-Src", FORMAT_ASC, FORMAT_ASC},
    {"other letter case", "html", FORMAT_ASC, FORMAT_ASC},
    {"nothing", "", FORMAT_ASC, FORMAT_ASC},
};

TEST_P(ShellFormat, ExactProfileNamesOnly)
{
    spit(ini(), std::string("[Shell]\nFormat=") + GetParam().value + "\n");
    destformat = GetParam().start;
    read_settings();
    EXPECT_EQ(destformat, GetParam().expect);
}

INSTANTIATE_TEST_SUITE_P(Values, ShellFormat, ::testing::ValuesIn(format_cases),
                         profile_testing::CaseName());

class ShellLanguage : public Settings, public ::testing::WithParamInterface<ValueCase> {};

// Rejected words start from both languages, so keeping the old value can be told from falling back
// to a fixed one: "english" leaves 0 at 0 and "deutsch" leaves 1 at 1.
const ValueCase language_cases[] = {
    {"English sets English", "English", 0, 1},
    {"English keeps English", "English", 1, 1},
    {"Deutsch sets German", "Deutsch", 1, 0},
    {"lower case deutsch changes nothing", "deutsch", 1, 1},
    {"lower case english changes nothing", "english", 0, 0},
    {"missing changes nothing", nullptr, 0, 0},
};

TEST_P(ShellLanguage, ExactWordsOnly)
{
    // Without a value there is no file, so read_settings meets a missing profile.
    if (GetParam().value)
        spit(ini(), std::string("[Shell]\nLanguage=") + GetParam().value + "\n");
    guilang = GetParam().start;
    read_settings();
    EXPECT_EQ(guilang, GetParam().expect);
}

INSTANTIATE_TEST_SUITE_P(Values, ShellLanguage, ::testing::ValuesIn(language_cases),
                         profile_testing::CaseName());

TEST_F(Settings, EachFlagComesFromItsKeyAndOnlyFromTrue)
{
    struct {
        const char *key;
        short *flag;
    } flags[] = {{"Logfile", &use_log},     {"Hypfile", &use_hyp},       {"Treefile", &use_tree},
                 {"Testmode", &mode_test},  {"Verbose", &mode_verb},     {"Folder", &mode_folder},
                 {"OptionD", &use_symbol1}, {"OptionD2", &use_symbol2},  {"OptionD3", &use_symbol3}};
    // Blanks around the word do no harm, but a second word after it does: " TRUE " gives 1 and
    // "TRUE x" gives 0.
    struct {
        const char *value;
        short expect;
    } values[] = {{"TRUE", 1}, {"true", 1}, {"tRuE", 1},     {" TRUE ", 1}, {"FALSE", 0},
                  {"1", 0},    {"", 0},     {"TRUE x", 0}, {"yes", 0}};
    // Nine keys times nine values make 81 rounds, each with a profile that holds a single key.
    for (auto &f : flags) {
        for (auto &v : values) {
            // Needed in each round, or a flag set by the round before would still count in the
            // sum.
            reset_all();
            spit(ini(), std::string("[Shell]\n") + f.key + "=" + v.value + "\n");
            read_settings();
            short sum = 0;
            for (auto &g : flags)
                sum = static_cast<short>(sum + *g.flag);
            EXPECT_EQ(*f.flag, v.expect) << f.key << "=" << v.value;
            // The sum over all nine flags equals the one expected flag only if no other was
            // touched; a key that set two flags would give 2.
            EXPECT_EQ(sum, v.expect) << f.key << " set another flag";
        }
    }
}

// A field holds NAME_SIZE - 1 bytes, what a file name may hold on this system.
constexpr std::size_t FIELD = NAME_SIZE - 1;

TEST_F(Settings, LongValuesAreCutToTheFieldAndNeverSplitACharacter)
{
    std::string long_name(FIELD + 900, 'a');
    // In UTF-8 "ö" takes two bytes, so this value is FIELD + 1 bytes long. A plain cut at FIELD
    // would keep the first half of the letter; the read drops the letter whole and leaves FIELD -
    // 1 bytes.
    std::string split = std::string(FIELD - 1, 'b') + "ö"; // the cut falls inside "ö"
    spit(ini(), "[Shell]\nSource=" + long_name + "\nDest=" + split + "\n");
    read_settings();
    EXPECT_EQ(std::string(fsource), long_name.substr(0, FIELD));
    EXPECT_EQ(std::string(fdest), std::string(FIELD - 1, 'b'));
}

// Values around the field's size: one that fills the field exactly is read whole, a byte more
// is cut where a character ends.
TEST_F(Settings, ValuesThatFillTheFieldAreReadWhole)
{
    // The lengths run from FIELD - 1 to FIELD + 1. The second row ends in a two-byte letter that
    // just fits, the last in one that is a single byte too long and therefore goes completely.
    struct Case {
        std::string value, read;
    } cases[] = {
        {std::string(FIELD - 1, 'a'), std::string(FIELD - 1, 'a')},
        {std::string(FIELD - 2, 'b') + "ö", std::string(FIELD - 2, 'b') + "ö"}, // fills it
        {std::string(FIELD, 'c'), std::string(FIELD, 'c')},
        {std::string(FIELD + 1, 'd'), std::string(FIELD, 'd')},
        {std::string(FIELD - 1, 'e') + "ö", std::string(FIELD - 1, 'e')},
    };
    for (const Case &c : cases) {
        // The last 15 bytes of each value double as a suffix, the most a suffix field holds. In
        // the rows with "ö" that is 13 letters and the two bytes of "ö", so the suffix is never
        // cut inside a character.
        spit(ini(), "[Shell]\nSymbol=" + c.value + "\n[HTML]\nFinalSuf=" +
                        c.value.substr(c.value.size() - 15) + "\n");
        // Both reads are needed: symbol belongs to [Shell], the suffix to a tool section.
        read_settings();
        read_ini();
        EXPECT_EQ(std::string(symbol), c.read) << c.value.size() << " bytes";
        EXPECT_EQ(std::string(config.htm.suf_final), c.value.substr(c.value.size() - 15))
            << "a suffix of exactly 15 bytes";
    }
}

TEST_F(Settings, FreshToolRecordHoldsTheElevenDefaults)
{
    read_ini();
    EXPECT_STREQ(config.htm.suf_final, ".htm");
    EXPECT_STREQ(config.tex.suf_param, ".idx");
    EXPECT_STREQ(config.tex.suf_final, ".dvi");
    EXPECT_STREQ(config.inf.suf_param, ".inf");
    EXPECT_STREQ(config.win.suf_param, ".hpj");
    EXPECT_STREQ(config.win.suf_final, ".hlp");
    EXPECT_STREQ(config.win.app_final, "winhelp.exe");
    EXPECT_STREQ(config.tvh.suf_final, ".hlp");
    EXPECT_STREQ(config.pch.suf_param, ".cmd");
    EXPECT_STREQ(config.aqv.suf_param, ".hpj");
    EXPECT_STREQ(config.aqv.suf_final, ".hlp");
    // Everything else is empty: clear the defaults and compare with a fresh record.
    CONFIG c = config;
    // The fields are cleared over their full size, not just at the first byte, because the memcmp
    // below compares every byte. This happens on a copy, so config still holds the defaults when
    // write_ini is called.
    for (char *t : {c.htm.suf_final, c.tex.suf_param, c.tex.suf_final, c.inf.suf_param,
                    c.win.suf_param, c.win.suf_final, c.tvh.suf_final, c.pch.suf_param,
                    c.aqv.suf_param, c.aqv.suf_final})
        std::memset(t, 0, SWITCH_SIZE);
    std::memset(c.win.app_final, 0, PROGRAM_SIZE);
    CONFIG empty{};
    EXPECT_EQ(std::memcmp(&c, &empty, sizeof c), 0);
    write_ini();
    EXPECT_FALSE(profile_testing::exists(ini())) << "nothing chosen, nothing written";
}

TEST_F(Settings, ToolSectionsReadEveryKeyIntoItsField)
{
    // Each key of [HTML] that has a value gets one of its own, so a key that landed in the wrong
    // field would show up as a mismatch.
    spit(ini(), "[KAV]\nApp=/bin/kav\nOpt=-q\n[Editor]\nApp=/bin/ed\n"
                "[HTML]\nFinalSuf=\nDestApp=da\nDestOpt=do\nDestEdit=de\nDestUnix=du\n"
                "DestLower=dl\nParamApp=pa\nParamOpt=po\nParamSuf=ps\nParamEdit=pe\n"
                "ParamUnix=pu\nParamLower=pl\nFinalApp=fa\nFinalOpt=fo\nFinalEdit=fe\n"
                "FinalUnix=fu\nFinalLower=fl\n"
                "[LaTeX]\nFinalSuf=.pdf\nParamSuf=0123456789abcdefXYZ\n");
    read_ini();
    EXPECT_STREQ(config.kav, "/bin/kav");
    EXPECT_STREQ(config.opt, "-q");
    EXPECT_STREQ(config.edi, "/bin/ed");
    const FORMCONFIG &h = config.htm;
    // got and want run in step, entry by entry. suf_final is missing from both because its empty
    // value in the file is replaced by a default, which is checked separately.
    const char *got[] = {h.app_dest,  h.opt_dest,   h.edi_dest,  h.unix_dest,  h.lower_dest,
                         h.app_param, h.opt_param,  h.suf_param, h.edi_param,  h.unix_param,
                         h.lower_param, h.app_final, h.opt_final, h.edi_final, h.unix_final,
                         h.lower_final};
    const char *want[] = {"da", "do", "de", "du", "dl", "pa", "po", "ps",
                          "pe", "pu", "pl", "fa", "fo", "fe", "fu", "fl"};
    for (int i = 0; i < 16; i++)
        EXPECT_STREQ(got[i], want[i]) << i;
    EXPECT_STREQ(h.suf_final, ".htm") << "an empty FinalSuf does not switch the final file off";
    EXPECT_STREQ(config.tex.suf_final, ".pdf") << "a given suffix wins over the default";
    // The file gives 19 characters, and the field keeps the first 15, up to "e".
    EXPECT_STREQ(config.tex.suf_param, "0123456789abcde") << "suffixes are cut to 15";
    EXPECT_EQ(h.formconfig_changed + config.config_changed, 0) << "reading marks nothing";
}

TEST_F(Settings, ChoosingOneProgramWritesOnlyThatFormatsSection)
{
    // The profile holds a comment, a blank line and sections before and after the changed one, to
    // show that a save edits the file in place instead of writing it anew.
    const std::string before = "; mine\n[HTML]\nDestApp=/bin/h\n\n[WinHelp]\nDestOpt=-x\n"
                               "FinalApp=/bin/viewer\n[Pascal]\nDestApp=/bin/p\n";
    spit(ini(), before);
    read_ini();
    std::strcpy(config.win.app_dest, "/bin/new");
    config.win.formconfig_changed = 1;
    write_ini();
    // Keys already in the section keep their place, and the new ones follow at its end. ParamSuf
    // and FinalSuf appear although nobody chose them, since marking a section saves its defaults
    // along with the choice. FinalApp stays "/bin/viewer" because the read had put that in place
    // of "winhelp.exe".
    EXPECT_EQ(slurp(ini()), "; mine\n[HTML]\nDestApp=/bin/h\n\n[WinHelp]\nDestOpt=-x\n"
                            "FinalApp=/bin/viewer\nDestApp=/bin/new\nParamSuf=.hpj\n"
                            "FinalSuf=.hlp\n[Pascal]\nDestApp=/bin/p\n");
    // A successful save clears the mark, so a later write_ini has no reason to write this section
    // again.
    EXPECT_EQ(config.win.formconfig_changed, 0);
    EXPECT_EQ(settings_save_failed, 0);
}

TEST_F(Settings, AnEmptyFieldLeavesTheStoredKeyAlone)
{
    spit(ini(), "[ASCII]\nDestOpt=old\n");
    read_ini();
    // The read had put "old" here. Emptying the field does not empty the key: empty fields are
    // skipped when a format section is saved, so DestOpt keeps its text in the file.
    config.asc.opt_dest[0] = '\0';
    std::strcpy(config.asc.edi_dest, "/bin/vi");
    config.asc.formconfig_changed = 1;
    write_ini();
    EXPECT_EQ(slurp(ini()), "[ASCII]\nDestOpt=old\nDestEdit=/bin/vi\n");
}

TEST_F(Settings, PickedConverterWritesKavAndEditorWhole)
{
    read_ini();
    std::strcpy(config.kav, "/opt/kav386");
    // This mark covers [KAV] and [Editor] together. Unlike a format section, these two are written
    // with their empty keys as well, hence "Opt=" and the empty editor entry.
    config.config_changed = 1;
    write_ini();
    EXPECT_EQ(slurp(ini()), "[KAV]\nApp=/opt/kav386\nOpt=\n[Editor]\nApp=\n");
}

TEST_F(Settings, AFailedWriteIsNoticedAndTheFileKept)
{
    spit(ini(), "[Shell]\nSource=old\n");
    // A line break inside a value would turn the rest of it into a line of its own.
    std::strcpy(fsource, "a\nb"); // cannot be written without breaking the file
    write_settings();
    EXPECT_EQ(settings_save_failed, 1);
    EXPECT_NE(slurp(ini()).find("Source=old\n"), std::string::npos);

    // A profile that cannot be replaced at all: every write fails, the marks stay set.
    settings_save_failed = 0;
    std::filesystem::remove(ini());
    // A folder under the profile's name cannot be replaced by a file. The old file has to go
    // first, since it occupies the name.
    std::filesystem::create_directory(ini());
    config.htm.formconfig_changed = 1;
    std::strcpy(config.htm.app_dest, "/bin/h");
    write_ini();
    EXPECT_EQ(settings_save_failed, 1);
    // The mark is cleared only by a save that worked, so the change still counts as unsaved.
    EXPECT_EQ(config.htm.formconfig_changed, 1) << "the record was not saved";
}

TEST_F(Settings, GarbageProfileIsReadAsFarAsItGoesAndNeverReplaced)
{
    std::string bytes;
    // 7919 is odd, so the low byte of the product takes all 256 values in every run of 256 steps.
    // The start of the profile therefore holds zero bytes and line breaks in the midst of noise.
    for (int i = 0; i < 3000; i++)
        bytes += static_cast<char>((i * 7919) & 0xFF);
    bytes += "\n[Shell]\nFormat=HTML\nLanguage=Deutsch\nLogfile=TRUE\n";
    // The length is given because the text begins with zero bytes, at which a plain C string would
    // end. It counts 4 bytes for the first line, 7 for "[HTML]" and 15 for the DestApp line, each
    // with its line break, 26 in all.
    bytes += std::string("\0\0\xff\n[HTML]\nDestApp=/bin/h\n", 26);
    spit(ini(), bytes);
    start();
    EXPECT_EQ(destformat, FORMAT_HTM);
    EXPECT_EQ(guilang, 0);
    EXPECT_EQ(use_log, 1);
    EXPECT_STREQ(config.htm.app_dest, "/bin/h");
    // Without a mark write_ini would have nothing to save for this section, and the test could not
    // show that the save is refused.
    config.htm.formconfig_changed = 1;
    write_settings();
    write_ini();
    EXPECT_EQ(settings_save_failed, 1);
    // Reading picks out the sections it can understand, but writing is refused as a whole: not one
    // byte of the file may differ.
    EXPECT_EQ(slurp(ini()), bytes);
}

TEST_F(Settings, ProfileThatIsAFolderGivesTheDefaults)
{
    // Reading must treat this like a missing profile, while writing must fail and leave the folder
    // where it is.
    std::filesystem::create_directory(ini());
    start();
    EXPECT_EQ(destformat, FORMAT_ASC);
    EXPECT_EQ(guilang, 1);
    EXPECT_STREQ(config.win.app_final, "winhelp.exe");
    write_settings();
    EXPECT_EQ(settings_save_failed, 1);
    EXPECT_TRUE(std::filesystem::is_directory(ini()));
}

// A value longer than its field is read cut, but never written back cut: the save leaves it as
// it stands on disk while the field holds what the read left there, and writes the whole new
// text once the field is changed.
TEST_F(Settings, ValuesLongerThanTheirFieldAreNeverWrittenBackCut)
{
    const std::string opt(245, 'o'), kav_opt(200, 'k'), sym(200, 's'), suf(30, 'x');
    spit(ini(), "[Shell]\nSymbol=" + sym + "\n[KAV]\nOpt=" + kav_opt + "\n[HTML]\nDestOpt=" + opt +
                    "\nFinalSuf=" + suf + "\n");
    start();
    // These two make sure that the cut has really taken place, 245 bytes down to 127 and 30 down
    // to 15. Otherwise the checks after the save would prove nothing.
    ASSERT_EQ(std::strlen(config.htm.opt_dest), 127u);
    ASSERT_EQ(std::strlen(config.htm.suf_final), 15u);
    std::strcpy(config.htm.app_dest, "/bin/h"); // a first-use choice marks the section
    config.htm.formconfig_changed = 1;
    std::strcpy(config.kav, "/bin/kav");
    config.config_changed = 1;
    write_settings();
    write_ini();
    EXPECT_EQ(settings_save_failed, 0);
    std::string after = slurp(ini());
    // The closing line break in the search is what proves the length: a value that was cut or
    // extended would not be followed by it at that point.
    for (const std::string &whole : {"Symbol=" + sym, "Opt=" + kav_opt, "DestOpt=" + opt,
                                     "FinalSuf=" + suf})
        EXPECT_NE(after.find(whole + "\n"), std::string::npos) << whole.substr(0, 10) << "\n"
                                                               << after;
    EXPECT_NE(after.find("DestApp=/bin/h\n"), std::string::npos);

    // Changed by the user: the new text, whole.
    std::strcpy(config.htm.opt_dest, "-new");
    std::strcpy(symbol, "S2");
    // The first write_ini succeeded and cleared the mark, so it must be set again. Symbol needs no
    // mark, because write_settings saves [Shell] without one.
    config.htm.formconfig_changed = 1;
    write_settings();
    write_ini();
    after = slurp(ini());
    EXPECT_NE(after.find("DestOpt=-new\n"), std::string::npos) << after;
    EXPECT_NE(after.find("Symbol=S2\n"), std::string::npos) << after;
}

// In the program's run the profile reaches the disk at the end of write_ini, as one replace.
class SettingsSession : public Settings {
protected:
    // The base goes first, since it sets the folder the profile lives in. The cache is emptied
    // before the session begins so that nothing an earlier test read or wrote shows up in this
    // one.
    void SetUp() override
    {
        Settings::SetUp();
        profile::clear_cache();
        profile::begin_session();
    }
    void TearDown() override
    {
        // The session is global state: left open, it would hold back the writes of later tests
        // that expect their file right after the call.
        profile::end_session();
        profile::clear_cache();
    }
};

TEST_F(SettingsSession, AFirstStartWritesTheNewProfileOnce)
{
    // Set up before start so that it counts the renames of the whole run, reading included.
    Recorder rec;
    start();
    std::strcpy(config.win.app_dest, "/bin/w");
    config.win.formconfig_changed = 1;
    write_settings();
    EXPECT_FALSE(profile_testing::exists(ini())) << "the writes wait for the flush";
    write_ini();
    // One rename for both sections: [Shell] from write_settings and [WinHelp] from write_ini reach
    // the disk together.
    EXPECT_EQ(rec.renames(), 1);
    EXPECT_EQ(settings_save_failed, 0);
    EXPECT_EQ(slurp(ini()), std::string(fresh_shell) +
                                "[WinHelp]\nDestApp=/bin/w\nParamSuf=.hpj\nFinalApp=winhelp.exe\n"
                                "FinalSuf=.hlp\n");
}

TEST_F(SettingsSession, AFailedFlushSetsTheSaveMarkAndKeepsTheSectionMarked)
{
    spit(ini(), "[Shell]\nSource=old\n");
    start();
    std::strcpy(fsource, "new");
    std::strcpy(config.htm.app_dest, "/bin/h");
    config.htm.formconfig_changed = 1;
    // A folder where the write lock belongs: the flush cannot be made.
    const std::string lock = profile::write_lock_path(ini());
    // The later checks rest on the flush failing, so the test stops here if the folder cannot be
    // made.
    ASSERT_EQ(mkdir(lock.c_str(), 0700), 0);
    write_settings();
    // Inside a session write_settings changes only the copy in memory, so a disk that cannot be
    // written first shows when write_ini flushes.
    EXPECT_EQ(settings_save_failed, 0) << "taken in memory";
    write_ini();
    EXPECT_EQ(settings_save_failed, 1);
    // Putting the section into the copy in memory is not enough to clear its mark; only a flush
    // that succeeds does that.
    EXPECT_EQ(config.htm.formconfig_changed, 1);
    EXPECT_EQ(slurp(ini()), "[Shell]\nSource=old\n");
    rmdir(lock.c_str());
}

} // namespace
