// The document type kavsh installs (res/kavsh-mime.xml), as the desktop's own tools read it:
// gio and xdg-mime, with the type installed in a private data folder.
#include "harness.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>

namespace {

using qt_test::answer_of;

struct MimeCase {
    const char *file;
    const char *content;
    bool kav; // the desktop calls it a KAV document
};

// The database is built once for the whole suite and shared through the static members; a case
// adds just its own file to files_. The cases therefore need file names that differ.
class DocumentType : public ::testing::TestWithParam<MimeCase> {
protected:
    static void SetUpTestSuite()
    {
        data_ = qt_test::fresh_dir("mime-data");
        files_ = qt_test::fresh_dir("mime-files");
        mkdir((data_ + "/mime").c_str(), 0755);
        mkdir((data_ + "/mime/packages").c_str(), 0755);
        const std::string copy = "cp '" KAVSH_SOURCE_DIR "/res/kavsh-mime.xml' '" + data_ +
                                 "/mime/packages/kavsh.xml' && update-mime-database '" + data_ +
                                 "/mime' >/dev/null 2>&1";
        // The && makes a failed copy count as well as a failed update. The result is kept and not
        // asserted here, because a machine without the tools ends up with false too.
        installed_ = std::system(copy.c_str()) == 0;
    }

    // The command prefix that makes the tools see the private data folder and the system's.
    static std::string env()
    {
        return "XDG_DATA_HOME='" + data_ + "' XDG_DATA_DIRS=/usr/local/share:/usr/share ";
    }

    static std::string data_, files_;
    static bool installed_;
};

std::string DocumentType::data_, DocumentType::files_;
bool DocumentType::installed_ = false;

} // namespace

TEST_P(DocumentType, IsClaimedOnlyForTheConvertersDocuments)
{
    if (!qt_test::on_path("gio") || !qt_test::on_path("xdg-mime") || !qt_test::on_path("update-mime-database"))
        GTEST_SKIP() << "needs gio, xdg-mime and update-mime-database";
    // Checked after the skip above: in the other order a missing update-mime-database would be
    // reported as a failure.
    ASSERT_TRUE(installed_) << "update-mime-database failed";
    const MimeCase &k = GetParam();
    const std::string path = files_ + "/" + k.file;
    // The unnamed stream closes at the end of this statement, so the content is in the file before
    // the tools read it.
    std::ofstream(path) << k.content;
    const std::string gio =
        answer_of(env() + "gio info -a standard::content-type '" + path + "' | sed -n 's/.*content-type: //p'");
    const std::string xdg = answer_of(env() + "xdg-mime query filetype '" + path + "' 2>/dev/null");
    EXPECT_EQ(gio == "text/x-kav", k.kav) << "gio: " << gio;
    EXPECT_EQ(xdg == "text/x-kav", k.kav) << "xdg-mime: " << xdg;
}

// A pattern as wide as *.k* would match all the rows marked false, from script.ksh to
// manual.k.bak. Three of those hold the same text as manual.k, so the content alone must not make
// a file a KAV document. SHOUT.K shows that a capital K counts as well.
INSTANTIATE_TEST_SUITE_P(
    Files, DocumentType,
    ::testing::Values(MimeCase{"manual.k", "!begin_document\n", true},
                      MimeCase{"SHOUT.K", "!begin_document\n", true},
                      MimeCase{"script.ksh", "#!/bin/ksh\necho hi\n", false},
                      MimeCase{"passwords.kdbx", "\x03\xd9\xa2\x9a\x67\xfb\x4b\xb5\x01", false},
                      MimeCase{"build.gradle.kts", "plugins { }\n", false},
                      MimeCase{"release.keystore", "\xfe\xed\xfe\xed\x00\x00\x00\x02", false},
                      MimeCase{"manual.kla", "log\n", false},
                      MimeCase{"manual.k.orig", "!begin_document\n", false},
                      MimeCase{"manual.k~", "!begin_document\n", false},
                      MimeCase{"manual.k.bak", "!begin_document\n", false}),
    [](const auto &info) {
        std::string n = info.param.file;
        // Test names may hold letters, digits and underscores, and must differ: manual.k becomes
        // manual_k and manual.k~ becomes manual_k_. A new file called manual-k would clash with
        // the first.
        for (char &c : n)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return n;
    });
