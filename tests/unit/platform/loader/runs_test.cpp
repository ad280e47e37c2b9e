// The run record: what a run holds, what reaches runs.jsonl, retention, bounded output, a
// record that cannot be written, what a started program inherits, and runs at kavsh's end.
#include "loader_support.h"
#include "platform/loader/loader.h"
#include "platform/loader/run_store.h"
#include "platform/loader/runs.h"
#include "platform/kavsh.h"
#include "platform/os/notices.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <pty.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// A piece of output as the failures show it: "err 4".
void PrintTo(const OutputSpan &span, std::ostream *os)
{
    *os << (span.stream == OutputStream::Out ? "out " : span.stream == OutputStream::Err ? "err " : "note ")
        << span.length;
}

namespace {

// Started as a child of these tests with KAVSH_TEST_LEAVE_RUNNING naming a state folder, this
// program starts a long sleeper and ends at once, as kavsh does when the user exits.
const bool leave_running = [] {
    const char *state = std::getenv("KAVSH_TEST_LEAVE_RUNNING");
    if (state == nullptr)
        return false;
    ::setenv("XDG_STATE_HOME", state, 1);
    ::unsetenv("KAVSH_TEST_LEAVE_RUNNING");
    // It writes on after kavsh has ended, then leaves a mark: a write that failed for want of
    // a reader would have ended it first.
    std::string line = std::string("/bin/sh -c \"echo before; sleep 1; echo after; touch ") +
                       state + "/alive; sleep 30\"";
    WinExec(line.c_str(), SW_SHOW);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::exit(0);
}();

std::vector<std::string> lines_of(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::size_t count_outputs(const std::string &folder)
{
    std::size_t n = 0;
    if (DIR *d = ::opendir(folder.c_str())) {
        while (dirent *e = ::readdir(d)) {
            std::string name = e->d_name;
            n += name.size() > 4 && name.compare(name.size() - 4, 4, ".out") == 0;
        }
        ::closedir(d);
    }
    return n;
}

class Runs : public testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("XDG_STATE_HOME", (dir / "state").c_str(), 1);
        ASSERT_EQ(::chdir(dir.path.c_str()), 0);
    }
    void TearDown() override
    {
        for (const RunInfo &r : runs_snapshot())
            if (r.state == RunState::Running)
                ::kill(r.pid, SIGKILL);
        EXPECT_EQ(loader_wait_started(5000), 1);
    }
    // Starts cmdLine, waits for it and answers its run.
    RunInfo run(const std::string &cmdLine)
    {
        UINT code = WinExec(cmdLine.c_str(), SW_SHOW);
        EXPECT_EQ(loader_wait_started(5000), 1);
        std::vector<RunInfo> runs = runs_snapshot();
        EXPECT_FALSE(runs.empty());
        RunInfo last = runs.empty() ? RunInfo{} : runs.back();
        EXPECT_EQ(last.code, code);
        EXPECT_EQ(last.cmdLine, cmdLine);
        return last;
    }
    std::string record_folder() const { return dir / "state/kavsh"; }
    std::string last_line() const
    {
        std::vector<std::string> lines = lines_of(read_file(record_folder() + "/runs.jsonl"));
        return lines.empty() ? "" : lines.back();
    }

    TempDir dir;
    KeepEnv keep_state{"XDG_STATE_HOME"};
    KeepCwd keep_cwd;
};

TEST_F(Runs, ExitCodeOutputAndRecordLine)
{
    RunInfo r = run("/bin/sh -c \"echo out; echo err >&2; exit 3\"");
    EXPECT_EQ(r.state, RunState::Exited);
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.program, "/bin/sh");
    EXPECT_EQ(r.args, (std::vector<std::string>{"-c", "echo out; echo err >&2; exit 3"}));
    EXPECT_EQ(r.cwd, dir.path);
    EXPECT_GT(r.pid, 0);
    EXPECT_TRUE(r.captured);
    EXPECT_EQ(r.output, "out\nerr\n");
    EXPECT_GE(r.ended, r.started);
    EXPECT_EQ(run_failure_text(r, false), "exit code 3");
    EXPECT_EQ(run_failure_text(r, true), "Exit-Code 3");

    struct stat st;
    ASSERT_EQ(::stat(record_folder().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_FALSE(r.outputFile.empty());
    std::string kept;
    std::vector<OutputSpan> spans;
    ASSERT_TRUE(run_output_read(r.outputFile, kept, spans));
    EXPECT_EQ(kept, "out\nerr\n");
    std::string line = last_line();
    EXPECT_EQ(line.find("{\"program\":\"/bin/sh\",\"args\":[\"-c\",\"echo out; echo err >&2; exit 3\"],"
                        "\"cwd\":\"" + dir.path + "\",\"started\":\""),
              0u) << line;
    EXPECT_NE(line.find(",\"pid\":" + std::to_string(r.pid) + ",\"ended\":\""), std::string::npos);
    EXPECT_NE(line.find("\"exit\":3,\"signal\":null,\"seconds\":"), std::string::npos) << line;
    EXPECT_NE(line.find(",\"output\":\"" + r.outputFile + "\",\"error\":null}"), std::string::npos)
        << line;
}

// The descriptor a front end waits on instead of polling: quiet while a run goes on, readable
// once it has ended, quiet again once seen.
TEST_F(Runs, AnEndMakesTheEndDescriptorReadableUntilSeen)
{
    const int fd = runs_end_fd();
    ASSERT_GE(fd, 0);
    runs_end_seen();
    const auto readable = [fd](int ms) {
        pollfd p{fd, POLLIN, 0};
        return ::poll(&p, 1, ms) == 1;
    };
    ASSERT_GT(WinExec("/bin/sleep 30", SW_SHOW), 31u);
    const RunInfo started = runs_snapshot(false).back();
    ASSERT_EQ(started.state, RunState::Running);
    EXPECT_FALSE(readable(100)) << "nothing has ended yet";
    ::kill(started.pid, SIGKILL);
    EXPECT_TRUE(readable(5000)) << "the run's end is told";
    EXPECT_EQ(loader_wait_started(5000), 1);
    runs_end_seen();
    EXPECT_FALSE(readable(0)) << "seen: quiet again";
}

TEST_F(Runs, SignalAndFailedStart)
{
    RunInfo killed = run("/bin/sh -c \"kill -KILL $$\"");
    EXPECT_EQ(killed.state, RunState::Signalled);
    EXPECT_EQ(killed.signal, SIGKILL);
    EXPECT_NE(last_line().find("\"exit\":null,\"signal\":\"KILL\""), std::string::npos) << last_line();

    RunInfo missing = run(dir / "missing");
    EXPECT_EQ(missing.state, RunState::NotStarted);
    EXPECT_EQ(missing.code, LOADER_FILE_NOT_FOUND);
    EXPECT_EQ(run_failure_text(missing, false), "file not found");
    std::string line = last_line();
    EXPECT_NE(line.find("\"pid\":null,\"ended\":null,\"exit\":null,\"signal\":null,\"seconds\":null,"
                        "\"output\":null,\"error\":\"file not found\"}"),
              std::string::npos) << line;

    write_file(dir / "plain", "text\n", 0644);
    EXPECT_EQ(run_failure_text(run(dir / "plain"), true), "kein Programm");
}

// Timestamps carry their zone; strings that are no UTF-8 stay valid JSON.
TEST(RunLine, TimesAndHostileTexts)
{
    RunInfo r;
    r.program = "a\"b\\c\n\x1b[2J\xff\xc3\xa4";
    r.state = RunState::Exited;
    r.pid = 7;
    std::string line = run_json_line(r, "");
    EXPECT_EQ(line.find("{\"program\":\"a\\\"b\\\\c\\u000a\\u001b[2J\\udcff\xc3\xa4\""), 0u)
        << line;
    std::size_t at = line.find("\"started\":\"");
    ASSERT_NE(at, std::string::npos);
    std::string stamp = line.substr(at + 11, 25);
    // 1970-01-01T00:00:00+00:00 in whatever zone: the shape, with a colon in the offset.
    EXPECT_EQ(stamp.size(), 25u);
    EXPECT_EQ(stamp[10], 'T');
    EXPECT_TRUE(stamp[19] == '+' || stamp[19] == '-') << stamp;
    EXPECT_EQ(stamp[22], ':') << stamp;
}

TEST_F(Runs, RetentionKeepsTheNewestHundred)
{
    for (int i = 0; i < 200; ++i)
        ASSERT_GE(WinExec("/bin/true", SW_SHOW), 32u);
    ASSERT_EQ(loader_wait_started(10000), 1);
    WinExec((dir / "missing").c_str(), SW_SHOW); // the newest, with no output file
    ASSERT_EQ(loader_wait_started(10000), 1);
    std::vector<std::string> lines = lines_of(read_file(record_folder() + "/runs.jsonl"));
    EXPECT_EQ(lines.size(), RUNS_KEPT);
    EXPECT_EQ(count_outputs(record_folder()), RUNS_KEPT - 1);
    EXPECT_LE(runs_snapshot().size(), RUNS_KEPT);
    // Every kept line but the failed start's names an output file that is still there.
    int failed = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].find("\"output\":null,\"error\":\"file not found\"") != std::string::npos) {
            ++failed;
            continue;
        }
        std::size_t at = lines[i].find("\"output\":\"");
        ASSERT_NE(at, std::string::npos) << lines[i];
        std::string path = lines[i].substr(at + 10, lines[i].find('"', at + 10) - at - 10);
        EXPECT_TRUE(exists(path)) << path;
    }
    EXPECT_EQ(failed, 1);
}

TEST_F(Runs, OutputKeepsItsFirstAndLastPart)
{
    std::string all;
    for (int i = 1; i <= 100000; ++i)
        all += std::to_string(i) + "\n";
    RunInfo r = run("seq 1 100000");
    std::string head = all.substr(0, RUN_OUTPUT_PART);
    std::string tail = all.substr(all.size() - RUN_OUTPUT_PART);
    std::string note = "\n[... " + std::to_string(all.size() - 2 * RUN_OUTPUT_PART) +
                       " bytes left out ...]\n";
    EXPECT_EQ(r.output.size(), head.size() + note.size() + tail.size());
    EXPECT_TRUE(r.output == head + note + tail);
    EXPECT_TRUE(read_file(r.outputFile) == r.output);
}

using Spans = std::vector<OutputSpan>;
constexpr OutputStream OUT = OutputStream::Out, ERR = OutputStream::Err, NOTE = OutputStream::Note;

std::size_t covered(const Spans &spans)
{
    std::size_t n = 0;
    for (const OutputSpan &span : spans)
        n += span.length;
    return n;
}

// The two streams interleaved: each piece keeps its stream and its place, in memory and in the
// output file.
TEST_F(Runs, InterleavedStreamsKeepTheirStreamAndOrder)
{
    RunInfo r = run("/bin/sh -c \"echo one; sleep 0.3; echo two >&2; sleep 0.3; echo three; "
                    "sleep 0.3; printf four >&2\"");
    EXPECT_EQ(r.output, "one\ntwo\nthree\nfour");
    EXPECT_EQ(r.outputSpans, (Spans{{OUT, 4}, {ERR, 4}, {OUT, 6}, {ERR, 4}}));
    const std::string file = read_file(r.outputFile);
    EXPECT_EQ(file, std::string(RUN_OUTPUT_FRAMED) +
                        "out 4\none\n\nerr 4\ntwo\n\nout 6\nthree\n\nerr 4\nfour\n");
    std::string text;
    Spans spans;
    ASSERT_TRUE(run_output_read(r.outputFile, text, spans));
    EXPECT_EQ(text, r.output);
    EXPECT_EQ(spans, r.outputSpans);
}

// Standard error at the end survives the cut; standard error in the part left out leaves no
// piece behind; the spans always cover the kept bytes exactly.
TEST_F(Runs, LongOutputKeepsTheStreamsOfWhatIsKept)
{
    RunInfo last = run("/bin/sh -c \"seq 1 100000; echo last >&2\"");
    EXPECT_EQ(covered(last.outputSpans), last.output.size());
    ASSERT_EQ(last.outputSpans.size(), 4u);
    EXPECT_EQ(last.outputSpans[0], (OutputSpan{OUT, RUN_OUTPUT_PART}));
    EXPECT_EQ(last.outputSpans[1].stream, NOTE);
    EXPECT_EQ(last.outputSpans[2], (OutputSpan{OUT, RUN_OUTPUT_PART - 5}));
    EXPECT_EQ(last.outputSpans[3], (OutputSpan{ERR, 5}));
    EXPECT_NE(last.output.substr(RUN_OUTPUT_PART, last.outputSpans[1].length).find(" bytes left out ...]"),
              std::string::npos);
    std::string text;
    Spans spans;
    ASSERT_TRUE(run_output_read(last.outputFile, text, spans));
    EXPECT_TRUE(text == last.output);
    EXPECT_EQ(spans, last.outputSpans);

    RunInfo middle = run("/bin/sh -c \"seq 1 20000; echo middle >&2; sleep 0.2; seq 1 100000\"");
    EXPECT_EQ(covered(middle.outputSpans), middle.output.size());
    EXPECT_EQ(middle.output.find("middle"), std::string::npos);
    ASSERT_EQ(middle.outputSpans.size(), 3u);
    EXPECT_EQ(middle.outputSpans[1].stream, NOTE);
    // Standard output and the note only: the file is the plain bytes, as it always was.
    EXPECT_TRUE(read_file(middle.outputFile) == middle.output);
}

// The output file back: earlier versions' files and damaged framing read as standard output.
TEST(RunOutputFile, EncodesAndDecodes)
{
    const std::string framed = RUN_OUTPUT_FRAMED;
    struct Case {
        const char *what;
        std::string file, text;
        Spans spans;
    } cases[] = {
        {"empty", "", "", {}},
        {"older file", "plain\nerr too\n", "plain\nerr too\n", {{OUT, 14}}},
        {"framed", framed + "err 3\nab\n\nout 0\n\nnote 1\n.\n", "ab\n.", {{ERR, 3}, {NOTE, 1}}},
        {"no piece", framed, "", {}},
        {"too long", framed + "err 9\nab\n", framed + "err 9\nab\n", {{OUT, framed.size() + 9}}},
        {"no break after", framed + "err 2\nab", framed + "err 2\nab", {{OUT, framed.size() + 8}}},
        {"unknown word", framed + "in 1\na\n", framed + "in 1\na\n", {{OUT, framed.size() + 7}}},
        {"no number", framed + "err x\na\n", framed + "err x\na\n", {{OUT, framed.size() + 8}}},
    };
    for (const Case &c : cases) {
        std::string text = "stale";
        Spans spans{{ERR, 1}};
        run_output_decode(c.file, text, spans);
        EXPECT_EQ(text, c.text) << c.what;
        EXPECT_EQ(spans, c.spans) << c.what;
    }
    // Round trips, and standard output alone stays plain.
    const std::string bytes = std::string("o\0\n", 3) + "err 5\n" + "tail";
    const Spans mixed{{OUT, 3}, {ERR, 6}, {NOTE, 2}, {OUT, 2}};
    std::string text;
    Spans spans;
    run_output_decode(run_output_encode(bytes, mixed), text, spans);
    EXPECT_EQ(text, bytes);
    EXPECT_EQ(spans, mixed);
    EXPECT_EQ(run_output_encode(bytes, {{OUT, 9}, {NOTE, 4}}), bytes);
    EXPECT_EQ(run_output_encode(bytes, {}), bytes);
}

TEST_F(Runs, HostileOutputIsStoredAsBytes)
{
    RunInfo r = run("/bin/sh -c \"printf '\\033[2J\\000\\377\\r\\n'\"");
    EXPECT_EQ(r.output, std::string("\x1b[2J\0\xff\r\n", 8));
    EXPECT_EQ(read_file(r.outputFile), r.output);
}

TEST_F(Runs, RecordThatCannotBeWrittenLosesThatRunOnly)
{
    // The state folder's place is a file: nothing can be made there (root included).
    write_file(dir / "state", "in the way\n");
    RunInfo lost = run("/bin/sh -c \"echo kept in memory\"");
    EXPECT_EQ(lost.state, RunState::Exited);
    EXPECT_EQ(lost.output, "kept in memory\n");
    EXPECT_TRUE(lost.outputFile.empty());

    ::unlink((dir / "state").c_str());
    RunInfo next = run("/bin/true");
    EXPECT_FALSE(next.outputFile.empty());
    EXPECT_EQ(lines_of(read_file(record_folder() + "/runs.jsonl")).size(), 1u);
}

// A record in the way that cannot be read (a pipe, a link) is never replaced: the runs it holds
// stay, only the new run goes unrecorded, and nothing waits on the pipe.
TEST_F(Runs, UnreadableRecordIsLeftAsItIs)
{
    RunInfo first = run("/bin/true");
    ASSERT_FALSE(first.outputFile.empty());
    const std::string record = record_folder() + "/runs.jsonl";
    const std::string kept = read_file(record);
    write_file(dir / "elsewhere.jsonl", kept);
    ASSERT_EQ(::unlink(record.c_str()), 0);
    ASSERT_EQ(::symlink((dir / "elsewhere.jsonl").c_str(), record.c_str()), 0);
    RunInfo linked = run("/bin/true");
    EXPECT_TRUE(linked.outputFile.empty());
    EXPECT_EQ(read_file(dir / "elsewhere.jsonl"), kept);
    struct stat st;
    ASSERT_EQ(::lstat(record.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(::access(first.outputFile.c_str(), F_OK), 0) << "the first run's output was deleted";

    ASSERT_EQ(::unlink(record.c_str()), 0);
    ASSERT_EQ(::mkfifo(record.c_str(), 0600), 0);
    RunInfo piped = run("/bin/true");
    EXPECT_TRUE(piped.outputFile.empty());
    ASSERT_EQ(::lstat(record.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// A started program gets no blocked and no ignored signal of kavsh's, /dev/null as its input,
// and a session of its own.
TEST_F(Runs, ChildHasItsOwnSessionAndNoSignalMaskOfOurs)
{
    sigset_t block, old;
    sigemptyset(&block);
    sigaddset(&block, SIGUSR1);
    sigaddset(&block, SIGTERM);
    ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &block, &old), 0);
    void (*oldPipe)(int) = std::signal(SIGPIPE, SIG_IGN);
    RunInfo r = run("grep -E \"^Sig(Blk|Ign)\" /proc/self/status");
    RunInfo stat = run("cat /proc/self/stat");
    // kavsh's own input a pipe, as a terminal would be.
    int in[2];
    ASSERT_EQ(::pipe(in), 0);
    const int savedIn = ::dup(0);
    ::dup2(in[0], 0);
    RunInfo input = run("readlink /proc/self/fd/0");
    ::dup2(savedIn, 0);
    for (int fd : {savedIn, in[0], in[1]})
        ::close(fd);
    std::signal(SIGPIPE, oldPipe);
    ::pthread_sigmask(SIG_SETMASK, &old, nullptr);

    // Every signal, 32 and 33 too (which a spawn resetting only sigfillset's leaves ignored).
    unsigned long long blocked = 1, ignored = 1;
    ASSERT_EQ(std::sscanf(r.output.c_str(), "SigBlk: %llx SigIgn: %llx", &blocked, &ignored), 2)
        << r.output;
    EXPECT_EQ(blocked, 0u) << r.output;
    EXPECT_EQ(ignored, 0u) << r.output;
    // Standard input is /dev/null, never kavsh's terminal.
    EXPECT_EQ(input.output, "/dev/null\n");
    // "pid (comm) state ppid pgrp session ...": the session is its own.
    std::istringstream fields(stat.output.substr(stat.output.rfind(')') + 2));
    std::string state, ppid, pgrp, session;
    fields >> state >> ppid >> pgrp >> session;
    EXPECT_EQ(session, std::to_string(stat.pid)) << stat.output;
    EXPECT_EQ(pgrp, std::to_string(stat.pid));
}

// A program that leaves a daemon holding its output ends when it ends.
TEST_F(Runs, DaemonHoldingTheOutputDoesNotHoldTheRun)
{
    auto t0 = std::chrono::steady_clock::now();
    RunInfo r = run("/bin/sh -c \"sleep 20 & echo $!\"");
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(3));
    EXPECT_EQ(r.state, RunState::Exited);
    int daemon = std::atoi(r.output.c_str());
    ASSERT_GT(daemon, 0) << r.output;
    EXPECT_EQ(::kill(daemon, SIGKILL), 0);

    // One that closes its output and goes on is found ended all the same.
    RunInfo closed = run("/bin/sh -c \"echo bye; exec >&- 2>&-; sleep 0.3; exit 4\"");
    EXPECT_EQ(closed.state, RunState::Exited);
    EXPECT_EQ(closed.exitCode, 4);
    EXPECT_GE(closed.seconds, 0.3);
    EXPECT_EQ(closed.output, "bye\n");
}

// A new pseudo terminal as kavsh's standard error, until restore(); ok() false where none
// can be had. master is the terminal's other end, closed at the end.
struct TerminalAsStderr {
    int master = -1, slave = -1, saved = -1;
    TerminalAsStderr()
    {
        if (::openpty(&master, &slave, nullptr, nullptr, nullptr) == 0 && (saved = ::dup(2)) >= 0)
            ::dup2(slave, 2);
    }
    bool ok() const { return saved >= 0; }
    void restore()
    {
        if (saved >= 0) {
            ::dup2(saved, 2);
            ::close(saved);
            saved = -1;
        }
        if (slave >= 0)
            ::close(slave);
        slave = -1;
    }
    ~TerminalAsStderr()
    {
        restore();
        if (master >= 0)
            ::close(master);
    }
};

// Where kavsh's standard error is a terminal, the output goes there too.
TEST_F(Runs, OutputAlsoReachesATerminal)
{
    TerminalAsStderr terminal;
    if (!terminal.ok())
        GTEST_SKIP() << "no pseudo terminal here";
    int master = terminal.master;
    UINT code = WinExec("/bin/sh -c \"echo to the terminal\"", SW_SHOW);
    int waited = loader_wait_started(5000);
    terminal.restore();
    EXPECT_GE(code, 32u);
    EXPECT_EQ(waited, 1);
    std::string seen;
    char buf[256];
    ::fcntl(master, F_SETFL, O_NONBLOCK);
    for (ssize_t n; (n = ::read(master, buf, sizeof buf)) > 0;)
        seen.append(buf, static_cast<std::size_t>(n));
    EXPECT_NE(seen.find("to the terminal"), std::string::npos) << seen;
    EXPECT_EQ(runs_snapshot().back().output, "to the terminal\n");
}

// A terminal that takes no more (its reader stopped, or the user pressed Ctrl-S) holds up
// neither the program nor kavsh: what it cannot take is not copied there.
TEST_F(Runs, StalledTerminalHoldsUpNothing)
{
    TerminalAsStderr terminal;
    if (!terminal.ok())
        GTEST_SKIP() << "no pseudo terminal here";
    int master = terminal.master;
    // Nobody reads the terminal until the wait below is over, or for six seconds at most; then
    // it is read, so a reaper stuck on it comes free and the test ends either way.
    std::atomic<bool> over{false};
    std::thread reader([master, &over] {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(6);
        while (!over && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ::fcntl(master, F_SETFL, O_NONBLOCK);
        char buf[65536];
        for (int idle = 0; idle < 20;) {
            if (::read(master, buf, sizeof buf) > 0) {
                idle = 0;
            } else {
                ++idle;
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        }
    });
    auto t0 = std::chrono::steady_clock::now();
    UINT code = WinExec("head -c 2000000 /dev/zero", SW_SHOW);
    int waited = loader_wait_started(4000);
    auto took = std::chrono::steady_clock::now() - t0;
    over = true;
    terminal.restore();
    reader.join();
    EXPECT_GE(code, 32u);
    EXPECT_EQ(waited, 1);
    EXPECT_LT(took, std::chrono::seconds(4));
    RunInfo r = runs_snapshot().back();
    EXPECT_EQ(r.state, RunState::Exited);
    EXPECT_EQ(r.output.size(), 2 * RUN_OUTPUT_PART +
                                   std::string("\n[... " + std::to_string(2000000 - 2 * RUN_OUTPUT_PART) +
                                               " bytes left out ...]\n").size());
}

TEST_F(Runs, DestinationBusyWhileItsConverterRuns)
{
    ::mkdir((dir / "sub").c_str(), 0755);
    SetRunDestination("out.txt");
    ASSERT_GE(WinExec("sleep 30", SW_SHOW), 32u);
    SetRunDestination(nullptr);
    ASSERT_GE(WinExec("sleep 30", SW_SHOW), 32u); // no converter run: marks nothing
    EXPECT_TRUE(IsDestinationBusy("out.txt"));
    EXPECT_TRUE(IsDestinationBusy("./sub/../out.txt"));
    EXPECT_TRUE(IsDestinationBusy((dir / "out.txt").c_str()));
    EXPECT_FALSE(IsDestinationBusy("sub/out.txt"));
    EXPECT_FALSE(IsDestinationBusy(""));
    ASSERT_EQ(::chdir((dir / "sub").c_str()), 0);
    EXPECT_FALSE(IsDestinationBusy("out.txt"));
    EXPECT_TRUE(IsDestinationBusy("../out.txt"));
    for (const RunInfo &r : runs_snapshot())
        if (r.state == RunState::Running)
            ::kill(r.pid, SIGKILL);
    ASSERT_EQ(loader_wait_started(5000), 1);
    EXPECT_FALSE(IsDestinationBusy("../out.txt"));
}

// With the descriptor limit low, a thousand-odd programs at once would take every descriptor:
// past the capture limit a program costs none, and files can still be opened.
TEST_F(Runs, ManyRunningProgramsLeaveDescriptorsForTheRest)
{
    struct rlimit saved;
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    struct rlimit low = saved;
    low.rlim_cur = 256;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    const std::size_t limit = runs_capture_limit();
    EXPECT_EQ(limit, 64u); // two pipes each, 128 descriptors left free
    const int programs = 300;
    int started = 0;
    for (int i = 0; i < programs; ++i)
        started += WinExec("sleep 30", SW_SHOW) >= 32;
    EXPECT_EQ(started, programs);
    std::vector<int> files;
    for (int i = 0; i < 100; ++i) {
        int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            break;
        files.push_back(fd);
    }
    EXPECT_EQ(files.size(), 100u) << "the reserve was spent";
    for (int fd : files)
        ::close(fd);
    // The settings can be saved meanwhile.
    const std::string profile = dir / "kavsh.ini";
    EXPECT_TRUE(WritePrivateProfileString("Shell", "Source", "doc.k", profile.c_str()));
    char value[16] = "";
    GetPrivateProfileString("Shell", "Source", "", value, sizeof value, profile.c_str());
    EXPECT_STREQ(value, "doc.k");
    std::size_t captured = 0;
    for (const RunInfo &r : runs_snapshot())
        captured += r.state == RunState::Running && r.captured;
    EXPECT_EQ(captured, limit);
    for (const RunInfo &r : runs_snapshot())
        if (r.state == RunState::Running)
            ::kill(r.pid, SIGKILL);
    EXPECT_EQ(loader_wait_started(10000), 1);
    ::setrlimit(RLIMIT_NOFILE, &saved);
}

// kavsh ends while a program it started still runs: kavsh ends at once, the run is recorded as
// still going, and the program goes on (its own session) and may still write.
TEST(RunsAtExit, StillGoingIsRecordedAndLeftRunning)
{
    TempDir dir;
    char self[4096];
    ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    self[n] = '\0';
    auto t0 = std::chrono::steady_clock::now();
    pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("KAVSH_TEST_LEAVE_RUNNING", dir.path.c_str(), 1);
        ::execl(self, self, static_cast<char *>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    std::string line = read_file(dir / "kavsh/runs.jsonl");
    EXPECT_NE(line.find("\"ended\":null,\"exit\":null,\"signal\":null,\"seconds\":null"),
              std::string::npos) << line;
    std::size_t at = line.find("\"pid\":");
    ASSERT_NE(at, std::string::npos);
    int sleeper = std::atoi(line.c_str() + at + 6);
    ASSERT_GT(sleeper, 0);
    // Still there; its parent (the shell) is no child of ours, and it got what it wrote so far.
    EXPECT_EQ(::kill(sleeper, 0), 0);
    at = line.find("\"output\":\"");
    ASSERT_NE(at, std::string::npos);
    std::string out = line.substr(at + 10, line.find('"', at + 10) - at - 10);
    EXPECT_EQ(read_file(out), "before\n");
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!exists(dir / "alive") && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(exists(dir / "alive")) << "the program did not live on to write after kavsh ended";
    ::kill(-sleeper, SIGKILL); // its session's group: the shell and its sleep
}

}

// The processes of group pgid that are not zombies, from /proc.
static std::vector<int> group_members_alive(int pgid)
{
    std::vector<int> alive;
    DIR *d = ::opendir("/proc");
    if (!d)
        return alive;
    while (dirent *e = ::readdir(d)) {
        const int pid = std::atoi(e->d_name);
        if (pid <= 0)
            continue;
        std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
        const std::size_t paren = stat.rfind(')');
        if (paren == std::string::npos)
            continue;
        char state = 0;
        int ppid = 0, pgrp = 0;
        if (std::sscanf(stat.c_str() + paren + 1, " %c %d %d", &state, &ppid, &pgrp) == 3 &&
            pgrp == pgid && state != 'Z')
            alive.push_back(pid);
    }
    ::closedir(d);
    return alive;
}

// A stopped run: SIGTERM first, then SIGKILL to its whole group 2 s later, so a program that
// ignores SIGTERM and the children it left in its group are all gone; WM_RUNENDED names how it
// ended. A run that ended needs no stop.
TEST_F(Runs, StopEndsTheWholeGroupAndTellsTheWindow)
{
    // The shell ignores SIGTERM and leaves a child in its group that ignores it too.
    ASSERT_GE(WinExec("/bin/sh -c \"trap '' TERM; sleep 60 & wait; wait\"", SW_SHOW), 32u);
    const DWORD id = GetLastRun();
    RunInfo started = runs_snapshot().back();
    ASSERT_EQ(started.id, id);
    HWND window = reinterpret_cast<HWND>(0x1234);
    ASSERT_TRUE(NotifyRunEnd(window, id));
    std::this_thread::sleep_for(std::chrono::milliseconds(100)); // let the shell set its trap
    const auto asked = std::chrono::steady_clock::now();
    ASSERT_TRUE(StopRun(id));
    ASSERT_EQ(loader_wait_started(5000), 1);
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
    EXPECT_GE(took, 1.9) << "SIGKILL came before the 2 s";
    // No process of the group is left, the child included (one that init has not reaped yet is
    // a zombie: it no longer runs).
    std::vector<int> left;
    for (int i = 0; i < 50; i++) {
        left = group_members_alive(started.pid);
        if (left.empty())
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(left.empty()) << left.size() << " processes of the group still run";
    RunInfo ended = runs_snapshot().back();
    EXPECT_EQ(ended.state, RunState::Signalled);
    EXPECT_EQ(ended.signal, SIGKILL);
    EXPECT_FALSE(StopRun(id));
    // The end reached the window that asked, once, saying how the run ended.
    EXPECT_EQ(notices_pending(), 1);
    static std::vector<MSG> posted;
    posted.clear();
    ASSERT_EQ(notices_deliver([](HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
                  posted.push_back(MSG{hwnd, msg, wParam, lParam, 0, POINT{0, 0}});
              }),
              1);
    EXPECT_EQ(notices_pending(), 0);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].hwnd, window);
    EXPECT_EQ(posted[0].message, WM_RUNENDED);
    EXPECT_EQ(posted[0].wParam, static_cast<WPARAM>(id));
    EXPECT_EQ(HIWORD(posted[0].lParam), RUN_END_SIGNALLED);
    EXPECT_EQ(LOWORD(posted[0].lParam), SIGKILL);
}

// A program that ends at SIGTERM is not waited for the 2 s.
TEST_F(Runs, StopOfAProgramThatEndsAtSigterm)
{
    ASSERT_GE(WinExec("/bin/sleep 60", SW_SHOW), 32u);
    const auto asked = std::chrono::steady_clock::now();
    ASSERT_TRUE(StopRun(GetLastRun()));
    ASSERT_EQ(loader_wait_started(5000), 1);
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count(), 1.5);
    EXPECT_EQ(runs_snapshot().back().signal, SIGTERM);
    notices_deliver([](HWND, UINT, WPARAM, LPARAM) {});
}
