// Profile files on disk: where they live, the parse cache against outside changes, links,
// modes, files that are not profiles, and writes that cannot complete.
#include "platform/win.h"
#include "unit/platform/profile/profile_testing.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <random>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using profile_testing::exists;
using profile_testing::slurp;
using profile_testing::spit;
using profile_testing::TempDir;

namespace {

// Builds the string from the answered count, not from the terminator, so a wrong count shows up as
// a wrong value. The marker default tells a missing key from an empty one.
std::string read(const std::string &path, const char *section, const char *key,
                 const char *def = "<default>")
{
    char buf[512];
    int n = GetPrivateProfileString(section, key, def, buf, sizeof buf, path.c_str());
    return std::string(buf, static_cast<std::size_t>(n));
}

int write(const std::string &path, const char *section, const char *key, const char *value)
{
    return WritePrivateProfileString(section, key, value, path.c_str());
}

// Runs body in a forked child and answers its exit code (-1 when it did not exit normally).
template <class F> int in_child(F body)
{
    // Keeps pending output from being copied into the child's buffers.
    std::fflush(nullptr);
    pid_t pid = fork();
    // _exit() runs no destructors or exit handlers, so the child does not tear down objects it
    // shares by copy with the parent, such as a TempDir. Failures inside body reach the parent
    // only as its exit code.
    if (pid == 0)
        _exit(body());
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int count_open_descriptors()
{
    int n = 0;
    // The iterator's own descriptor is counted as well; it is there in every count, so comparing
    // two counts cancels it out.
    for (auto &e : std::filesystem::directory_iterator("/proc/self/fd")) {
        (void)e;
        n++;
    }
    return n;
}

// Sets a variable, or unsets it when value is null, for the life of the object and then puts the
// earlier state back.
class Env {
public:
    Env(const char *name, const char *value) : name_(name)
    {
        const char *old = std::getenv(name);
        // Kept apart from the text, because a variable that was set to "" must be restored as
        // empty and not removed.
        had_ = old != nullptr;
        // Copied, since the setenv() below may invalidate the pointer getenv() gave.
        if (old)
            old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~Env()
    {
        if (had_)
            setenv(name_, old_.c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    // Not copied: the name must outlive the object, as the string literals used here do.
    const char *name_;
    bool had_;
    std::string old_;
};

TEST(ProfilePlace, BareNameLivesInTheConfigFolderWhichIsCreated)
{
    TempDir dir;
    std::string xdg = dir.file("cfg/deeper");
    Env e("XDG_CONFIG_HOME", xdg.c_str());
    EXPECT_EQ(WritePrivateProfileString("S", "k", "v", "kavsh.ini"), 1);
    EXPECT_EQ(slurp(xdg + "/kavsh.ini"), "[S]\nk=v\n");
    char buf[8];
    EXPECT_EQ(GetPrivateProfileString("S", "k", "", buf, sizeof buf, "kavsh.ini"), 1);
    EXPECT_STREQ(buf, "v");
}

TEST(ProfilePlace, WithoutConfigHomeItIsDotConfigInHome)
{
    // Unset, empty and relative must all lead to the same place. Each round has a fresh folder, so
    // a file from the round before cannot satisfy the check.
    for (const char *xdg : {static_cast<const char *>(nullptr), "", "relative/dir"}) {
        TempDir dir;
        Env home("HOME", dir.path().c_str());
        Env e("XDG_CONFIG_HOME", xdg);
        EXPECT_EQ(WritePrivateProfileString("S", "k", "v", "kavsh.ini"), 1);
        EXPECT_EQ(slurp(dir.file(".config/kavsh.ini")), "[S]\nk=v\n") << (xdg ? xdg : "unset");
    }
}

TEST(ProfilePlace, NameWithAFolderIsUsedAsGivenAndItsFolderNotCreated)
{
    TempDir dir;
    std::string path = dir.file("missing/p.ini");
    EXPECT_EQ(write(path, "S", "k", "v"), 0);
    EXPECT_FALSE(exists(dir.file("missing")));
}

TEST(ProfileCache, SeesEveryOutsideChange)
{
    TempDir dir;
    std::string path = dir.file("p.ini");
    ASSERT_EQ(write(path, "S", "k", "aaaa"), 1);
    ASSERT_EQ(read(path, "S", "k"), "aaaa");

    // Rewritten in place, same size, at once: the stamp may well be the same clock tick.
    for (const char *v : {"bbbb", "cccc", "dddd"}) {
        // The file, its size and perhaps its time stamp stay the same, so a cache that compared
        // only these could answer with the old value.
        spit(path, std::string("[S]\nk=") + v + "\n");
        EXPECT_EQ(read(path, "S", "k"), v);
    }

    // Rewritten in place with its old modification time put back.
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    spit(path, "[S]\nk=eeee\n");
    // utimensat() restores the modification time but cannot set the change time, so of the file's
    // stamps only that one still shows the rewrite.
    timespec times[2] = {st.st_atim, st.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    EXPECT_EQ(read(path, "S", "k"), "eeee");

    // Replaced by another file of the same size and time.
    std::string other = dir.file("other");
    // Both files exist side by side until the rename, so their inode numbers differ although size
    // and modification time agree.
    spit(other, "[S]\nk=ffff\n");
    ASSERT_EQ(utimensat(AT_FDCWD, other.c_str(), times, 0), 0);
    ASSERT_EQ(rename(other.c_str(), path.c_str()), 0);
    EXPECT_EQ(read(path, "S", "k"), "ffff");

    // Long after the write: an old parse is trusted, and still a change is seen.
    usleep(120 * 1000);
    EXPECT_EQ(read(path, "S", "k"), "ffff");
    spit(path, "[S]\nk=gggg\n");
    EXPECT_EQ(read(path, "S", "k"), "gggg");

    // A write starts from what is on disk now, not from the last parse.
    spit(path, "[S]\nk=hhhh\nj=1\n");
    EXPECT_EQ(write(path, "S", "j", "2"), 1);
    EXPECT_EQ(slurp(path), "[S]\nk=hhhh\nj=2\n");

    // Removed: the default again.
    ASSERT_EQ(unlink(path.c_str()), 0);
    EXPECT_EQ(read(path, "S", "k"), "<default>");
}

TEST(ProfileDisk, SymbolicLinkIsWrittenThroughAndStays)
{
    TempDir dir;
    std::filesystem::create_directory(dir.file("real"));
    std::string target = dir.file("real/p.ini"), link = dir.file("p.ini");
    spit(target, "[S]\nk=1\n");
    // The link text is relative and so counts from the link's own folder, not from the working
    // folder.
    ASSERT_EQ(symlink("real/p.ini", link.c_str()), 0);
    EXPECT_EQ(write(link, "S", "k", "2"), 1);
    // Renaming a new file onto the link's name would have turned the link into a plain file; the
    // target has to be the one replaced.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(slurp(target), "[S]\nk=2\n");
    EXPECT_EQ(read(link, "S", "k"), "2");

    // A dangling link: the write creates its target.
    std::string dangling = dir.file("d.ini");
    ASSERT_EQ(symlink(dir.file("real/new.ini").c_str(), dangling.c_str()), 0);
    EXPECT_EQ(write(dangling, "S", "k", "v"), 1);
    EXPECT_TRUE(std::filesystem::is_symlink(dangling));
    EXPECT_EQ(slurp(dir.file("real/new.ini")), "[S]\nk=v\n");

    // A loop of links is no file to write.
    std::string a = dir.file("a"), b = dir.file("b");
    ASSERT_EQ(symlink(a.c_str(), b.c_str()), 0);
    ASSERT_EQ(symlink(b.c_str(), a.c_str()), 0);
    EXPECT_EQ(write(a, "S", "k", "v"), 0);
}

TEST(ProfileDisk, ModeIsKeptAndANewFileFollowsTheUmask)
{
    TempDir dir;
    std::string path = dir.file("p.ini");
    spit(path, "[S]\nk=1\n");
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    EXPECT_EQ(write(path, "S", "k", "2"), 1);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    // A creation mode of 0666 under umask 027 leaves 0640. The umask belongs to the whole process,
    // so it is put back straight after the write.
    mode_t old = umask(027);
    EXPECT_EQ(write(dir.file("new.ini"), "S", "k", "v"), 1);
    umask(old);
    ASSERT_EQ(stat(dir.file("new.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(ProfileDisk, LeavesNoDescriptorOpen)
{
    TempDir dir;
    std::string path = dir.file("p.ini");
    int before = count_open_descriptors();
    for (int i = 0; i < 20; i++) {
        write(path, "S", "k", std::to_string(i).c_str());
        read(path, "S", "k");
        // A folder given as the profile takes the failing paths, so the descriptors of refused
        // reads and writes are counted along with those of good ones.
        read(dir.path(), "S", "k");
        write(dir.path(), "S", "k", "v");
    }
    EXPECT_EQ(count_open_descriptors(), before);
}

TEST(ProfileDisk, ADirectoryOrAPipeIsNoProfile)
{
    TempDir dir;
    std::string d = dir.file("d.ini"), fifo = dir.file("f.ini");
    ASSERT_EQ(mkdir(d.c_str(), 0755), 0);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    // A blocking open of a pipe with no other end would never return, so getting an answer at all
    // is part of what is tested.
    for (const std::string &p : {d, fifo}) {
        EXPECT_EQ(read(p, "S", "k"), "<default>") << p;
        EXPECT_EQ(write(p, "S", "k", "v"), 0) << p;
    }
    EXPECT_TRUE(std::filesystem::is_directory(d));
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
}

TEST(ProfileDisk, BinaryGarbageIsReadAsFarAsItGoesAndNeverRewritten)
{
    TempDir dir;
    std::string path = dir.file("p.ini");
    // The fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937 rng(7);
    std::string bytes;
    for (int i = 0; i < 4096; i++)
        bytes += static_cast<char>(rng() & 0xFF);
    // The leading newline ends whatever line the random bytes left open, so that [Shell] starts a
    // line of its own.
    bytes += "\n[Shell]\nSource=ok\n";
    // The length is given because the literal begins with a NUL, which would otherwise end it at
    // once.
    bytes += std::string("\0\xff\xfe", 3);
    spit(path, bytes);
    EXPECT_EQ(read(path, "Shell", "Source"), "ok");
    EXPECT_EQ(write(path, "Shell", "Source", "new"), 0);
    EXPECT_EQ(write(path, "Other", "k", "v"), 0);
    EXPECT_EQ(slurp(path), bytes);
}

TEST(ProfileDisk, UnreadableFileGivesDefaultsAndIsNotReplaced)
{
    TempDir dir;
    std::string path = dir.file("p.ini");
    spit(path, "[S]\nk=secret\n");
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    // The child may enter and write the folder, so it could put a new file in place of the closed
    // one; only the profile code's refusal prevents that.
    ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
    if (geteuid() != 0 && access(path.c_str(), R_OK) == 0)
        GTEST_SKIP() << "cannot make a file unreadable for this user";
    // The change of user happens in a child because it cannot be undone. The group goes first, as
    // a process that has given up root may no longer change it.
    int code = in_child([&] {
        // As root, become an ordinary user to whom the file is closed.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            return 77;
        if (read(path, "S", "k") != "<default>")
            return 1;
        if (write(path, "S", "k", "mine") != 0)
            return 2;
        return 0;
    });
    if (code == 77)
        GTEST_SKIP() << "cannot drop root privileges here";
    EXPECT_EQ(code, 0) << "1: read did not give the default, 2: write did not answer 0";
    EXPECT_EQ(slurp(path), "[S]\nk=secret\n");
    // One entry means the profile alone, with no temporary file left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              1);
}

TEST(ProfileDisk, FullDiskAnswersZeroAndKeepsTheOldFile)
{
    TempDir dir;
    std::string path = dir.file("p.ini");
    // 8 bytes of section and key, 2000 semicolons and a newline make 2009 bytes, which is under
    // the child's limit of 3000.
    const std::string before = "[S]\nk=1\n" + std::string(2000, ';') + "\n";
    spit(path, before);
    int code = in_child([&] {
        // Going over the file size limit raises this signal, which by default kills the process;
        // once ignored, the write fails with an error instead.
        signal(SIGXFSZ, SIG_IGN);
        rlimit lim{3000, 3000}; // room for the old file, not for the new one
        if (setrlimit(RLIMIT_FSIZE, &lim) != 0)
            return 77;
        // The new file would take 6 + 5000 + 1 + 2001 = 7008 bytes, well over the limit.
        std::string big(5000, 'x');
        if (write(path, "S", "k", big.c_str()) != 0)
            return 1;
        if (read(path, "S", "k") != "1")
            return 2;
        return write(path, "S", "k", "2") == 1 ? 0 : 3; // a write that fits still works
    });
    if (code == 77)
        GTEST_SKIP() << "setrlimit(RLIMIT_FSIZE) is not allowed here";
    EXPECT_EQ(code, 0) << "1: failed write answered 1, 2: old value lost, 3: small write failed";
    EXPECT_EQ(slurp(path), "[S]\nk=2\n" + std::string(2000, ';') + "\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              1)
        << "the temporary file of the failed write was removed";
}

TEST(ProfileDisk, ReadOnlyFolderAnswersZeroAndKeepsTheOldFile)
{
    TempDir dir;
    std::string path = dir.file("p.ini");
    spit(path, "[S]\nk=1\n");
    // A read-only mount stops root too, which mode bits would not. In a child with its own mount
    // namespace, the parent's view of the folder stays writable.
    int code = in_child([&] {
        // A private mount namespace in which the folder is a read-only bind mount of itself.
        if (unshare(CLONE_NEWNS) != 0 && unshare(CLONE_NEWNS | CLONE_NEWUSER) != 0)
            return 77;
        // Making the tree private first keeps these mounts from spreading to other namespaces. The
        // bind is then remounted, because a plain bind ignores the read-only flag.
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount(dir.path().c_str(), dir.path().c_str(), nullptr, MS_BIND, nullptr) != 0 ||
            mount(nullptr, dir.path().c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY,
                  nullptr) != 0)
            return 77;
        if (write(path, "S", "k", "2") != 0)
            return 1;
        // Adding a section is tried as well as changing a key.
        if (write(path, "T", "k", "2") != 0)
            return 1;
        return read(path, "S", "k") == "1" ? 0 : 2;
    });
    if (code == 77)
        GTEST_SKIP() << "no private read-only bind mount possible here (needs mount namespaces)";
    EXPECT_EQ(code, 0) << "1: write answered 1, 2: read went wrong";
    EXPECT_EQ(slurp(path), "[S]\nk=1\n");
}

TEST(ProfileDisk, KilledWriterLeavesTheOldOrTheNewFileNeverAMix)
{
    TempDir dir;
    std::string path = dir.file("p.ini");
    // Big enough that a write takes a while; the value alternates between two long texts.
    const std::string pad = "; " + std::string(200000, '-') + "\n";
    const std::string va(3000, 'a'), vb(3000, 'b');
    // Both texts are 6 + 3000 + 1 + 200003 = 203010 bytes long, so size alone could not tell a mix
    // from a whole file; the contents are compared in full.
    const std::string fa = "[S]\nk=" + va + "\n" + pad, fb = "[S]\nk=" + vb + "\n" + pad;
    spit(path, fa);
    std::mt19937 rng(12345);
    int rounds = 60, changed = 0;
    std::string last = fa;
    for (int round = 0; round < rounds; round++) {
        std::fflush(nullptr);
        pid_t pid = fork();
        if (pid == 0) {
            // Starts with vb at i = 0, so the first finished write of the first round already
            // differs from fa.
            for (int i = 0;; i++)
                write(path, "S", "k", (i % 2 ? va : vb).c_str());
        }
        // The kill falls 200 to 8199 microseconds after the fork, so that it hits different points
        // of a write.
        usleep(200 + rng() % 8000);
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        std::string now = slurp(path);
        ASSERT_TRUE(now == fa || now == fb) << "round " << round << ": a mixed file of "
                                            << now.size() << " bytes";
        // Several finished writes may end on the text the round began with, so this counts at
        // least, not exactly, the rounds in which a write got through.
        changed += now != last;
        last = now;
    }
    EXPECT_GT(changed, 0) << "the writer never got a write through; the test proved nothing";
}

} // namespace
