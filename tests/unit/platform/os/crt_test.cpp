// The directory calls on POSIX paths: no lettered drive, current folder, one-level mkdir.
#include "platform/kavsh.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Runs the crt directory calls against real folders inside a private temporary directory. SetUp
// makes that directory and records where the process stood, and the tests that move or create
// folders build their expected paths from base. The current folder belongs to the whole process,
// so TearDown has to return to the saved one before it deletes the tree.
class Crt : public testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/kavsh-crt-XXXXXX";
        if (::mkdtemp(tmpl) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        char real[PATH_MAX];
        // getcwd reports a path with links resolved, so base must be resolved too, or the
        // comparisons would fail where /tmp is a link.
        base = ::realpath(tmpl, real);
        char cwd[PATH_MAX];
        saved = ::getcwd(cwd, sizeof cwd);
    }
    void TearDown() override
    {
        [[maybe_unused]] int rc = ::chdir(saved.c_str());
        rc = std::system(("rm -rf '" + base + "'").c_str());
    }
    bool is_dir(const std::string &path)
    {
        struct stat st;
        return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
    std::string base, saved;
};

TEST_F(Crt, NoLetteredDrive)
{
    EXPECT_EQ(crt::getdisk(), crt::NO_DRIVE);
    for (int drive : {0, 2, 25, int(crt::NO_DRIVE)}) {
        crt::setdisk(drive);
        EXPECT_EQ(crt::getdisk(), crt::NO_DRIVE) << drive;
    }
    // Starting from text that is not empty shows that the failing call itself clears the buffer.
    char dir[256] = "stale";
    EXPECT_EQ(crt::getcurdir(3, dir), -1) << "drive C does not exist";
    EXPECT_STREQ(dir, "");
}

TEST_F(Crt, CurrentFolderRoundTrip)
{
    std::string work = base + "/with blank";
    ASSERT_EQ(crt::mkdir(work.c_str()), 0);
    ASSERT_EQ(crt::chdir(work.c_str()), 0);

    char abs[PATH_MAX];
    // Success is 1 here and failure 0, whereas chdir, mkdir and getcurdir answer 0 and -1.
    ASSERT_EQ(crt::getcwd(abs, sizeof abs), 1);
    EXPECT_EQ(abs, work);
    char rel[256];
    ASSERT_EQ(crt::getcurdir(0, rel), 0);
    // getcurdir leaves out the leading '/', so it is put back before comparing.
    EXPECT_EQ(std::string("/") + rel, work);

    // Saving and restoring the position the way the destination check does.
    ASSERT_EQ(crt::chdir("/"), 0);
    ASSERT_EQ(crt::getcurdir(0, rel), 0);
    EXPECT_STREQ(rel, "") << "the root has no name left without its '/'";
    ASSERT_EQ(crt::chdir(abs), 0);
    char back[PATH_MAX];
    ASSERT_EQ(crt::getcwd(back, sizeof back), 1);
    EXPECT_STREQ(back, abs);
}

TEST_F(Crt, CurrentFolderThatDoesNotFit)
{
    ASSERT_EQ(crt::chdir(base.c_str()), 0);
    char small[8] = "stale";
    EXPECT_EQ(crt::getcwd(small, sizeof small), 0);
    EXPECT_STREQ(small, "");
    EXPECT_EQ(crt::getcwd(small, 0), 0);

    // Deeper than getcurdir's 256 bytes can hold.
    std::string deep = base;
    // Each level adds 51 characters: from a 21-character base, six levels give 21 + 6 * 51 = 327,
    // past the 300 wanted.
    while (deep.size() < 300) {
        deep += "/" + std::string(50, 'd');
        ASSERT_EQ(crt::mkdir(deep.c_str()), 0);
    }
    ASSERT_EQ(crt::chdir(deep.c_str()), 0);
    // The 16 bytes beyond the 256 keep their 'x' unless the call overruns its limit.
    char dir[256 + 16];
    std::memset(dir, 'x', sizeof dir);
    EXPECT_EQ(crt::getcurdir(0, dir), -1);
    EXPECT_STREQ(dir, "");
    EXPECT_EQ(dir[257], 'x') << "wrote past the 256 bytes";
    char abs[PATH_MAX];
    EXPECT_EQ(crt::getcwd(abs, sizeof abs), 1);
    EXPECT_EQ(abs, deep);
}

TEST_F(Crt, ChdirFailureLeavesTheFolder)
{
    ASSERT_EQ(crt::chdir(base.c_str()), 0);
    FILE *f = std::fopen("plain", "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    // An absent name, a regular file, an empty path and a drive spelling, which POSIX reads as a
    // plain relative name.
    for (const char *path : {"missing", "plain", "", "C:\\"}) {
        EXPECT_EQ(crt::chdir(path), -1) << path;
        char abs[PATH_MAX];
        ASSERT_EQ(crt::getcwd(abs, sizeof abs), 1);
        EXPECT_EQ(abs, base);
    }
}

TEST_F(Crt, MkdirMakesOneLevel)
{
    ASSERT_EQ(crt::chdir(base.c_str()), 0);
    EXPECT_EQ(crt::mkdir("one"), 0);
    EXPECT_TRUE(is_dir(base + "/one"));
    EXPECT_EQ(crt::mkdir("trailing/"), 0);
    EXPECT_TRUE(is_dir(base + "/trailing"));
    EXPECT_EQ(crt::mkdir("one"), -1) << "already there";
    EXPECT_EQ(crt::mkdir("parent/child"), -1);
    EXPECT_FALSE(is_dir(base + "/parent")) << "a missing parent is not made";
    EXPECT_EQ(crt::mkdir(""), -1);
}

TEST_F(Crt, MkdirModeIsBeforeTheUmask)
{
    // The umask is process-wide, so the old one is put back once both folders exist. A requested
    // mode of 0777 gives 0755 under 022 and stays 0777 under 0.
    mode_t old = ::umask(022);
    EXPECT_EQ(crt::mkdir((base + "/a").c_str()), 0);
    ::umask(0);
    EXPECT_EQ(crt::mkdir((base + "/b").c_str()), 0);
    ::umask(old);
    struct stat a, b;
    ASSERT_EQ(::stat((base + "/a").c_str(), &a), 0);
    ASSERT_EQ(::stat((base + "/b").c_str(), &b), 0);
    EXPECT_EQ(a.st_mode & 07777, 0755u);
    EXPECT_EQ(b.st_mode & 07777, 0777u);
}

}
