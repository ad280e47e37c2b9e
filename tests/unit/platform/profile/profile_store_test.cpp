// Profile writes inside a session (the program's run): kept in memory, one replace per flush,
// merged under the write lock with what other writers did, reads checked once per message; and
// the replace itself: its order of calls, a kill at each of them, leftovers, attributes.
#include "platform/entry/run_program.h"
#include "platform/profile/profile_disk.h"
#include "platform/profile/profile_store.h"
#include "platform/win.h"
#include "unit/platform/profile/profile_testing.h"

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

using profile_testing::exists;
using profile_testing::Recorder;
using profile_testing::slurp;
using profile_testing::spit;
using profile_testing::TempDir;

namespace {

std::string read(const std::string &path, const char *section, const char *key)
{
    char buf[512];
    int n = GetPrivateProfileString(section, key, "<none>", buf, sizeof buf, path.c_str());
    return std::string(buf, static_cast<std::size_t>(n));
}

int write(const std::string &path, const char *section, const char *key, const char *value)
{
    return WritePrivateProfileString(section, key, value, path.c_str());
}

// The names in a folder, sorted.
std::vector<std::string> names_in(const std::string &dir)
{
    std::vector<std::string> out;
    for (auto &e : std::filesystem::directory_iterator(dir))
        out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

// A session of the store for one test, flushed as the program's run flushes it; the cache starts
// and ends empty.
class Session : public ::testing::Test {
protected:
    void SetUp() override
    {
        wire_settings_flush();
        profile::clear_cache();
        profile::begin_session();
    }
    void TearDown() override
    {
        profile::end_session();
        profile::clear_cache();
    }
    TempDir dir;
    std::string path = dir.file("p.ini");
};

TEST_F(Session, WritesStayInMemoryUntilTheMessageIsHandledThenOneReplace)
{
    spit(path, "[S]\nk=old\n");
    Recorder rec;
    for (int i = 0; i < 16; i++) {
        std::string key = "k" + std::to_string(i);
        ASSERT_EQ(write(path, "S", key.c_str(), "new"), 1);
        EXPECT_EQ(read(path, "S", key.c_str()), "new") << "a read right after a write";
    }
    EXPECT_EQ(slurp(path), "[S]\nk=old\n") << "nothing reached the disk yet";
    profile::message_handled();
    EXPECT_EQ(rec.renames(), 1);
    EXPECT_EQ(std::count(rec.log.begin(), rec.log.end(), "fsync file") +
                  std::count(rec.log.begin(), rec.log.end(), "fsync folder"),
              2);
    EXPECT_EQ(read(path, "S", "k15"), "new");
    EXPECT_NE(slurp(path).find("k15=new\n"), std::string::npos);
    profile::message_handled();
    EXPECT_EQ(rec.renames(), 1) << "nothing pending, nothing written";
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"p.ini"});
}

TEST_F(Session, ReadsLookAtTheFileOncePerMessage)
{
    spit(path, "[S]\nk=1\n");
    EXPECT_EQ(read(path, "S", "k"), "1");
    spit(path, "[S]\nk=22\n");
    EXPECT_EQ(read(path, "S", "k"), "1") << "within one message the file is looked at once";
    profile::message_handled();
    EXPECT_EQ(read(path, "S", "k"), "22") << "the next message sees the outside change";
}

TEST_F(Session, AFileMadeRemovedOrReplacedByAnotherProgramIsSeenByTheNextMessage)
{
    EXPECT_EQ(read(path, "S", "k"), "<none>");
    spit(path, "[S]\nk=1\n");
    EXPECT_EQ(read(path, "S", "k"), "<none>") << "within one message the file is looked at once";
    profile::message_handled();
    EXPECT_EQ(read(path, "S", "k"), "1") << "made";
    ASSERT_EQ(unlink(path.c_str()), 0);
    profile::message_handled();
    EXPECT_EQ(read(path, "S", "k"), "<none>") << "removed";
    ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
    profile::message_handled();
    EXPECT_EQ(read(path, "S", "k"), "<none>") << "a folder in its place";
    ASSERT_EQ(rmdir(path.c_str()), 0);
    spit(path, "[S]\nk=2\n");
    profile::message_handled();
    EXPECT_EQ(read(path, "S", "k"), "2") << "made again";
}

TEST_F(Session, AFlushMergesWithWhatAnotherWriterDidMeanwhile)
{
    spit(path, "[S]\na=1\n");
    ASSERT_EQ(read(path, "S", "a"), "1");
    ASSERT_EQ(write(path, "S", "mine", "x"), 1);
    spit(path, "[S]\na=2\ntheirs=y\n"); // another program, before our flush
    ASSERT_EQ(profile::flush_all(), 1);
    EXPECT_EQ(slurp(path), "[S]\na=2\ntheirs=y\nmine=x\n");
}

TEST_F(Session, AFailedFlushKeepsTheWritesForTheNextOne)
{
    spit(path, "[S]\nk=1\n");
    ASSERT_EQ(write(path, "S", "k", "2"), 1);
    // A folder where the write lock belongs: no writer may replace the file now.
    const std::string lock = profile::write_lock_path(path);
    ASSERT_EQ(mkdir(lock.c_str(), 0700), 0);
    EXPECT_EQ(profile::flush(path), 0);
    EXPECT_EQ(WritePrivateProfileString(nullptr, nullptr, nullptr, path.c_str()), FALSE);
    EXPECT_EQ(slurp(path), "[S]\nk=1\n");
    EXPECT_EQ(read(path, "S", "k"), "2");
    ASSERT_EQ(rmdir(lock.c_str()), 0);
    EXPECT_EQ(WritePrivateProfileString(nullptr, nullptr, nullptr, path.c_str()), TRUE);
    EXPECT_EQ(slurp(path), "[S]\nk=2\n");
}

TEST_F(Session, AStartedProgramSeesTheWritesBeforeIt)
{
    ASSERT_EQ(write(path, "S", "k", "v"), 1);
    EXPECT_FALSE(exists(path));
    WinExec("/nonexistent/kavsh-test-program", SW_SHOW);
    EXPECT_EQ(slurp(path), "[S]\nk=v\n");
}

TEST_F(Session, TheConfigFolderIsFixedForTheSession)
{
    const char *old = std::getenv("XDG_CONFIG_HOME");
    std::string before = profile::resolve("kavsh.ini");
    setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
    EXPECT_EQ(profile::resolve("kavsh.ini"), before);
    profile::end_session();
    EXPECT_EQ(profile::resolve("kavsh.ini"), dir.file("kavsh.ini"));
    profile::begin_session();
    if (old)
        setenv("XDG_CONFIG_HOME", old, 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}

// A relative HOME or XDG_CONFIG_HOME would move with the current folder: they count as unset.
TEST(ProfilePlace, RelativeHomeOrConfigHomeCountsAsUnset)
{
    const char *old_home = std::getenv("HOME"), *old_xdg = std::getenv("XDG_CONFIG_HOME");
    std::string home_before = old_home ? old_home : "", xdg_before = old_xdg ? old_xdg : "";
    struct Case {
        const char *home, *xdg;
    } cases[] = {{"rel", nullptr}, {"rel", "also/rel"}, {"", "also/rel"}};
    for (const Case &c : cases) {
        setenv("HOME", c.home, 1);
        if (c.xdg)
            setenv("XDG_CONFIG_HOME", c.xdg, 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        std::string p = profile::resolve("kavsh.ini");
        ASSERT_FALSE(p.empty());
        EXPECT_EQ(p[0], '/') << c.home;
        EXPECT_EQ(p.find("rel"), std::string::npos) << p;
    }
    old_home ? setenv("HOME", home_before.c_str(), 1) : unsetenv("HOME");
    old_xdg ? setenv("XDG_CONFIG_HOME", xdg_before.c_str(), 1) : unsetenv("XDG_CONFIG_HOME");
}

// The data must be on the disk before the rename, and the rename before the folder's fsync; a
// power loss cannot be had in a test, so the order of the calls is checked instead.
TEST(ProfileReplace, DataIsSyncedBeforeTheRenameAndTheRenameAfterIt)
{
    TempDir dir;
    std::string path = dir.file("p.ini");
    for (bool exists_before : {false, true}) {
        if (exists_before)
            spit(path, "[S]\nk=1\n");
        Recorder rec;
        ASSERT_EQ(write(path, "S", "k", exists_before ? "2" : "1"), 1);
        EXPECT_EQ(rec.log, (std::vector<std::string>{"fsync file", "rename", "fsync folder"}));
    }
}

// What a kill during a full save leaves: killed before and after each fsync and rename, the
// file is the old one or the new one, and the next write removes what the killed one left.
int kill_at = 0, kill_count = 0;
void maybe_die()
{
    if (++kill_count == kill_at)
        raise(SIGKILL);
}
int dying_fsync(int fd)
{
    maybe_die();
    int r = ::fsync(fd);
    maybe_die();
    return r;
}
int dying_rename(const char *from, const char *to)
{
    maybe_die();
    int r = ::rename(from, to);
    maybe_die();
    return r;
}

TEST(ProfileReplace, AKillAtEveryCallOfAFullSaveLeavesOldOrNew)
{
    TempDir dir;
    std::string path = dir.file("p.ini");
    const std::string old_file = "[S]\nk0=old\nk1=old\nk2=old\n";
    const std::string new_file = "[S]\nk0=new\nk1=new\nk2=new\n";
    int old_seen = 0, new_seen = 0;
    for (int at = 1; at <= 7; at++) {
        spit(path, old_file);
        std::fflush(nullptr);
        pid_t pid = fork();
        if (pid == 0) {
            kill_at = at;
            profile::disk_calls = {dying_fsync, dying_rename};
            profile::begin_session();
            for (const char *k : {"k0", "k1", "k2"})
                write(path, "S", k, "new");
            profile::end_session();
            _exit(0);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        std::string now = slurp(path);
        ASSERT_TRUE(now == old_file || now == new_file) << "killed at call " << at << ": " << now;
        (now == old_file ? old_seen : new_seen)++;
        EXPECT_EQ(at == 7 ? WIFEXITED(status) : WIFSIGNALED(status), true)
            << "killed at call " << at << " (a full save makes six such calls)";
        // The next writer cleans up after the killed one.
        profile::clear_cache();
        ASSERT_EQ(write(path, "T", "k", "v"), 1);
        EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"p.ini"}) << at;
    }
    EXPECT_EQ(old_seen, 3) << "killed before the rename";
    EXPECT_EQ(new_seen, 4) << "killed after it, or not at all";
}

TEST(ProfileReplace, TwoWritersLoseNoKey)
{
    TempDir dir;
    std::string path = dir.file("p.ini");
    std::string tool = std::string(KAVSH_BINARY_DIR) + "/kavsh-profile";
    // A large file makes each read-merge-replace take a while, so that the writers overlap.
    const std::string pad = "; " + std::string(1 << 19, '-') + "\n";
    spit(path, pad);
    std::vector<pid_t> writers;
    for (int w = 0; w < 2; w++) {
        std::string script = dir.file("script" + std::to_string(w));
        std::string lines;
        for (int i = 0; i < 500; i++)
            lines += "W\t" + path + "\tS\tw" + std::to_string(w) + "k" + std::to_string(i) +
                     "\tv\n";
        spit(script, lines);
        std::fflush(nullptr);
        pid_t pid = fork();
        if (pid == 0) {
            int in = open(script.c_str(), O_RDONLY), out = open("/dev/null", O_WRONLY);
            dup2(in, 0);
            dup2(out, 1);
            execl(tool.c_str(), tool.c_str(), static_cast<char *>(nullptr));
            _exit(127);
        }
        writers.push_back(pid);
    }
    for (pid_t pid : writers) {
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::string all = slurp(path);
    EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 1002)
        << "the comment, a section line and 1,000 keys";
    for (int w = 0; w < 2; w++)
        for (int i = 0; i < 500; i++) {
            std::string key = "w" + std::to_string(w) + "k" + std::to_string(i);
            EXPECT_NE(all.find("\n" + key + "=v\n"), std::string::npos) << key;
        }
}

TEST(ProfileReplace, RemovesOnlyItsOwnDeadTemporaries)
{
    TempDir dir;
    std::string path = dir.file("p.ini");
    spit(path, "[S]\nk=1\n");
    for (const char *name : {".p.ini.tmpAbC123", ".p.ini.tmpzzzzzz", ".p.ini.tmpheld00",
                             ".p.ini.backup", ".p.ini.tmp1234567", ".q.ini.tmpAbC123"})
        spit(dir.file(name), "x");
    // A live writer holds its temporary.
    int held = open(dir.file(".p.ini.tmpheld00").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    ASSERT_EQ(write(path, "S", "k", "2"), 1);
    close(held);
    EXPECT_EQ(names_in(dir.path()),
              (std::vector<std::string>{".p.ini.backup", ".p.ini.tmp1234567", ".p.ini.tmpheld00",
                                        ".q.ini.tmpAbC123", "p.ini"}));
}

TEST(ProfileReplace, ExtendedAttributesAreCarriedOver)
{
    TempDir dir;
    std::string path = dir.file("p.ini");
    spit(path, "[S]\nk=1\n");
    if (setxattr(path.c_str(), "user.kavsh-test", "yes", 3, 0) != 0)
        GTEST_SKIP() << "this file system keeps no user attributes";
    ASSERT_EQ(write(path, "S", "k", "2"), 1);
    char value[8] = {};
    EXPECT_EQ(getxattr(path.c_str(), "user.kavsh-test", value, sizeof value), 3);
    EXPECT_STREQ(value, "yes");
}

// Every mode bit stays: set-id and sticky bits too, not only the permissions.
TEST(ProfileReplace, AllTwelveModeBitsAreKept)
{
    TempDir dir;
    std::string path = dir.file("p.ini");
    for (mode_t mode : {0600, 0640, 02640, 04640, 01640, 06750, 07700}) {
        spit(path, "[S]\nk=1\n");
        ASSERT_EQ(chmod(path.c_str(), mode), 0);
        struct stat st;
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        if ((st.st_mode & 07777) != mode)
            continue; // the file system would not take this mode for a file of ours
        ASSERT_EQ(write(path, "S", "k", "2"), 1) << std::oct << mode;
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode) << std::oct << mode;
    }
}

// A file its owner may not write is not replaced, for root too; outside a session and inside.
TEST(ProfileReplace, AReadOnlyProfileIsNotReplaced)
{
    TempDir dir;
    std::string path = dir.file("p.ini");
    for (mode_t mode : {0444, 0400, 0044, 0000}) {
        for (bool session : {false, true}) {
            spit(path, "[S]\nk=1\n");
            ASSERT_EQ(chmod(path.c_str(), mode), 0);
            profile::clear_cache();
            if (session)
                profile::begin_session();
            EXPECT_EQ(write(path, "S", "k", "2"), 0) << std::oct << mode;
            EXPECT_EQ(write(path, "T", "new", "2"), 0) << std::oct << mode;
            if (session) {
                EXPECT_EQ(profile::end_session(), 1) << "nothing was taken, nothing is pending";
            }
            chmod(path.c_str(), 0600);
            EXPECT_EQ(slurp(path), "[S]\nk=1\n") << std::oct << mode;
        }
    }
}

TEST(ProfileReplace, AnImmutableProfileIsNotReplaced)
{
    TempDir dir;
    std::string path = dir.file("p.ini");
    spit(path, "[S]\nk=1\n");
    std::string cmd = "chattr +i '" + path + "' 2>/dev/null";
    if (std::system(cmd.c_str()) != 0)
        GTEST_SKIP() << "cannot make a file immutable here (needs chattr and the capability)";
    EXPECT_EQ(write(path, "S", "k", "2"), 0);
    cmd = "chattr -i '" + path + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    EXPECT_EQ(slurp(path), "[S]\nk=1\n");
}

// Links in a sticky folder that anyone may write to (such as /tmp), as the kernel's
// protected-symlinks rule treats them.
class SharedFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        shared = dir.file("shared");
        ASSERT_EQ(mkdir(shared.c_str(), 0777), 0);
        ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
        profile::clear_cache();
    }
    TempDir dir;
    std::string shared, link = dir.file("shared/p.ini"), target = dir.file("target.ini");
};

TEST_F(SharedFolder, ADanglingLinkThereCreatesNothing)
{
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    EXPECT_EQ(write(link, "S", "k", "v"), 0);
    EXPECT_FALSE(exists(target));
}

TEST_F(SharedFolder, AnOwnLinkToAnExistingFileIsFollowed)
{
    spit(target, "[S]\nk=1\n");
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    EXPECT_EQ(write(link, "S", "k", "2"), 1);
    EXPECT_EQ(slurp(target), "[S]\nk=2\n");
}

TEST_F(SharedFolder, ALinkOfAnotherUserIsNotFollowed)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can give a link to another user";
    spit(target, "[S]\nk=1\n");
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    ASSERT_EQ(lchown(link.c_str(), 65534, 65534), 0);
    EXPECT_EQ(write(link, "S", "k", "2"), 0);
    EXPECT_EQ(slurp(target), "[S]\nk=1\n");
    // One the folder's owner made is followed, as the kernel would.
    ASSERT_EQ(chown(shared.c_str(), 65534, 65534), 0);
    EXPECT_EQ(write(link, "S", "k", "2"), 1);
    EXPECT_EQ(slurp(target), "[S]\nk=2\n");
}

// The write lock: never through a link, only a regular file of the user's.
TEST(ProfileLock, ALinkOrAFolderOrSomeoneElsesLockRefusesTheWrite)
{
    TempDir dir;
    std::string path = dir.file("p.ini");
    std::string lock = profile::write_lock_path(path);
    EXPECT_EQ(lock, dir.file(".p.ini.lock"));
    std::string elsewhere = dir.file("elsewhere");
    ASSERT_EQ(symlink(elsewhere.c_str(), lock.c_str()), 0);
    EXPECT_EQ(write(path, "S", "k", "v"), 0);
    EXPECT_FALSE(exists(elsewhere)) << "the lock's link was followed";
    EXPECT_FALSE(exists(path));
    unlink(lock.c_str());
    if (geteuid() == 0) {
        spit(lock, "");
        ASSERT_EQ(chown(lock.c_str(), 65534, 65534), 0);
        EXPECT_EQ(write(path, "S", "k", "v"), 0);
        unlink(lock.c_str());
    }
    EXPECT_EQ(write(path, "S", "k", "v"), 1);
    EXPECT_FALSE(exists(lock)) << "the lock file goes with its last writer";
}

// The cache's freshness: whether a parse may answer without reading the file again. A file
// system with whole-second times cannot be had on demand, so the decision is checked itself.
TEST(ProfileFreshness, APossiblyStaleParseIsNeverReused)
{
    struct stat st = {};
    st.st_size = 10;
    st.st_mtim = {1000, 0};
    st.st_ctim = {1000, 0};
    profile::freshness::Stamp s = profile::freshness::stamp_of(st);
    EXPECT_FALSE(profile::freshness::may_reuse(s, true, s)) << "racy: same stamp, maybe new bytes";
    EXPECT_TRUE(profile::freshness::may_reuse(s, false, s));
    profile::freshness::Stamp other = s;
    other.size = 11;
    EXPECT_FALSE(profile::freshness::may_reuse(s, false, other));

    struct Case {
        long mtime_ns;
        timespec read_at;
        bool racy;
    } cases[] = {
        {0, {1001, 999999999}, true},       // whole seconds: 2 s window
        {0, {1002, 0}, false},
        {500000000, {1000, 549999999}, true}, // fine times: 50 ms window
        {500000000, {1000, 550000000}, false},
        {500000000, {999, 0}, true},        // a clock behind the file
    };
    for (const Case &c : cases) {
        profile::freshness::Stamp t = s;
        t.mtim = {1000, c.mtime_ns};
        EXPECT_EQ(profile::freshness::is_racy(t, c.read_at), c.racy)
            << c.mtime_ns << " " << c.read_at.tv_sec << "." << c.read_at.tv_nsec;
    }
}

// The same through the store, with the clock and the stamps the test controls: a rewrite of the
// same size whose stamp stays the same (as on a file system with whole-second times) is seen
// while the parse is racy, and only then.
timespec fake_now{};
timespec fake_clock() { return fake_now; }
struct stat frozen{};
int frozen_stat(const char *, struct stat *st)
{
    *st = frozen;
    return 0;
}

TEST(ProfileFreshness, ASameStampRewriteIsSeenWhileTheParseIsRacy)
{
    TempDir dir;
    std::string path = dir.file("p.ini");
    for (bool racy : {true, false}) {
        spit(path, "[S]\nk=aaaa\n");
        ASSERT_EQ(stat(path.c_str(), &frozen), 0);
        profile::clear_cache();
        profile::freshness::now_clock = fake_clock;
        profile::freshness::stat_call = frozen_stat;
        fake_now = frozen.st_mtim;
        if (!racy)
            fake_now.tv_sec += 10;
        EXPECT_EQ(read(path, "S", "k"), "aaaa");
        spit(path, "[S]\nk=bbbb\n");
        EXPECT_EQ(read(path, "S", "k"), racy ? "bbbb" : "aaaa")
            << (racy ? "a possibly stale parse was reused" : "the frozen stamp did not hold");
        profile::freshness::now_clock = nullptr;
        profile::freshness::stat_call = nullptr;
    }
    profile::clear_cache();
}

} // namespace
