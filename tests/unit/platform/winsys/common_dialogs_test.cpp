// Message boxes and the file-open dialog through a front end.
#include "fixture.h"

#include <climits>
#include <cstdlib>
#include <fstream>
#include <unistd.h>

namespace {

// Drives MessageBox and GetOpenFileName against the fake front end, which answers from queues and
// records every request. The message box tests are table rows pairing the answer given with the
// button expected back. The dialog tests share a fixture that makes a temporary folder with one
// file, points an OPENFILENAME at its own buffer and queues choices. A refused choice raises a
// message box and opens the dialog again within the same call, so one call can use up several
// choices. An empty queue acts as a cancelled dialog or a closed box.
struct BoxCase {
    const char *name;
    UINT style;
    int given;     // what the front end answers (-1: the person closed the box)
    int expected;
};

class MessageBoxAnswers : public WinsysTest, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(MessageBoxAnswers, OnlyTheStylesButtonsComeBack)
{
    const BoxCase &c = GetParam();
    fe.boxAnswers.push_back(c.given);
    EXPECT_EQ(MessageBox(nullptr, "text\nline", "Caption", c.style), c.expected);
    ASSERT_EQ(fe.boxes.size(), 1u);
    // The style reaches the front end unchanged, icon bits included, even when the answer is
    // replaced afterwards.
    EXPECT_EQ(fe.boxes[0], "Caption|text\nline|" + std::to_string(c.style));
}

// An answer without a button in the style is treated like closing the box: IDYES to an MB_OK box
// comes back as IDOK, and IDOK to a Yes/No/Cancel box as IDCANCEL. MB_YESNO has no Cancel button,
// so closing it yields IDNO.
const BoxCase kBoxCases[] = {
    {"OkBoxOk", MB_OK | MB_ICONSTOP, IDOK, IDOK},
    {"OkBoxClosed", MB_OK, -1, IDOK},
    {"OkBoxGivenYes", MB_OK, IDYES, IDOK},
    {"YesNoCancelNo", MB_YESNOCANCEL | MB_ICONQUESTION, IDNO, IDNO},
    {"YesNoCancelClosed", MB_YESNOCANCEL, -1, IDCANCEL},
    {"YesNoCancelGivenOk", MB_YESNOCANCEL, IDOK, IDCANCEL},
    {"OkCancelClosed", MB_OKCANCEL, -1, IDCANCEL},
    {"YesNoClosedIsNo", MB_YESNO, -1, IDNO},
    {"YesNoYes", MB_YESNO, IDYES, IDYES},
};
INSTANTIATE_TEST_SUITE_P(, MessageBoxAnswers, ::testing::ValuesIn(kBoxCases),
                         [](const auto &i) { return std::string(i.param.name); });

TEST(MessageBoxWithoutFrontEnd, AnswersTheClosingButton)
{
    // A plain TEST installs no fake, and the fake pointer is null once a fixture test has ended.
    // The reset must therefore also detach any front end set earlier, or fake_box would follow
    // that null pointer.
    ws_reset();
    EXPECT_EQ(MessageBox(nullptr, "t", "c", MB_YESNOCANCEL), IDCANCEL);
    EXPECT_EQ(MessageBox(nullptr, "t", "c", MB_OK), IDOK);
}

// A temporary folder with a file in it; the test's current directory is restored afterwards.
class FileDialog : public WinsysTest {
protected:
    std::string dir, file, oldCwd;
    // Goes in as the preset and comes out as the chosen path; its 256 bytes are the limit the
    // overflow tests work against.
    char buffer[256];
    OPENFILENAME ofn{};

    void SetUp() override
    {
        WinsysTest::SetUp();
        char tmpl[] = "/tmp/kavsh-winsys-XXXXXX";
        // mkdtemp writes the folder's name over the X's, so the template has to be a writable
        // array and not a literal.
        ASSERT_TRUE(mkdtemp(tmpl));
        dir = tmpl;
        file = dir + "/doc.k";
        // The temporary stream closes at the end of the statement, so the file is complete on disk
        // before a dialog looks for it.
        std::ofstream(file) << "x";
        char cwd[PATH_MAX];
        ASSERT_TRUE(getcwd(cwd, sizeof cwd));
        oldCwd = cwd;
        std::snprintf(buffer, sizeof buffer, "*.k*");
        ofn.lStructSize = sizeof ofn;
        // Label and pattern alternate, each ended by a NUL. The literal's own closing NUL follows
        // the last one written and so makes the empty entry that ends the list.
        ofn.lpstrFilter = "KAV Files (*.k*)\0*.k*\0All Files (*.*)\0*.*\0";
        // Counts from 1, whereas FileRequest::selected counts from 0; the request test sees this 1
        // as 0.
        ofn.nFilterIndex = 1;
        ofn.lpstrFile = buffer;
        ofn.nMaxFile = sizeof buffer;
        ofn.lpstrTitle = "Pick";
        ofn.Flags = OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
        ofn.lpstrDefExt = "k*";
    }
    void TearDown() override
    {
        // A successful dialog moves the process into the chosen folder, so the old directory is
        // restored before the temporary one is deleted.
        [[maybe_unused]] int back = chdir(oldCwd.c_str());
        [[maybe_unused]] int removed = std::system(("rm -rf '" + dir + "'").c_str());
        WinsysTest::TearDown();
    }
    void choose(const std::string &path)
    {
        fe.choices.push_back(FileChoice{FileChoice::Chosen, path, 0});
    }
};

TEST_F(FileDialog, RequestCarriesTheProgramsRecord)
{
    // With no choice queued the fake cancels, but it records the request first, and that is all
    // this test needs.
    GetOpenFileName(&ofn);
    ASSERT_EQ(fe.requests.size(), 1u);
    const FileRequest &r = fe.requests[0];
    EXPECT_EQ(r.title, "Pick");
    ASSERT_EQ(r.filters.size(), 2u);
    EXPECT_EQ(r.filters[0].label, "KAV Files (*.k*)");
    EXPECT_EQ(r.filters[1].pattern, "*.*");
    EXPECT_EQ(r.selected, 0u);
    EXPECT_EQ(r.preset, "*.k*");
    // OFN_PATHMUSTEXIST (0x800) and OFN_FILEMUSTEXIST (0x1000) together.
    EXPECT_EQ(r.flags, static_cast<DWORD>(0x1800));
    EXPECT_EQ(r.defExt, "k*");
}

TEST_F(FileDialog, ChoiceIsCopiedAndBecomesTheCurrentFolder)
{
    ASSERT_EQ(chdir(dir.c_str()), 0);
    // Starting from the root makes sure that the final directory comes from the dialog and not
    // from the test.
    ASSERT_EQ(chdir("/"), 0);
    choose(file);
    ASSERT_TRUE(GetOpenFileName(&ofn));
    EXPECT_EQ(std::string(buffer), file);
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    // nFileOffset is the index in the buffer where the file name starts, just after the last
    // slash.
    EXPECT_EQ(std::string(buffer + ofn.nFileOffset), "doc.k");
    char cwd[PATH_MAX];
    ASSERT_TRUE(getcwd(cwd, sizeof cwd));
    EXPECT_EQ(std::string(cwd), dir);
}

TEST_F(FileDialog, RelativeChoiceIsMadeAbsolute)
{
    ASSERT_EQ(chdir(dir.c_str()), 0);
    choose("./doc.k");
    ASSERT_TRUE(GetOpenFileName(&ofn));
    EXPECT_EQ(std::string(buffer), file);
}

TEST_F(FileDialog, PathThatDoesNotFitIsError3003AndLeavesTheBuffer)
{
    // A path of exactly nMaxFile - 1 bytes fits; one more does not.
    std::string name = dir + "/";
    // Pads the path to 255 bytes, which with its NUL fills the buffer exactly. The folder and
    // slash take 25 bytes, so 230 letters are added; the longer path has 256 bytes and no room for
    // the NUL.
    name += std::string(sizeof buffer - 1 - name.size(), 'n');
    // Both files are created so that OFN_FILEMUSTEXIST has no reason to refuse them and only the
    // length decides.
    std::ofstream(name) << "x";
    std::string longer = name + "n";
    std::ofstream(longer) << "x";

    choose(longer);
    EXPECT_FALSE(GetOpenFileName(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), 0x3003u);
    EXPECT_STREQ(buffer, "*.k*");

    choose(name);
    EXPECT_TRUE(GetOpenFileName(&ofn));
    EXPECT_EQ(std::string(buffer), name);
}

TEST_F(FileDialog, RefusalsSpeakTheInterfacesLanguage)
{
    SetThreadUILanguage(LANGID_GERMAN);
    choose(dir + "/missing.k");
    // A missing folder is reported by the folder's path alone, without the file name, as the
    // second box shows.
    choose(dir + "/no/doc.k");
    choose(file);
    fe.boxAnswers.push_back(IDOK);
    fe.boxAnswers.push_back(IDOK);
    // One call takes all three choices: two are refused, each with a box, and the third is
    // accepted.
    ASSERT_TRUE(GetOpenFileName(&ofn));
    SetThreadUILanguage(LANGID_ENGLISH);
    ASSERT_EQ(fe.boxes.size(), 2u);
    EXPECT_EQ(fe.boxes[0], "Pick|Datei nicht gefunden:\n" + dir + "/missing.k|48");
    EXPECT_EQ(fe.boxes[1], "Pick|Ordner nicht gefunden:\n" + dir + "/no|48");
}

TEST_F(FileDialog, CancelAndFailure)
{
    EXPECT_FALSE(GetOpenFileName(&ofn)); // the fake cancels
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    // The front end's own error code is passed on through CommDlgExtendedError, while a cancel
    // leaves it at 0.
    fe.choices.push_back(FileChoice{FileChoice::Failed, "", 0x3002});
    EXPECT_FALSE(GetOpenFileName(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), 0x3002u);
    EXPECT_STREQ(buffer, "*.k*");
}

TEST_F(FileDialog, MissingFileIsRefusedAndTheDialogAsksAgain)
{
    choose(dir + "/missing.k");
    choose(file);
    fe.boxAnswers.push_back(IDOK);
    ASSERT_TRUE(GetOpenFileName(&ofn));
    EXPECT_EQ(std::string(buffer), file);
    ASSERT_EQ(fe.boxes.size(), 1u);
    EXPECT_EQ(fe.boxes[0], "Pick|File not found:\n" + dir + "/missing.k|48");

    // Without the flags any name is taken.
    ofn.Flags = 0;
    choose(dir + "/new.out");
    ASSERT_TRUE(GetOpenFileName(&ofn));
    EXPECT_EQ(std::string(buffer), dir + "/new.out");
}

// What each picker's flags let through: the source picker (file and folder must exist), the
// destination picker (no flags) and the program picker (only the folder must exist).
struct ExistenceCase {
    const char *name;
    DWORD flags;
    const char *chosen;  // below the test's folder
    const char *refusal; // the box's first line, or "" when the choice is taken
};

class PickerFlags : public FileDialog, public ::testing::WithParamInterface<ExistenceCase> {};

TEST_P(PickerFlags, RefuseWhatTheirFlagsRequire)
{
    const ExistenceCase &c = GetParam();
    ofn.Flags = c.flags;
    ofn.lpstrDefExt = "";
    const std::string chosen = dir + "/" + c.chosen;
    choose(chosen);
    fe.boxAnswers.push_back(IDOK);
    const bool taken = GetOpenFileName(&ofn); // a refused choice asks again: the fake cancels
    if (c.refusal[0] == '\0') {
        EXPECT_TRUE(taken);
        EXPECT_EQ(std::string(buffer), chosen);
        EXPECT_TRUE(fe.boxes.empty());
    } else {
        EXPECT_FALSE(taken);
        EXPECT_EQ(fe.requests.size(), 2u);
        ASSERT_EQ(fe.boxes.size(), 1u);
        // rfind with position 0 can match only at the start, so this is a prefix test that ignores
        // the path after the message.
        EXPECT_EQ(fe.boxes[0].rfind(std::string("Pick|") + c.refusal, 0), 0u) << fe.boxes[0];
    }
}

// ProgramMissingFile is taken because only its folder is required. In ProgramFolderIsAFile the
// parent doc.k exists but is no directory, so it counts as a missing folder.
const ExistenceCase kExistenceCases[] = {
    {"SourceExisting", OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST, "doc.k", ""},
    {"SourceMissingFile", OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST, "missing.k", "File not found"},
    {"SourceMissingFolder", OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST, "no/doc.k", "Folder not found"},
    {"DestExisting", 0, "doc.k", ""},
    {"DestMissingFile", 0, "missing.k", ""},
    {"DestMissingFolder", 0, "no/doc.k", ""},
    {"ProgramExisting", OFN_PATHMUSTEXIST, "doc.k", ""},
    {"ProgramMissingFile", OFN_PATHMUSTEXIST, "missing", ""},
    {"ProgramMissingFolder", OFN_PATHMUSTEXIST, "no/kav386", "Folder not found"},
    {"ProgramFolderIsAFile", OFN_PATHMUSTEXIST, "doc.k/kav386", "Folder not found"},
};
INSTANTIATE_TEST_SUITE_P(, PickerFlags, ::testing::ValuesIn(kExistenceCases),
                         [](const auto &i) { return std::string(i.param.name); });

TEST_F(FileDialog, DefaultExtensionOnlyWithoutWildcard)
{
    ofn.Flags = 0;
    // A plain extension is added to a name that has none, giving plain.txt; one with a wildcard,
    // such as "*", is never added.
    ofn.lpstrDefExt = "txt";
    choose(dir + "/plain");
    ASSERT_TRUE(GetOpenFileName(&ofn));
    EXPECT_EQ(std::string(buffer), dir + "/plain.txt");
    ofn.lpstrDefExt = "*";
    choose(dir + "/plain");
    ASSERT_TRUE(GetOpenFileName(&ofn));
    EXPECT_EQ(std::string(buffer), dir + "/plain");
}

} // namespace

namespace {

// Several files chosen at once: the folder and the names, each ended by a NUL, one more NUL.
TEST_F(FileDialog, SeveralChosenComeAsTheFolderAndTheirNames)
{
    std::ofstream(dir + "/two.k") << "x";
    ofn.Flags |= OFN_ALLOWMULTISELECT;
    FileChoice several{FileChoice::Chosen, file, 0};
    // The second extra file lies outside the first one's folder, so it keeps its full path in the
    // result. It has to exist on the test machine, because OFN_FILEMUSTEXIST is still set.
    several.more = {dir + "/two.k", "/etc/hostname"};
    fe.choices.push_back(several);
    ASSERT_TRUE(GetOpenFileName(&ofn));
    // The NULs are added as single characters, since a "\0" literal would append nothing.
    const std::string expected = dir + '\0' + "doc.k" + '\0' + "two.k" + '\0' + "/etc/hostname" +
                                 '\0' + '\0';
    // The explicit length is needed because a string built from the bare buffer would stop at the
    // first NUL, after the folder.
    EXPECT_EQ(std::string(buffer, expected.size()), expected);
    EXPECT_EQ(ofn.nFileOffset, dir.size() + 1);

    // One of them missing: said, and the dialog asked again; without the flag only the first.
    several.more = {dir + "/gone.k"};
    // Queued twice: one copy for the call without the multi-select flag, one for the call with it.
    fe.choices.push_back(several);
    fe.choices.push_back(several);
    ofn.Flags &= ~static_cast<DWORD>(OFN_ALLOWMULTISELECT);
    ASSERT_TRUE(GetOpenFileName(&ofn));
    EXPECT_EQ(std::string(buffer), file);
    ofn.Flags |= OFN_ALLOWMULTISELECT;
    fe.boxes.clear();
    ASSERT_FALSE(GetOpenFileName(&ofn)) << "no third choice: cancelled";
    ASSERT_EQ(fe.boxes.size(), 1u);
    EXPECT_NE(fe.boxes[0].find("gone.k"), std::string::npos);

    // A choice that does not fit the buffer is the dialog's failure.
    several.more.assign(40, dir + "/two.k");
    fe.choices.push_back(several);
    EXPECT_FALSE(GetOpenFileName(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), 0x3003u);
}

} // namespace
