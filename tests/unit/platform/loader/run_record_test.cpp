// The run record's files and lock: private modes, no line lost by two stores at once, a lock
// that is held, planted or not the user's, dead temporaries, root with a user's folder, a
// folder the user cannot use, a terminal kavsh may not open again, and a run read back by its
// start and pid.
#include "loader_support.h"
#include "platform/loader/loader.h"
#include "platform/loader/run_store.h"
#include "platform/loader/runs.h"
#include "unit/platform/os/plain_user.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

RunInfo failed_run(const std::string &program)
{
    RunInfo run;
    run.program = program;
    run.state = RunState::NotStarted;
    run.code = 2;
    run.started = run.ended = std::chrono::system_clock::now();
    return run;
}

RunInfo ended_run(const std::string &program, int pid)
{
    RunInfo run = failed_run(program);
    run.state = RunState::Exited;
    run.pid = pid;
    run.output = "out\n";
    return run;
}

std::size_t line_count(const std::string &text)
{
    std::size_t n = 0;
    for (char c : text)
        n += c == '\n';
    return n;
}

unsigned mode_of(const std::string &path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 07777;
}

// The record's files are the user's alone, and so is its folder, however it was made.
TEST(RunRecord, FilesArePrivateAndTheFolderMadePrivate)
{
    TempDir dir;
    const std::string folder = dir / "kavsh";
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0); // as a file manager or "mkdir" would make it
    mode_t saved = ::umask(0);
    RunInfo run = ended_run("/bin/true", 4242);
    bool stored = run_store(folder, run);
    ::umask(saved);
    ASSERT_TRUE(stored);
    EXPECT_EQ(mode_of(folder), 0700u);
    EXPECT_EQ(mode_of(folder + "/runs.jsonl"), 0600u);
    EXPECT_EQ(mode_of(run.outputFile), 0600u);
    EXPECT_EQ(mode_of(folder + "/runs.lock"), 0600u);

    const std::string fresh = dir / "state/deeper/kavsh";
    ASSERT_TRUE(run_store_prepare_folder(fresh)) << "what \"Open record folder\" calls";
    EXPECT_EQ(mode_of(fresh), 0700u);
}

// A run found again in the record by the start and pid that name it, in another session: every
// byte of its words, how it ended (exit code, signal, a failed start) and its output.
TEST(RunRecord, ARunIsReadBackByItsStartAndPid)
{
    TempDir dir;
    const std::string folder = dir / "kavsh";
    RunInfo exited = ended_run("/bin/k\xe9v", 4242);
    exited.args = {"-o", "a \"b\"\\c\x01.txt", "caf\xc3\xa9.k"};
    exited.cwd = "/w\td";
    exited.exitCode = 3;
    exited.seconds = 1.5;
    exited.started -= std::chrono::seconds(7);
    RunInfo signalled = ended_run("/bin/sig", 4243);
    signalled.state = RunState::Signalled;
    signalled.signal = SIGTERM;
    RunInfo failed = failed_run("/no/such");
    for (RunInfo *r : {&exited, &signalled, &failed})
        ASSERT_TRUE(run_store(folder, *r));

    RunInfo back;
    ASSERT_TRUE(run_store_find(folder, run_time_text(exited.started), 4242, back));
    EXPECT_EQ(back.program, exited.program);
    EXPECT_EQ(back.args, exited.args);
    EXPECT_EQ(back.cwd, exited.cwd);
    EXPECT_EQ(back.state, RunState::Exited);
    EXPECT_EQ(back.exitCode, 3);
    EXPECT_DOUBLE_EQ(back.seconds, 1.5);
    EXPECT_EQ(back.output, "out\n");
    EXPECT_EQ(run_time_text(back.started), run_time_text(exited.started));
    ASSERT_TRUE(run_store_find(folder, run_time_text(signalled.started), 4243, back));
    EXPECT_EQ(back.state, RunState::Signalled);
    EXPECT_EQ(back.signal, SIGTERM);
    ASSERT_TRUE(run_store_find(folder, run_time_text(failed.started), 0, back));
    EXPECT_EQ(back.state, RunState::NotStarted);
    EXPECT_EQ(back.program, "/no/such");
    EXPECT_FALSE(back.output.empty()) << "the failure's text";
    // Another pid, another start, or no record: not that run.
    EXPECT_FALSE(run_store_find(folder, run_time_text(exited.started), 4243, back));
    EXPECT_FALSE(run_store_find(folder, "1999-01-01T00:00:00+00:00", 4242, back));
    EXPECT_FALSE(run_store_find(dir / "none", run_time_text(exited.started), 4242, back));
}

// Two kavsh storing at once: every run of both is in the record, each line whole.
TEST(RunRecord, TwoStoringAtOnceLoseNoLine)
{
    TempDir dir;
    const std::string folder = dir / "kavsh";
    const int per_process = RUNS_KEPT / 2;
    pid_t writers[2];
    for (pid_t &pid : writers) {
        pid = ::fork();
        if (pid == 0) {
            for (int i = 0; i < per_process; ++i) {
                RunInfo run = failed_run("/nonexistent/" + std::to_string(::getpid()) + "-" +
                                         std::to_string(i));
                if (!run_store(folder, run))
                    ::_exit(1);
            }
            ::_exit(0);
        }
    }
    for (pid_t pid : writers) {
        int status = -1;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::string text = read_file(folder + "/runs.jsonl");
    EXPECT_EQ(line_count(text), 2u * per_process) << text;
    for (pid_t pid : writers)
        EXPECT_NE(text.find("/nonexistent/" + std::to_string(pid) + "-" +
                            std::to_string(per_process - 1) + "\""),
                  std::string::npos);
}

// A runs.lock held by anyone, or planted as a link, never holds the store for long: that run
// goes unrecorded with a line on standard error, and the record stays as it was.
TEST(RunRecord, ALockThatCannotBeHadLosesThatRunOnly)
{
    TempDir dir;
    const std::string folder = dir / "kavsh";
    RunInfo first = failed_run("/first");
    ASSERT_TRUE(run_store(folder, first));
    const std::string before = read_file(folder + "/runs.jsonl");

    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t holder = ::fork();
    if (holder == 0) {
        int fd = ::open((folder + "/runs.lock").c_str(), O_RDWR);
        char ok = fd >= 0 && ::flock(fd, LOCK_EX) == 0 ? '1' : '0';
        [[maybe_unused]] ssize_t n = ::write(ready[1], &ok, 1);
        for (;;)
            ::pause();
    }
    char ok = 0;
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    ASSERT_EQ(ok, '1');
    testing::internal::CaptureStderr();
    auto t0 = std::chrono::steady_clock::now();
    RunInfo second = failed_run("/second");
    bool stored = run_store(folder, second);
    auto took = std::chrono::steady_clock::now() - t0;
    RunInfo third = failed_run("/third");
    bool storedAgain = run_store(folder, third);
    auto tookBoth = std::chrono::steady_clock::now() - t0;
    std::string said = testing::internal::GetCapturedStderr();
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    EXPECT_FALSE(stored);
    EXPECT_FALSE(storedAgain);
    EXPECT_GE(took, std::chrono::milliseconds(RUN_STORE_WAIT_MS));
    EXPECT_LT(tookBoth, std::chrono::milliseconds(RUN_STORE_WAIT_MS + 1500))
        << "a store right after one that waited in vain does not wait again";
    EXPECT_NE(said.find(folder + "/runs.lock is held by another process"), std::string::npos)
        << said;
    EXPECT_NE(said.find("this run is not recorded"), std::string::npos) << said;
    EXPECT_EQ(read_file(folder + "/runs.jsonl"), before);

    // A planted link in the lock's place is not followed.
    ::unlink((folder + "/runs.lock").c_str());
    ASSERT_EQ(::symlink((dir / "planted").c_str(), (folder + "/runs.lock").c_str()), 0);
    testing::internal::CaptureStderr();
    RunInfo fourth = failed_run("/fourth");
    EXPECT_FALSE(run_store(folder, fourth));
    said = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(exists(dir / "planted"));
    EXPECT_NE(said.find("is not a file of this user"), std::string::npos) << said;
    EXPECT_EQ(read_file(folder + "/runs.jsonl"), before);
}

// A store killed between its temporary and its rename leaves nothing behind for good: the next
// store removes dead temporaries of both namings, and nothing else.
TEST(RunRecord, DeadTemporariesAreRemoved)
{
    TempDir dir;
    const std::string folder = dir / "kavsh";
    ASSERT_TRUE(run_store_prepare_folder(folder));
    write_file(folder + "/runs.jsonl.tmp-12345", "dead copy\n", 0600);
    write_file(folder + "/.runs.jsonl.tmpAb12Cd", "dead copy\n", 0600);
    write_file(folder + "/runs.jsonl.tmp-notapid", "not ours\n", 0600);
    ASSERT_EQ(::symlink((dir / "elsewhere").c_str(), (folder + "/runs.jsonl.tmp-999").c_str()), 0);
    write_file(dir / "elsewhere", "keep\n", 0600);
    RunInfo run = failed_run("/x");
    ASSERT_TRUE(run_store(folder, run));
    EXPECT_FALSE(exists(folder + "/runs.jsonl.tmp-12345"));
    EXPECT_FALSE(exists(folder + "/.runs.jsonl.tmpAb12Cd"));
    EXPECT_TRUE(exists(folder + "/runs.jsonl.tmp-notapid"));
    EXPECT_EQ(read_file(dir / "elsewhere"), "keep\n");
}

// Root with a user's HOME (su without "-", sudo -E) makes nothing there, and says so.
TEST(RunRecord, RootWithAUsersFolderMakesNothingThere)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can be root in another user's folder";
    TempDir dir;
    const std::string home = dir / "home";
    ASSERT_EQ(::mkdir(home.c_str(), 0755), 0);
    ASSERT_EQ(::chown(home.c_str(), PLAIN_UID, PLAIN_GID), 0);
    const std::string folder = home + "/.local/state/kavsh";
    const std::string err = dir / "stderr";
    // A child: the line is said once per process.
    int answer = [&] {
        pid_t pid = ::fork();
        if (pid == 0) {
            int fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(fd, 2);
            RunInfo run = failed_run("/x");
            ::_exit(run_store(folder, run) ? 1 : 0);
        }
        int status = -1;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }();
    EXPECT_EQ(answer, 0);
    EXPECT_FALSE(exists(home + "/.local")) << "root made a folder in the user's home";
    std::string said = read_file(err);
    EXPECT_NE(said.find("runs as root with another user's folder"), std::string::npos) << said;
    EXPECT_NE(said.find("runs are shown in the window only"), std::string::npos) << said;
}

// A user's kavsh that finds its record folder unusable (left by root, or made read-only) says
// so once, and each run only goes unrecorded.
TEST(RunRecord, AFolderTheUserCannotUseIsToldOnce)
{
    TempDir dir;
    ::chmod(dir.path.c_str(), 0755);
    const std::string folder = dir / "kavsh";
    ASSERT_EQ(::mkdir(folder.c_str(), 0500), 0); // root's as the plain user sees it, else read-only
    const std::string err = dir / "stderr";
    write_file(err, "", 0666);
    int answer = as_plain_user([&] {
        RunInfo a = failed_run("/a"), b = failed_run("/b");
        return (run_store(folder, a) ? 1 : 0) + (run_store(folder, b) ? 2 : 0);
    }, err);
    EXPECT_EQ(answer, 0);
    std::string said = read_file(err);
    const std::string line = "The record folder " + folder + " cannot be made, is not this "
                             "user's or cannot be written to; runs are not recorded.";
    EXPECT_NE(said.find(line), std::string::npos) << said;
    EXPECT_EQ(said.find(line), said.rfind(line)) << "said more than once: " << said;
    EXPECT_FALSE(exists(folder + "/runs.jsonl"));
}

// A terminal kavsh may not open again (another user's, after su) and that takes no more is
// never written to with a blocking write: the runs end and are recorded all the same.
TEST(RunRecord, ATerminalThatCannotBeReopenedHoldsUpNothing)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a terminal this user may not open needs root to make";
    int master = -1, slave = -1;
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
        GTEST_SKIP() << "no pseudo terminal here";
    ::fchmod(slave, 0600); // root's own, as a terminal is after su
    TempDir dir;
    ::chmod(dir.path.c_str(), 0777);
    const std::string state = dir / "state";
    ASSERT_EQ(::mkdir(state.c_str(), 0700), 0);
    ASSERT_EQ(::chown(state.c_str(), PLAIN_UID, PLAIN_GID), 0);
    // Nobody reads the master: the terminal fills up and stays full.
    int answer = as_plain_user([&] {
        ::setenv("XDG_STATE_HOME", state.c_str(), 1);
        if (::dup2(slave, 2) < 0)
            return 10;
        if (::open("/proc/self/fd/2", O_WRONLY | O_NONBLOCK) >= 0)
            return 11; // the terminal could be opened again: nothing to test
        alarm(20); // a reaper stuck on the terminal ends the child instead of the suite
        for (int i = 0; i < 3; ++i)
            WinExec("head -c 300000 /dev/zero", SW_SHOW);
        if (loader_wait_started(5000) != 1)
            return 12;
        std::vector<RunInfo> runs = runs_snapshot();
        for (const RunInfo &r : runs)
            if (r.state != RunState::Exited || r.outputFile.empty())
                return 13;
        return runs.size() == 3 ? 0 : 14;
    });
    ::close(master);
    ::close(slave);
    EXPECT_EQ(answer, 0);
}

} // namespace
