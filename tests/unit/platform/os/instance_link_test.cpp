// The instance lock of a profile that is a link lies beside the link's target, so a kavsh that
// names the target directly and one that names the link share one lock.
#include "platform/os/instance.h"
#include "unit/platform/os/instance_testing.h"
#include "platform/profile/profile_store.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

bool exists(const std::string &path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

TEST(InstanceLink, TheLockLiesBesideTheProfilesTarget)
{
    char tmpl[] = "/tmp/kavsh-instance-link-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    const std::string base = tmpl, linked = base + "/linked", real = base + "/real";
    ASSERT_EQ(::mkdir(linked.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(real.c_str(), 0700), 0);
    std::ofstream(real + "/kavsh.ini") << "[S]\n";
    ASSERT_EQ(::symlink((real + "/kavsh.ini").c_str(), (linked + "/kavsh.ini").c_str()), 0);
    ::unsetenv("XDG_RUNTIME_DIR");
    ::setenv("XDG_CONFIG_HOME", linked.c_str(), 1);

    EXPECT_EQ(instance_lock_path(profile::real_folder("kavsh.ini")), real + "/kavsh.lock");
    ASSERT_EQ(instance_acquire(profile::real_folder("kavsh.ini")), 1);
    EXPECT_TRUE(exists(real + "/kavsh.lock"));
    EXPECT_FALSE(exists(linked + "/kavsh.lock"));
    ::setenv("XDG_CONFIG_HOME", real.c_str(), 1);
    EXPECT_EQ(acquire_in_new_process(), 0) << "a second kavsh on the same profile got in";
    instance_release();
    EXPECT_EQ(acquire_in_new_process(), 1);
    std::string cmd = "rm -rf '" + base + "'";
    [[maybe_unused]] int rc = std::system(cmd.c_str());
}

// Root with a user's folders (su without "-", sudo -E) makes no lock file there, and says what
// it does instead: the user's own kavsh later takes its lock as ever.
TEST(InstanceAsRoot, MakesNoLockInAUsersFolders)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can be root in another user's folder";
    char tmpl[] = "/tmp/kavsh-instance-root-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    const std::string base = tmpl, config = base + "/config", run = base + "/run";
    ASSERT_EQ(::mkdir(config.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(run.c_str(), 0700), 0);
    ASSERT_EQ(::chown(config.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chown(run.c_str(), 65534, 65534), 0);
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
    ASSERT_EQ(instance_acquire(profile::real_folder("kavsh.ini")), 1);
    EXPECT_FALSE(exists(config + "/kavsh.lock"));
    EXPECT_FALSE(exists(run + "/kavsh.lock"));
    EXPECT_NE(instance_problem().find("makes nothing there"), std::string::npos)
        << instance_problem();
    EXPECT_EQ(acquire_in_new_process(), 0) << "the profile's folder is still locked";
    instance_release();
    std::string cmd = "rm -rf '" + base + "'";
    [[maybe_unused]] int rc = std::system(cmd.c_str());
}

} // namespace
