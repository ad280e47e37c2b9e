// The safe-file module: lock files that cannot be turned against their user, their wait, the
// atomic replace's mode, owner and order, and the sweep of dead temporaries.
#include "platform/os/safe_file.h"
#include "unit/platform/os/plain_user.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

struct Folder {
    Folder()
    {
        char tmpl[] = "/tmp/kavsh-safe-XXXXXX";
        if (::mkdtemp(tmpl) == nullptr)
            ADD_FAILURE() << "mkdtemp failed";
        path = tmpl;
    }
    ~Folder()
    {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::string operator/(const std::string &name) const { return path + "/" + name; }
    std::string path;
};

bool exists(const std::string &path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

unsigned mode_of(const std::string &path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 07777;
}

std::string slurp(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A child process that holds an exclusive flock on path until it is killed.
struct Holder {
    explicit Holder(const std::string &path)
    {
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        pid = ::fork();
        if (pid == 0) {
            int fd = ::open(path.c_str(), O_RDWR | O_CREAT, 0600);
            char ok = fd >= 0 && ::flock(fd, LOCK_EX) == 0 ? '1' : '0';
            [[maybe_unused]] ssize_t n = ::write(ready[1], &ok, 1);
            for (;;)
                ::pause();
        }
        char ok = 0;
        held = ::read(ready[0], &ok, 1) == 1 && ok == '1';
        ::close(ready[0]);
        ::close(ready[1]);
    }
    void end()
    {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            pid = -1;
        }
    }
    ~Holder() { end(); }
    pid_t pid = -1;
    bool held = false;
};

// What may lie at a lock file's name; each is refused without following or changing it.
struct Planted {
    const char *name;
    void (*plant)(const Folder &dir, const std::string &lock);
    bool root_only; // the plant needs root; the take then runs as a plain user
};

void PrintTo(const Planted &p, std::ostream *os) { *os << p.name; }

const Planted planted[] = {
    {"link", [](const Folder &dir, const std::string &lock) {
         ASSERT_EQ(::symlink((dir / "target").c_str(), lock.c_str()), 0);
     }, false},
    {"dangling_link_to_a_folder", [](const Folder &dir, const std::string &lock) {
         ASSERT_EQ(::symlink((dir / "target/").c_str(), lock.c_str()), 0);
     }, false},
    {"folder", [](const Folder &, const std::string &lock) {
         ASSERT_EQ(::mkdir(lock.c_str(), 0700), 0);
     }, false},
    {"pipe", [](const Folder &, const std::string &lock) {
         ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0);
     }, false},
    {"someone_elses_file", [](const Folder &, const std::string &lock) {
         std::ofstream(lock) << "";
         ASSERT_EQ(::chmod(lock.c_str(), 0666), 0); // open for writing, and still not ours
     }, true},
};

class LockRefused : public testing::TestWithParam<Planted> {};

TEST_P(LockRefused, NeverUsedAndSaidSo)
{
    Folder dir;
    const std::string lock = dir / "x.lock";
    if (GetParam().root_only && ::geteuid() != 0)
        GTEST_SKIP() << "only root can plant a file of another user's";
    GetParam().plant(dir, lock);
    ::chmod(dir.path.c_str(), 0777); // the plain user may write the folder
    struct stat before;
    ASSERT_EQ(::lstat(lock.c_str(), &before), 0);
    auto take = [&] {
        int fd = -1;
        LockTake got = lock_file_take(lock, 200, &fd);
        return got == LockTake::not_ours && fd == -1 ? 0 : 1 + static_cast<int>(got);
    };
    EXPECT_EQ(GetParam().root_only ? as_plain_user(take) : take(), 0);
    struct stat after;
    ASSERT_EQ(::lstat(lock.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode) << "refused, yet changed";
    EXPECT_FALSE(exists(dir / "target")) << "the link was followed";

    std::string text = lock_file_problem(lock, LockTake::not_ours, "X-de.", "X-en.");
    EXPECT_EQ(text, "Die Sperrdatei " + lock + " ist keine Datei dieses Benutzers (ein Link, "
                    "ein Ordner oder die eines anderen); X-de.\nThe lock file " + lock +
                    " is not a file of this user (a link, a folder or someone else's); X-en.");
}

INSTANTIATE_TEST_SUITE_P(SafeFile, LockRefused, testing::ValuesIn(planted),
                         [](const auto &info) { return std::string(info.param.name); });

// A lock file of ours is made private, held exclusively, and taken again once free.
TEST(SafeFileLock, PrivateExclusiveAndRemovedWhenAsked)
{
    Folder dir;
    const std::string lock = dir / "x.lock";
    std::ofstream(lock) << "";
    ASSERT_EQ(::chmod(lock.c_str(), 0644), 0);
    {
        LockFile held;
        ASSERT_EQ(held.take(lock, 0, false), LockTake::held);
        EXPECT_EQ(mode_of(lock), 0600u) << "a lock file others may read is made private";
        // No other taker has it meanwhile, not even shared (flock is per open file).
        int fd = ::open(lock.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        EXPECT_NE(::flock(fd, LOCK_SH | LOCK_NB), 0) << "the lock is not exclusive";
        ::close(fd);
        EXPECT_EQ(lock_file_take(lock, 0, &fd), LockTake::busy);
        EXPECT_EQ(fd, -1);
    }
    EXPECT_TRUE(exists(lock)) << "kept unless asked to go";
    {
        LockFile held;
        ASSERT_EQ(held.take(lock, 0, true), LockTake::held);
    }
    EXPECT_FALSE(exists(lock)) << "removed at release when asked";

    LockFile fresh;
    ASSERT_EQ(fresh.take(dir / "new.lock", 0, false), LockTake::held);
    EXPECT_EQ(mode_of(dir / "new.lock"), 0600u);
    LockFile nowhere;
    EXPECT_EQ(nowhere.take(dir / "missing/x.lock", 0, false), LockTake::failed);
}

// The wait is bounded: a holder that never lets go gives busy after the wait, one that lets
// go within it gives the lock.
TEST(SafeFileLock, WaitsNoLongerThanAsked)
{
    Folder dir;
    const std::string lock = dir / "x.lock";
    Holder holder(lock);
    ASSERT_TRUE(holder.held);
    int fd = -1;
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(lock_file_take(lock, 300, &fd), LockTake::busy);
    auto took = std::chrono::steady_clock::now() - t0;
    EXPECT_GE(took, std::chrono::milliseconds(300));
    EXPECT_LT(took, std::chrono::milliseconds(1500));
    EXPECT_EQ(fd, -1);
    EXPECT_NE(lock_file_problem(lock, LockTake::busy, "a", "b").find("cannot be had"),
              std::string::npos);

    std::thread later([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        holder.end();
    });
    EXPECT_EQ(lock_file_take(lock, 3000, &fd), LockTake::held);
    later.join();
    EXPECT_GE(fd, 0);
    ::close(fd);
}

// A new file gets the mode asked for whatever the umask; an old one's mode is kept; the data
// is on the disk before the rename, the rename before the folder's flush.
TEST(SafeFileReplace, ModeAndOrder)
{
    Folder dir;
    const std::string target = dir / "f";
    mode_t saved = ::umask(0);
    EXPECT_EQ(replace_file(target, "one\n", nullptr, 0600), 1);
    ::umask(saved);
    EXPECT_EQ(mode_of(target), 0600u);
    EXPECT_EQ(slurp(target), "one\n");

    ASSERT_EQ(::chmod(target.c_str(), 04751), 0);
    struct stat old;
    ASSERT_EQ(::stat(target.c_str(), &old), 0);
    static std::vector<std::string> calls;
    calls.clear();
    SafeFileCalls real = safe_file_calls;
    safe_file_calls = {
        [](int fd) {
            struct stat st;
            ::fstat(fd, &st);
            calls.push_back(S_ISDIR(st.st_mode) ? "fsync folder" : "fsync file");
            return ::fsync(fd);
        },
        [](const char *from, const char *to) {
            calls.push_back("rename");
            return ::rename(from, to);
        }};
    EXPECT_EQ(replace_file(target, "two\n", &old, 0600), 1);
    safe_file_calls = real;
    EXPECT_EQ(calls, (std::vector<std::string>{"fsync file", "rename", "fsync folder"}));
    EXPECT_EQ(mode_of(target), 04751u);
    EXPECT_EQ(slurp(target), "two\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path),
                            std::filesystem::directory_iterator()), 1)
        << "no temporary left beside it";
}

// Root writing a new file into a folder of another user's gives the file to that user.
TEST(SafeFileReplace, RootInAnotherUsersFolderLeavesTheUserAFile)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root writes into another user's folder";
    Folder dir;
    const std::string home = dir / "home";
    ASSERT_EQ(::mkdir(home.c_str(), 0755), 0);
    EXPECT_FALSE(root_in_others_folder(home)) << "root's own folder";
    ASSERT_EQ(::chown(home.c_str(), PLAIN_UID, PLAIN_GID), 0);
    EXPECT_TRUE(root_in_others_folder(home));
    EXPECT_TRUE(root_in_others_folder(home + "/missing/deeper")) << "judged by what is there";
    ASSERT_EQ(replace_file(home + "/f", "x", nullptr, 0600), 1);
    struct stat st;
    ASSERT_EQ(::stat((home + "/f").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, PLAIN_UID);
    EXPECT_EQ(st.st_gid, PLAIN_GID);
    EXPECT_EQ(as_plain_user([&] { return root_in_others_folder(home) ? 1 : 0; }), 0)
        << "a plain user is never root";
}

// Only this module's dead temporaries of that one file go: not a live writer's, not a link,
// not another file's or another user's.
TEST(SafeFileReplace, DeadTemporariesAreRemoved)
{
    Folder dir;
    const std::string target = dir / "f";
    std::ofstream(dir / ".f.tmpAb3xYz") << "dead";
    std::ofstream(dir / ".f.tmpLive00") << "live";
    std::ofstream(dir / ".g.tmpAb3xYz") << "other file's";
    std::ofstream(dir / ".f.tmpToolong7") << "not the pattern";
    ASSERT_EQ(::symlink((dir / "elsewhere").c_str(), (dir / ".f.tmpLink00").c_str()), 0);
    std::ofstream(dir / "elsewhere") << "keep";
    Holder live(dir / ".f.tmpLive00");
    ASSERT_TRUE(live.held);
    if (::geteuid() == 0) {
        std::ofstream(dir / ".f.tmpTheirs") << "";
        ASSERT_EQ(::chown((dir / ".f.tmpTheirs").c_str(), PLAIN_UID, PLAIN_GID), 0);
    }
    remove_dead_temporaries(target);
    EXPECT_FALSE(exists(dir / ".f.tmpAb3xYz"));
    EXPECT_TRUE(exists(dir / ".f.tmpLive00"));
    EXPECT_TRUE(exists(dir / ".g.tmpAb3xYz"));
    EXPECT_TRUE(exists(dir / ".f.tmpToolong7"));
    EXPECT_TRUE(exists(dir / ".f.tmpLink00"));
    EXPECT_EQ(slurp(dir / "elsewhere"), "keep");
    if (::geteuid() == 0) {
        EXPECT_TRUE(exists(dir / ".f.tmpTheirs"));
    }
}

} // namespace
