// File identity and the existence test the launches make before starting anything.
#include "launch/launcher.h"
#include "platform/kavsh.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class FilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/kavsh-files-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        std::ofstream(dir + "/doc.k") << "text";
        std::ofstream(dir + "/other.k") << "text";
        std::ofstream(dir + "/empty.k");
        ASSERT_EQ(mkdir((dir + "/sub").c_str(), 0777), 0);
    }
    void TearDown() override
    {
        std::string cmd = "rm -rf '" + dir + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    std::string path(const char *name) const { return dir + "/" + name; }
    std::string dir;
};

TEST_F(FilesTest, SameFileFollowsIdentityNotSpelling)
{
    ASSERT_EQ(link(path("doc.k").c_str(), path("hard.k").c_str()), 0);
    ASSERT_EQ(symlink(path("doc.k").c_str(), path("soft.k").c_str()), 0);

    EXPECT_EQ(same_file(path("doc.k").c_str(), path("doc.k").c_str()), 1);
    EXPECT_EQ(same_file(path("doc.k").c_str(), (dir + "/sub/../doc.k").c_str()), 1);
    EXPECT_EQ(same_file(path("doc.k").c_str(), path("hard.k").c_str()), 1);
    EXPECT_EQ(same_file(path("soft.k").c_str(), path("doc.k").c_str()), 1);
    EXPECT_EQ(same_file(path("doc.k").c_str(), path("other.k").c_str()), 0);
    EXPECT_EQ(same_file(path("doc.k").c_str(), path("missing.k").c_str()), 0);
    EXPECT_EQ(same_file(path("missing.k").c_str(), path("missing.k").c_str()), 0);
}

TEST_F(FilesTest, FileExistsOnlyForReadableFiles)
{
    EXPECT_EQ(file_exists(path("doc.k").c_str()), 1);
    EXPECT_EQ(file_exists(path("empty.k").c_str()), 1);
    EXPECT_EQ(file_exists(path("missing.k").c_str()), 0);
    EXPECT_EQ(file_exists(""), 0);
    // A folder opens for reading on this system but is no document.
    EXPECT_EQ(file_exists(path("sub").c_str()), 0);
    // Nor is a device or a pipe; opening a pipe nobody writes to must not hang the dialog.
    EXPECT_EQ(file_exists("/dev/null"), 0);
    ASSERT_EQ(mkfifo(path("pipe.k").c_str(), 0600), 0);
    EXPECT_EQ(file_exists(path("pipe.k").c_str()), 0);
}

} // namespace
