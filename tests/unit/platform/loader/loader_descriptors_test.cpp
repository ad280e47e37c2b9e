// Started programs inherit no descriptor of ours and leave no zombie, also over many starts.
#include "loader_support.h"
#include "platform/os/instance.h"
#include "platform/loader/loader.h"
#include "platform/profile/profile_store.h"

#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Started as a child of these tests (KAVSH_TEST_FD_REPORT set), this program appends "child"
// and one line "fd N TARGET" per descriptor above 2 to the report, in one write, and ends.
const bool report_descriptors = [] {
    const char *report = std::getenv("KAVSH_TEST_FD_REPORT");
    if (report == nullptr)
        return false;
    std::string lines = "child\n";
    if (DIR *fds = ::opendir("/proc/self/fd")) {
        while (dirent *e = ::readdir(fds)) {
            int fd = std::atoi(e->d_name);
            if (e->d_name[0] == '.' || fd <= 2 || fd == ::dirfd(fds))
                continue;
            char target[4096];
            ssize_t n = ::readlink((std::string("/proc/self/fd/") + e->d_name).c_str(), target,
                                   sizeof target - 1);
            lines += "fd " + std::to_string(fd) + " " +
                     std::string(target, n > 0 ? static_cast<std::size_t>(n) : 0) + "\n";
        }
        ::closedir(fds);
    }
    int out = ::open(report, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    [[maybe_unused]] ssize_t n = ::write(out, lines.data(), lines.size());
    ::_exit(0);
}();

std::string self_exe()
{
    char buf[4096];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    return std::string(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
}

class Descriptors : public testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("KAVSH_TEST_FD_REPORT", report().c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", dir.path.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
        // Descriptors of ours: the instance lock, a file opened close-on-exec, and a stray one
        // opened without it (closed in the child all the same).
        ASSERT_EQ(instance_acquire(profile::real_folder("kavsh.ini")), 1);
        ASSERT_TRUE(exists(dir / "kavsh.lock"));
        own = ::open((dir / "own").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        stray = ::open((dir / "stray").c_str(), O_RDWR | O_CREAT, 0644);
        ASSERT_GE(own, 0);
        ASSERT_GE(stray, 0);
        // A program still running keeps the loader's own watch on it open meanwhile.
        ASSERT_GE(WinExec("sleep 30", SW_SHOW), 32u);
        sleeper = own_children();
        ASSERT_EQ(sleeper.size(), 1u);
    }
    void TearDown() override
    {
        for (int pid : sleeper)
            ::kill(pid, SIGKILL);
        EXPECT_EQ(loader_wait_started(5000), 1);
        ::close(own);
        ::close(stray);
        instance_release();
    }
    std::string report() const { return dir / "report"; }
    std::string child_line() const { return "\"" + self_exe() + "\" --child"; }

    TempDir dir;
    KeepEnv keep_report{"KAVSH_TEST_FD_REPORT"}, keep_run{"XDG_RUNTIME_DIR"},
        keep_config{"XDG_CONFIG_HOME"};
    int own = -1, stray = -1;
    std::vector<int> sleeper;
};

TEST_F(Descriptors, ChildHasOnlyTheStandardThree)
{
    ASSERT_GE(WinExec(child_line().c_str(), SW_SHOW), 32u);
    ASSERT_TRUE(children_are(sleeper));
    EXPECT_EQ(read_file(report()), "child\n");
}

TEST_F(Descriptors, ManyStartsLeaveNoZombieAndNoDescriptor)
{
    const int starts = 200;
    for (int i = 0; i < starts; ++i)
        ASSERT_GE(WinExec(child_line().c_str(), SW_SHOW), 32u) << "start " << i;
    // Without any reaping of ours, only the sleeper may be left.
    EXPECT_TRUE(children_are(sleeper));
    std::string expected;
    for (int i = 0; i < starts; ++i)
        expected += "child\n";
    EXPECT_EQ(read_file(report()), expected);
    // The loader's own descriptors do not grow with the number of starts.
    int open_now = 0;
    if (DIR *fds = ::opendir("/proc/self/fd")) {
        while (dirent *e = ::readdir(fds))
            open_now += e->d_name[0] != '.';
        ::closedir(fds);
    }
    EXPECT_LT(open_now, 20);
}

}
