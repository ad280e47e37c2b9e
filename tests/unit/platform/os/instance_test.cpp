// The per-user instance lock: held across processes, freed by a killed holder, and placed in
// the runtime folder or else the profile folder.
#include "platform/os/instance.h"
#include "unit/platform/os/instance_testing.h"
#include "platform/profile/profile_store.h"

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <stdexcept>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Drives the instance lock through a throwaway folder tree, with XDG_RUNTIME_DIR, XDG_CONFIG_HOME
// and HOME deciding where its files land. An answer of 1 means kavsh may start and 0 that another
// process holds the lock; 1 alone does not prove that a lock was taken. Rivals come in two kinds:
// forked children that hold a lock until killed, and this same binary executed again, which tries
// the lock once before main() and exits. The hold belongs to the process and not to a fixture, so
// it has to be released between tests.
extern char **environ;

namespace {

// The folder the entry hands the instance lock: kavsh.ini's, as the environment places it now.
std::string profile_folder() { return profile::real_folder("kavsh.ini"); }

// Started with KAVSH_TEST_INSTANCE_TRY set, this program only tries the lock and ends with
// 10 + instance_acquire()'s answer.
const bool try_lock_child = [] {
    // As a namespace-scope initialiser this runs before main(), so such a child never reaches the
    // tests. Exit status 11 means the lock was had and 10 that it was refused; the status 1 of a
    // failed execve() comes out as -9.
    if (std::getenv("KAVSH_TEST_INSTANCE_TRY") == nullptr)
        return false;
    ::_exit(10 + instance_acquire(profile_folder()));
}();

bool exists(const std::string &path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

class Instance : public testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/kavsh-instance-XXXXXX";
        // With an empty base the paths below would point at the root, "/run" for one, so the setup
        // stops here.
        if (::mkdtemp(tmpl) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        base = tmpl;
        runtime = base + "/run";
        // Only named here, not created: two missing levels that the lock code has to make itself.
        config = base + "/config/nested";
        ::mkdir(runtime.c_str(), 0700);
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    }
    void TearDown() override
    {
        // A hold left by one test would make the next test's first acquire a repeat by the holder
        // instead of a fresh take.
        instance_release();
        // Some tests make base the working folder; step out before it is deleted.
        [[maybe_unused]] int cd = ::chdir("/");
        std::string cmd = "chmod -R u+rwx '" + base + "'; rm -rf '" + base + "'";
        [[maybe_unused]] int rc = std::system(cmd.c_str());
    }

    std::string base, runtime, config;
};

TEST_F(Instance, SecondProcessSeesTheLockHeld)
{
    ASSERT_EQ(instance_acquire(profile_folder()), 1);
    EXPECT_TRUE(exists(runtime + "/kavsh.lock"));
    EXPECT_EQ(instance_acquire(profile_folder()), 1) << "the holder asking again still holds it";
    // The new program image has none of this process's memory, so its 0 comes from the lock
    // itself.
    EXPECT_EQ(acquire_in_new_process(), 0);
    instance_release();
    EXPECT_EQ(acquire_in_new_process(), 1);
}

TEST_F(Instance, KilledHolderFreesTheLock)
{
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    // Forked before this process takes any lock, so the child's hold is its own and not an
    // inherited one.
    pid_t holder = ::fork();
    if (holder == 0) {
        char answer = static_cast<char>('0' + instance_acquire(profile_folder()));
        [[maybe_unused]] ssize_t n = ::write(ready[1], &answer, 1);
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char answer = 0;
    // Blocks until the child has tried the lock. With the write end closed on this side, a child
    // that dies early gives end of file here, not a hang.
    ASSERT_EQ(::read(ready[0], &answer, 1), 1);
    ::close(ready[0]);
    EXPECT_EQ(answer, '1');
    EXPECT_EQ(instance_acquire(profile_folder()), 0);
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    EXPECT_TRUE(exists(runtime + "/kavsh.lock")) << "the file stays; only the lock goes";
    // waitpid() has returned, so the dead holder's descriptors are closed and its lock is gone by
    // now.
    EXPECT_EQ(instance_acquire(profile_folder()), 1);
}

struct Fallback {
    const char *name;
    const char *runtime; // nullptr: unset; '@' stands for the test's folder
};

// gtest picks this up by argument-dependent lookup and shows the name, not the struct's bytes.
void PrintTo(const Fallback &f, std::ostream *os) { *os << f.name; }

class RuntimeUnusable : public Instance, public testing::WithParamInterface<Fallback> {};

TEST_P(RuntimeUnusable, LockGoesToTheProfileFolder)
{
    // "@/file" becomes base + "/file". Both nullptr and "" leave value empty, so the parameter
    // itself is asked again below to tell unset from empty.
    std::string value = GetParam().runtime ? GetParam().runtime : "";
    if (!value.empty() && value[0] == '@')
        value = base + value.substr(1);
    if (GetParam().runtime == nullptr)
        ::unsetenv("XDG_RUNTIME_DIR");
    else
        ::setenv("XDG_RUNTIME_DIR", value.c_str(), 1);
    std::ofstream(base + "/file") << "x";
    ::mkdir((base + "/locked").c_str(), 0500);
    ASSERT_EQ(::chdir(base.c_str()), 0); // where a relative "run" would name the runtime folder
    if (value == base + "/locked" && ::access(value.c_str(), W_OK) == 0)
        GTEST_SKIP() << "this user may write into any folder";

    ASSERT_FALSE(exists(config));
    ASSERT_EQ(instance_acquire(profile_folder()), 1);
    EXPECT_TRUE(exists(config + "/kavsh.lock"));
    // In the "relative" case "run" resolves to this very folder, which exists and is writable, so
    // a lock code that accepted relative paths would be caught here.
    EXPECT_FALSE(exists(runtime + "/kavsh.lock"));
    EXPECT_EQ(acquire_in_new_process(), 0);
}

// The names become part of the test names, so they may hold only letters, digits and underscores.
const Fallback fallbacks[] = {
    {"unset", nullptr},
    {"empty", ""},
    {"missing", "@/missing"},
    {"file", "@/file"},
    {"unwritable", "@/locked"},
    {"relative", "run"},
};

INSTANTIATE_TEST_SUITE_P(Instance, RuntimeUnusable, testing::ValuesIn(fallbacks),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Instance, ProfileFolderDefaultsToHomeConfig)
{
    ::unsetenv("XDG_RUNTIME_DIR");
    ::setenv("HOME", base.c_str(), 1);
    ASSERT_EQ(::chdir(base.c_str()), 0);
    // Both values must count as not set. From base, "config/nested" would name the config folder,
    // which is why that place is checked to be empty.
    for (const char *config_home : {"", "config/nested"}) {
        SCOPED_TRACE(config_home);
        ::setenv("XDG_CONFIG_HOME", config_home, 1);
        ::unlink((base + "/.config/kavsh.lock").c_str());
        ASSERT_EQ(instance_acquire(profile_folder()), 1);
        EXPECT_TRUE(exists(base + "/.config/kavsh.lock"));
        EXPECT_FALSE(exists(config + "/kavsh.lock"));
        // Without this the second round would only be the holder asking again, and no file would
        // need to appear.
        instance_release();
    }
}

TEST_F(Instance, NowhereToLockStillStarts)
{
    ::unsetenv("XDG_RUNTIME_DIR");
    // A folder below a plain file cannot be made by anyone, root included, so this case needs no
    // skip.
    std::ofstream(base + "/file") << "x";
    ::setenv("XDG_CONFIG_HOME", (base + "/file/config").c_str(), 1);
    EXPECT_EQ(instance_acquire(profile_folder()), 1);
    EXPECT_EQ(acquire_in_new_process(), 1) << "without a lock file nothing is held";
}

// The lock tied to the profile: no other runtime folder, no lock file removed or replaced
// while kavsh runs lets a second one in.
TEST_F(Instance, TheProfileLockHoldsWhateverElseChanges)
{
    ASSERT_EQ(instance_acquire(profile_folder()), 1);
    const std::string lock = config + "/kavsh.lock";
    // The runtime folder is usable here too, yet the lock file beside the profile exists: one
    // acquire covers both places.
    EXPECT_EQ(instance_lock_path(profile_folder()), lock);
    struct stat st;
    ASSERT_EQ(::stat(lock.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);

    ::mkdir((base + "/run2").c_str(), 0700);
    ::setenv("XDG_RUNTIME_DIR", (base + "/run2").c_str(), 1);
    EXPECT_EQ(acquire_in_new_process(), 0) << "another runtime folder";
    ::unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(acquire_in_new_process(), 0) << "no runtime folder";
    // Unlinking takes away the name, not the holder's open file. A newcomer could create and lock
    // a new file here, so the 0 below must come from something other than this name.
    ASSERT_EQ(::unlink(lock.c_str()), 0);
    EXPECT_EQ(acquire_in_new_process(), 0) << "the lock file removed";
    ::unlink(lock.c_str());
    ASSERT_EQ(::mkdir(lock.c_str(), 0700), 0);
    EXPECT_EQ(acquire_in_new_process(), 0) << "the lock file replaced by a folder";
    instance_release();
    ::rmdir(lock.c_str());
    EXPECT_EQ(acquire_in_new_process(), 1) << "free again once the holder ends";
}

// A lock file that is a planted link, or someone else's file, is never followed or taken:
// kavsh says so and guards the profile by its folder.
TEST_F(Instance, ALockThatIsNotTheUsersIsToldAndNotFollowed)
{
    ::unsetenv("XDG_RUNTIME_DIR");
    ASSERT_EQ(::system(("mkdir -p '" + config + "'").c_str()), 0);
    const std::string lock = config + "/kavsh.lock", target = base + "/planted";
    // The target does not exist, so opening through the link with creation would leave a file
    // there for the check below to find.
    ASSERT_EQ(::symlink(target.c_str(), lock.c_str()), 0);
    ASSERT_EQ(instance_acquire(profile_folder()), 1);
    EXPECT_FALSE(exists(target)) << "the link was followed";
    EXPECT_NE(instance_problem().find(lock), std::string::npos);
    // The message is told in English and in German; one word of each is looked for.
    EXPECT_NE(instance_problem().find("instead"), std::string::npos) << instance_problem();
    EXPECT_NE(instance_problem().find("stattdessen"), std::string::npos) << instance_problem();
    EXPECT_EQ(acquire_in_new_process(), 0) << "the folder's lock still keeps a second one out";
    instance_release();
    ::unlink(lock.c_str());

    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can make a lock file that belongs to someone else";
    std::ofstream(lock) << "";
    ASSERT_EQ(::chown(lock.c_str(), 65534, 65534), 0);
    ASSERT_EQ(instance_acquire(profile_folder()), 1);
    EXPECT_NE(instance_problem().find(lock), std::string::npos);
    instance_release();

    // Another user also holds the profile's folder: still no silent end.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t holder = ::fork();
    if (holder == 0) {
        // Opened and locked while still root, because base is closed to other users; only then
        // does the holder change its user. It reports '1' only if all three steps worked.
        int fd = ::open(config.c_str(), O_RDONLY | O_DIRECTORY);
        char ok = fd >= 0 && ::flock(fd, LOCK_EX) == 0 && ::setresuid(65534, 65534, 65534) == 0
                      ? '1' : '0';
        [[maybe_unused]] ssize_t n = ::write(ready[1], &ok, 1);
        for (;;)
            ::pause();
    }
    char ok = 0;
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    EXPECT_EQ(ok, '1');
    EXPECT_EQ(instance_acquire(profile_folder()), 1);
    // Neither the lock file nor the folder can be locked now, so kavsh starts unguarded and has to
    // say so.
    EXPECT_NE(instance_problem().find("without a lock"), std::string::npos) << instance_problem();
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
}

}
