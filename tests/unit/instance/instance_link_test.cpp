// The instance lock of a profile that is a link lies beside the link's target, so a kavsh that
// names the target directly and one that names the link share one lock.
#include "platform/os/instance.h"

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

// instance_acquire's answer in a new process (instance_test.cpp answers KAVSH_TEST_INSTANCE_TRY).
int acquire_in_new_process()
{
    pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("KAVSH_TEST_INSTANCE_TRY", "1", 1);
        char self[] = "/proc/self/exe";
        char *argv[] = {self, nullptr};
        ::execve(self, argv, environ);
        ::_exit(1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) - 10 : -1;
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

    EXPECT_EQ(instance_lock_path(), real + "/kavsh.lock");
    ASSERT_EQ(instance_acquire(), 1);
    EXPECT_TRUE(exists(real + "/kavsh.lock"));
    EXPECT_FALSE(exists(linked + "/kavsh.lock"));
    ::setenv("XDG_CONFIG_HOME", real.c_str(), 1);
    EXPECT_EQ(acquire_in_new_process(), 0) << "a second kavsh on the same profile got in";
    instance_release();
    EXPECT_EQ(acquire_in_new_process(), 1);
    std::string cmd = "rm -rf '" + base + "'";
    [[maybe_unused]] int rc = std::system(cmd.c_str());
}

} // namespace
