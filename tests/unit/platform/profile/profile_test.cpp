// The lookup and write rules of profile files, case by case, through the two profile calls on
// real files. Every write case compares the whole file afterwards, byte for byte.
#include "platform/win.h"
#include "unit/platform/profile/profile_testing.h"

#include <cstring>
#include <optional>
#include <string>
#include <sys/stat.h>

using namespace std::string_literals;
using profile_testing::slurp;
using profile_testing::spit;
using profile_testing::TempDir;

namespace {

// A row is handed unchanged to GetPrivateProfileString. The test's buffer holds 256 bytes and is
// checked one byte past the terminator, so a new row needs a size of at most 256 and an answer of
// at most 254 bytes.
struct ReadCase {
    const char *name;
    std::optional<std::string> file; // nullopt: no file at all
    const char *section;
    const char *key;
    const char *def;
    // The size the call is told, not the size of the real buffer. With 4 the answer to abcdef is
    // abc, since the terminator takes the fourth byte.
    int size;
    // A std::string because an answer may hold a NUL: the last row expects the three bytes a, NUL,
    // b, which a plain C string would end after the first.
    std::string answer;              // the bytes copied; the count is their number
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ReadCase. Without it a failure would show the raw bytes of the struct.
void PrintTo(const ReadCase &c, std::ostream *os) { *os << c.name; }

// The descriptions become test names in which everything but letters and digits turns into an
// underscore. Two rows that differ only in punctuation or blanks would therefore collide, and
// GoogleTest rejects duplicate names. The two Größe rows show how far case folding goes: GRößE is
// found because just its ASCII letters differ, while GRÖßE is not, as ö and Ö are different bytes.
const ReadCase read_cases[] = {
    {"plain", "[S]\nk=v\n", "S", "k", "d", 128, "v"},
    {"names ignore ASCII case", "[Shell]\nSource=x\n", "sHELL", "SOURCE", "d", 128, "x"},
    {"blanks around names in the file", "  [ \tS  ]  \n\t k \t= v\n", "S", "k", "d", 128, "v"},
    {"blanks around names in the call", "[S]\nk=v\n", " S\t", "\tk ", "d", 128, "v"},
    {"first section wins", "[S]\na=1\n[S]\na=2\nb=3\n", "S", "a", "d", 128, "1"},
    {"later section of the same name is not read", "[S]\na=1\n[s]\nb=3\n", "S", "b", "d", 128, "d"},
    {"first key wins", "[S]\na=1\nA=2\n", "S", "a", "d", 128, "1"},
    {"line without = is no key", "[S]\nk v\n", "S", "k v", "d", 128, "d"},
    {"semicolon starts a key, not a comment", "[S]\n;x=1\n", "S", ";x", "d", 128, "1"},
    {"semicolon key is not x", "[S]\n;x=1\n", "S", "x", "d", 128, "d"},
    {"section name runs to the last ]", "[a]b] tail\nk=1\n", "a]b", "k", "d", 128, "1"},
    {"text after ] is ignored", "[S] ; note\nk=1\n", "S", "k", "d", 128, "1"},
    {"line without ] opens no section", "[S]\n[T\nk=1\n", "S", "k", "d", 128, "1"},
    {"unclosed section line is not a section", "[S]\n[T\nk=1\n", "T", "k", "d", 128, "d"},
    {"keys before the first section belong to none", "k=0\n[S]\n", "", "k", "d", 128, "d"},
    {"value trimmed of blanks and tabs", "[S]\nk= \t v w \t\n", "S", "k", "d", 128, "v w"},
    {"one pair of quotes removed", "[S]\nk= \"  v \" \n", "S", "k", "d", 128, "  v "},
    {"only one pair of quotes removed", "[S]\nk=\"\"v\"\"\n", "S", "k", "d", 128, "\"v\""},
    {"a lone quote stays", "[S]\nk=\"\n", "S", "k", "d", 128, "\""},
    {"a quote at one end stays", "[S]\nk=\"v\n", "S", "k", "d", 128, "\"v"},
    {"value may hold =", "[S]\nk=a=b\n", "S", "k", "d", 128, "a=b"},
    {"empty value is not the default", "[S]\nk=\n", "S", "k", "d", 128, ""},
    {"blank value is not the default", "[S]\nk =  \t\n", "S", "k", "d", 128, ""},
    {"missing file gives the default without trailing blanks", std::nullopt, "S", "k", "d e  ",
     128, "d e"},
    {"missing section", "[S]\nk=v\n", "T", "k", "d", 128, "d"},
    {"missing key", "[S]\nk=v\n", "S", "j", "d", 128, "d"},
    {"null default is empty", "[S]\n", "S", "k", nullptr, 128, ""},
    {"value cut to size less one", "[S]\nk=abcdef\n", "S", "k", "d", 4, "abc"},
    {"size 1 gives the empty text", "[S]\nk=abcdef\n", "S", "k", "d", 1, ""},
    {"default cut too", std::nullopt, "S", "k", "default", 3, "de"},
    {"CRLF reads like LF", "[S]\r\nk=v \r\nj=w\r\n", "S", "k", "d", 128, "v"},
    {"CRLF last key", "[S]\r\nk=v \r\nj=w\r\n", "S", "j", "d", 128, "w"},
    {"last line without a line break counts", "[S]\nk=v", "S", "k", "d", 128, "v"},
    {"UTF-8 passes untouched", "[Größe]\nSchlüssel = Wert ü\n", "GRößE", "schlüssel", "d", 128,
     "Wert ü"},
    {"case folding is ASCII only", "[Größe]\nk=1\n", "GRÖßE", "k", "d", 128, "d"},
    {"byte order mark before the first section", "\xEF\xBB\xBF[S]\nk=1\n", "S", "k", "d", 128,
     "1"},
    {"a NUL byte in a value is copied", "[S]\nk=a\0b\n"s, "S", "k", "d", 128, "a\0b"s},
};

// Carries the parameter and nothing else. Folder, file and buffer are made in the test body, so no
// row sees what another one left.
class ProfileRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ProfileRead, Answers)
{
    const ReadCase &c = GetParam();
    TempDir dir;
    std::string path = dir.file("p.ini");
    // When the row has no file, path still names a place in the fresh folder where nothing exists;
    // that is the missing file case.
    if (c.file)
        spit(path, *c.file);
    char buf[256];
    // The filler makes stray writes visible. A zeroed buffer would hide a missing terminator as
    // well as padding after it.
    std::memset(buf, '#', sizeof buf);
    int n = GetPrivateProfileString(c.section, c.key, c.def, buf, c.size, path.c_str());
    // Stops the row on a wrong count, because n is the length and the index in the checks that
    // follow.
    ASSERT_EQ(n, static_cast<int>(c.answer.size()));
    // Built from the returned count, not up to the first NUL, so that a NUL inside the value is
    // compared too.
    EXPECT_EQ(std::string(buf, static_cast<std::size_t>(n)), c.answer);
    EXPECT_EQ(buf[n], '\0');
    // For size 4 and abcdef the bytes 0 to 2 are abc, byte 3 is the terminator and byte 4 must
    // still be the filler.
    EXPECT_EQ(buf[n + 1], '#') << "wrote past the answer";
}

// Gives test names such as Rules/ProfileRead.Answers/first_key_wins, which can be used in a filter
// to run a single row.
INSTANTIATE_TEST_SUITE_P(Rules, ProfileRead, ::testing::ValuesIn(read_cases),
                         profile_testing::CaseName());

// These calls cannot be rows of the table: with size zero or no buffer there is no terminator to
// look for, which the table's test insists on.
TEST(ProfileReadArgs, NothingIsWrittenForSizeZeroOrNoBuffer)
{
    TempDir dir;
    std::string path = dir.file("p.ini");
    spit(path, "[S]\nk=v\n");
    char buf[4] = {'#', '#', '#', '#'};
    EXPECT_EQ(GetPrivateProfileString("S", "k", "d", buf, 0, path.c_str()), 0);
    EXPECT_EQ(buf[0], '#');
    EXPECT_EQ(GetPrivateProfileString("S", "k", "d", nullptr, 4, path.c_str()), 0);
    // A null section or key lists nothing here: the answer is the default.
    EXPECT_EQ(GetPrivateProfileString(nullptr, "k", "d", buf, 4, path.c_str()), 1);
    EXPECT_STREQ(buf, "d");
    EXPECT_EQ(GetPrivateProfileString("S", nullptr, "d", buf, 4, path.c_str()), 1);
    EXPECT_STREQ(buf, "d");
}

// One write and the whole file around it. The before and after texts are complete, so a change to
// spacing, line breaks or neighbouring keys fails the row.
struct WriteCase {
    const char *name;
    // An empty string is not the same as nullopt: the test then creates a file of zero bytes.
    std::optional<std::string> before; // nullopt: no file
    const char *section;
    const char *key;
    const char *value;
    // 1 when the value stands in the file afterwards, 0 when the call refused.
    int result;
    std::optional<std::string> after;  // nullopt: still no file; for a refusal: == before
};

void PrintTo(const WriteCase &c, std::ostream *os) { *os << c.name; }

// Quoting follows from how values are read: blanks at the ends are trimmed, then one pair of
// quotes is removed. So a value with a blank at either end is written in quotes, and a value that
// already has quotes gets a second pair, or the read back would lose its own. Names that would
// read back as something else are refused: key [k with value v] would make the line [k=v], which
// is a section. A missing last line break stays missing, so adding b=2 after a=1 puts the break
// between the two lines and none at the end.
const WriteCase write_cases[] = {
    {"creates a missing file", std::nullopt, "S", "k", "v", 1, "[S]\nk=v\n"},
    {"writes into an empty file", "", "S", "k", "v", 1, "[S]\nk=v\n"},
    {"replaces in place, keeping spelling and spacing",
     "; top\n[shell]\n  SOURCE =  old  \n\n[Other]\nsource=1\n", "Shell", "Source", "new", 1,
     "; top\n[shell]\n  SOURCE =  new  \n\n[Other]\nsource=1\n"},
    {"replaces a quoted value whole", "[S]\nk = \"a b\" \n", "S", "k", "c", 1, "[S]\nk = c \n"},
    {"replaces an empty value", "[S]\nk=\nj=1\n", "S", "k", "v", 1, "[S]\nk=v\nj=1\n"},
    {"replaces the first of duplicate keys", "[S]\na=1\nA=2\n", "S", "a", "9", 1,
     "[S]\na=9\nA=2\n"},
    {"adds after the last key, before blank lines and comments",
     "[S]\na=1\n\n; c\n[T]\nx=1\n", "S", "b", "2", 1, "[S]\na=1\nb=2\n\n; c\n[T]\nx=1\n"},
    {"adds to a section without keys", "[S]\n[T]\n", "S", "b", "2", 1, "[S]\nb=2\n[T]\n"},
    {"adds to the first of duplicate sections", "[S]\na=1\n[S]\nb=1\n", "S", "b", "2", 1,
     "[S]\na=1\nb=2\n[S]\nb=1\n"},
    {"adds a new section at the end", "[S]\na=1\n\n", "T", "k", "v", 1,
     "[S]\na=1\n\n[T]\nk=v\n"},
    {"CRLF file gets CRLF lines (key)", "[S]\r\na=1\r\n\r\n", "S", "b", "2", 1,
     "[S]\r\na=1\r\nb=2\r\n\r\n"},
    {"CRLF file gets CRLF lines (section)", "[S]\r\na=1\r\n", "T", "k", "v", 1,
     "[S]\r\na=1\r\n[T]\r\nk=v\r\n"},
    {"CRLF replace keeps the CR", "[S]\r\na=1\r\n", "S", "a", "2", 1, "[S]\r\na=2\r\n"},
    {"missing last break stays missing (replace)", "[S]\na=1", "S", "a", "22", 1, "[S]\na=22"},
    {"missing last break stays missing (key)", "[S]\na=1", "S", "b", "2", 1, "[S]\na=1\nb=2"},
    {"missing last break stays missing (section)", "[S]\r\na=1", "T", "k", "v", 1,
     "[S]\r\na=1\r\n[T]\r\nk=v"},
    {"key added after a bare section line", "x=0\n[S]", "S", "k", "v", 1, "x=0\n[S]\nk=v"},
    {"keys before the first section are not that section's", "k=0\n[S]\n", "S", "k", "1", 1,
     "k=0\n[S]\nk=1\n"},
    {"names match without case and blanks", "[Shell]\nSource=1\n", " SHELL ", "\tsource ", "2",
     1, "[Shell]\nSource=2\n"},
    {"new names are written trimmed", std::nullopt, " S ", "\tk ", "v", 1, "[S]\nk=v\n"},
    {"surrounding blanks are kept by quotes", "[S]\n", "S", "k", " v\t", 1, "[S]\nk=\" v\t\"\n"},
    {"a trailing blank alone is kept by quotes", "[S]\n", "S", "k", "X ", 1, "[S]\nk=\"X \"\n"},
    {"a leading tab alone is kept by quotes", "[S]\nk=1\n", "S", "k", "\tX", 1,
     "[S]\nk=\"\tX\"\n"},
    {"a quoted value keeps its quotes", "[S]\n", "S", "k", "\"q\"", 1, "[S]\nk=\"\"q\"\"\n"},
    {"an empty value is written empty", "[S]\nk=1\n", "S", "k", "", 1, "[S]\nk=\n"},
    {"section line with a note after ]", "[S] ; note\n", "S", "k", "v", 1, "[S] ; note\nk=v\n"},
    {"byte order mark kept", "\xEF\xBB\xBF[S]\nk=1\n", "S", "k", "2", 1,
     "\xEF\xBB\xBF[S]\nk=2\n"},
    {"UTF-8 value", "[S]\n", "S", "k", "Größe", 1, "[S]\nk=Größe\n"},
    {"LF in a value is refused", "[S]\nk=1\n", "S", "k", "a\nb", 0, "[S]\nk=1\n"},
    {"CR in a value is refused", "[S]\nk=1\n", "S", "k", "a\r", 0, "[S]\nk=1\n"},
    {"CR in a key is refused", "[S]\n", "S", "k\r", "v", 0, "[S]\n"},
    {"LF in a section is refused", "[S]\n", "S\nk=1", "k", "v", 0, "[S]\n"},
    {"] in a section is refused", "[S]\n", "a]b", "k", "v", 0, "[S]\n"},
    {"= in a key is refused", "[S]\n", "S", "a=b", "v", 0, "[S]\n"},
    {"an empty key is refused", "[S]\n", "S", " ", "v", 0, "[S]\n"},
    {"a key that reads as a section line is refused", "[S]\n", "S", "[k", "v]", 0, "[S]\n"},
    {"a key beginning with [ is refused", "[S]\n", "S", "[x", "v", 0, "[S]\n"},
    {"a key beginning with [ after blanks is refused", "[S]\n", "S", " [x", "v", 0, "[S]\n"},
    {"null value is refused (nothing is deleted)", "[S]\nk=1\n", "S", "k", nullptr, 0,
     "[S]\nk=1\n"},
    {"null key is refused (nothing is deleted)", "[S]\nk=1\n", "S", nullptr, "v", 0,
     "[S]\nk=1\n"},
    {"null section is refused", "[S]\nk=1\n", nullptr, "k", "v", 0, "[S]\nk=1\n"},
    {"refused write creates no file", std::nullopt, "S", "k", "a\nb", 0, std::nullopt},
    {"a file with a NUL byte is not rewritten", "[S]\nk=1\0\n"s, "S", "k", "2", 0,
     "[S]\nk=1\0\n"s},
};

class ProfileWrite : public ::testing::TestWithParam<WriteCase> {};

// Checks a row from three sides: the result and the bytes on disk, the contents of the folder, and
// for a successful write what the read call answers afterwards.
TEST_P(ProfileWrite, LeavesExactlyThisFile)
{
    const WriteCase &c = GetParam();
    TempDir dir;
    std::string path = dir.file("p.ini");
    if (c.before)
        spit(path, *c.before);
    // An expectation and not an assertion, so that the file is still compared when the result is
    // wrong.
    EXPECT_EQ(WritePrivateProfileString(c.section, c.key, c.value, path.c_str()), c.result);
    if (c.after) {
        EXPECT_EQ(slurp(path), *c.after);
    } else {
        EXPECT_FALSE(profile_testing::exists(path));
    }
    // Nothing but the profile is left in the folder (no temporary files).
    int entries = 0;
    for (auto &e : std::filesystem::directory_iterator(dir.path())) {
        (void)e;
        entries++;
    }
    // A row without an after text expects an empty folder, so a refused write must not leave even
    // an empty file.
    EXPECT_EQ(entries, c.after ? 1 : 0);
    // Refused rows are left out: some pass null pointers, and their value never reached the file.
    if (c.result == 1 && c.value && c.section && c.key) {
        char buf[256];
        // The default is a text that no row writes, so a key that is not found cannot pass for the
        // written value.
        GetPrivateProfileString(c.section, c.key, "<none>", buf, sizeof buf, path.c_str());
        // Compared with the value as it was passed, blanks included: a blank, v and a tab must
        // come back through the quotes exactly so.
        EXPECT_STREQ(buf, c.value) << "a read after the write answers what was written";
    }
}

INSTANTIATE_TEST_SUITE_P(Rules, ProfileWrite, ::testing::ValuesIn(write_cases),
                         profile_testing::CaseName());

// Tells the two outcomes apart by inode number: a file replaced by rename has another inode under
// the same path. Contents alone could not show this, as rewriting the same value gives the same
// bytes.
TEST(ProfileWriteDisk, UnchangedValueDoesNotRewriteTheFile)
{
    TempDir dir;
    std::string path = dir.file("p.ini");
    spit(path, "[S]\nk=v\n");
    struct stat before, after;
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    // The key is spelled K here and k in the file. The names match without case, and the different
    // spelling alone must not count as a change.
    EXPECT_EQ(WritePrivateProfileString("S", "K", "v", path.c_str()), 1);
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_EQ(WritePrivateProfileString("S", "K", "w", path.c_str()), 1);
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    // Still compared with the first stat. The new file has to exist beside the old one before the
    // rename, so the two cannot share an inode number.
    EXPECT_NE(before.st_ino, after.st_ino) << "a change is a new file renamed over the old one";
}

} // namespace
