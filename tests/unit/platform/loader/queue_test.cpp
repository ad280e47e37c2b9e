// The queue: its file (the text, the strict reader, a file kept aside), its states and actions with
// real programs, Stop's late SIGKILL, parallel items, and kavsh-script killed during a queue run.
#include "loader_support.h"

#include "platform/loader/loader.h"
#include "platform/loader/queue.h"
#include "platform/loader/queue_file.h"
#include "platform/loader/runs.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <map>
#include <random>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

QueueItem item(unsigned long id, const std::string &source, QueueState state)
{
    QueueItem it;
    it.id = id;
    it.source = source;
    it.format = "ASCII";
    it.dest = "/out/" + source + ".txt";
    it.cmdLine = "kav386 -o \"" + source + ".txt\" " + source;
    it.folder = "/work";
    it.state = state;
    return it;
}

TEST(QueueFile, KeepsEveryItemAndEveryByteOfItsNames)
{
    QueueFile q;
    q.parallel = 3;
    q.next = 9;
    q.items.push_back(item(1, "caf\xe9 \"x\"\\y\n.k", QueueState::Done));
    q.items.push_back(item(4, "b\xc3\xa4r\t.k", QueueState::Failed));
    q.items.back().exitCode = 3;
    q.items.push_back(item(5, "sig.k", QueueState::Failed));
    q.items.back().signal = 9;
    q.items.push_back(item(6, "run.k", QueueState::Running));
    q.items.back().pid = 4242;
    q.items.push_back(item(8, "int.k", QueueState::Interrupted));
    QueueFile back;
    ASSERT_EQ(queue_parse(queue_json(q), back), 1) << queue_json(q);
    EXPECT_EQ(back.parallel, 3);
    EXPECT_EQ(back.next, 9u);
    ASSERT_EQ(back.items.size(), q.items.size());
    for (std::size_t i = 0; i < q.items.size(); ++i) {
        EXPECT_EQ(back.items[i].id, q.items[i].id);
        EXPECT_EQ(back.items[i].source, q.items[i].source);
        EXPECT_EQ(back.items[i].cmdLine, q.items[i].cmdLine);
        EXPECT_EQ(back.items[i].state, q.items[i].state);
        EXPECT_EQ(back.items[i].exitCode, q.items[i].exitCode);
        EXPECT_EQ(back.items[i].signal, q.items[i].signal);
        EXPECT_EQ(back.items[i].pid, q.items[i].pid);
    }
}

struct Refused {
    const char *name;
    const char *text;
};
const char kItem[] = R"({"id":1,"source":"a.k","format":"ASCII","dest":"/a.txt","command":"k a.k",)"
                     R"("folder":"/","state":"done","exit":null,"signal":null,"code":null,"pid":null})";
std::string whole(const std::string &version, const std::string &items, const std::string &next = "2")
{
    return "{\"kavsh-queue\":" + version + ",\"parallel\":1,\"next\":" + next + ",\"items\":[" +
           items + "]}";
}
const std::string kRefused[][2] = {
    {"OtherVersion", whole("2", kItem)},
    {"NoVersion", R"({"parallel":1,"next":2,"items":[]})"},
    {"Truncated", whole("1", kItem).substr(0, 60)},
    {"TrailingBytes", whole("1", kItem) + "x"},
    {"TwoFiles", whole("1", kItem) + whole("1", kItem)},
    {"SameIdTwice", whole("1", std::string(kItem) + "," + kItem)},
    {"IdNotBelowNext", whole("1", kItem, "1")},
    {"UnknownState", whole("1", std::string(kItem).replace(std::string(kItem).find("done"), 4, "lost"))},
    {"NumberAsText", whole("1", std::string(kItem).replace(std::string(kItem).find("1"), 1, "\"1\""))},
    {"NoSource", whole("1", std::string(kItem).replace(std::string(kItem).find("source"), 6, "sauce"))},
    {"LoneHighSurrogate", whole("1", std::string(kItem).replace(std::string(kItem).find("a.k"), 3, "\\ud800"))},
    {"Empty", ""},
};

class QueueFileRefuses : public ::testing::TestWithParam<int> {};
TEST_P(QueueFileRefuses, AnythingButAWholeQueueOfThisVersion)
{
    const std::string &text = kRefused[GetParam()][1];
    QueueFile q;
    q.next = 77;
    EXPECT_EQ(queue_parse(text, q), 0) << text;
    EXPECT_EQ(q.next, 77u) << "left as it was";
    QueueFile ok;
    EXPECT_EQ(queue_parse(whole("1", kItem), ok), 1) << "the base the cases change is whole";
}
INSTANTIATE_TEST_SUITE_P(, QueueFileRefuses,
                         ::testing::Range(0, int(sizeof kRefused / sizeof kRefused[0])),
                         [](const auto &i) { return kRefused[i.param][0]; });

TEST(QueueFile, AnUnreadableFileIsKeptAsideNeverWrittenOver)
{
    TempDir dir;
    const std::string path = dir / "queue.json";
    write_file(path, "{\"kavsh-queue\":1,\"items\":[{");
    write_file(dir / "queue.json.unreadable", "an earlier one");
    ASSERT_EQ(queue_load(dir.path), 1);
    EXPECT_NE(queue_problem().find("queue.json.unreadable-2"), std::string::npos) << queue_problem();
    EXPECT_EQ(read_file(dir / "queue.json.unreadable-2"), "{\"kavsh-queue\":1,\"items\":[{");
    EXPECT_EQ(read_file(dir / "queue.json.unreadable"), "an earlier one");
    EXPECT_TRUE(queue_items().empty());
    // The queue is kept again from here on, in a file of its own, private.
    ASSERT_EQ(QueueAdd("a.k", "ASCII", "/tmp/a.txt", "/bin/true a.k", "/"), QUEUE_ADDED);
    QueueFile q;
    ASSERT_TRUE(queue_on_disk(dir.path, q));
    EXPECT_EQ(q.items.size(), 1u);
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    queue_reset_for_tests();
}

TEST(QueueFile, TheTemporaryOfAKilledWriterGoesAtTheNextLoad)
{
    TempDir dir;
    write_file(dir / ".queue.json.tmpAbC123", "half a queue");
    ASSERT_EQ(queue_load(dir.path), 1);
    EXPECT_FALSE(exists(dir / ".queue.json.tmpAbC123"));
    EXPECT_TRUE(queue_problem().empty());
    queue_reset_for_tests();
}

TEST(QueueFile, AnItemRunningWhenKavshDiedIsInterruptedAndStaysSo)
{
    TempDir dir;
    QueueFile q;
    q.next = 4;
    q.items = {item(1, "done.k", QueueState::Done), item(2, "run.k", QueueState::Running),
               item(3, "wait.k", QueueState::Waiting)};
    q.items[1].pid = 99999;
    write_file(dir / "queue.json", queue_json(q));
    ASSERT_EQ(queue_load(dir.path), 1);
    EXPECT_TRUE(queue_problem().empty());
    ASSERT_EQ(queue_items().size(), 3u);
    EXPECT_EQ(queue_items()[1].state, QueueState::Interrupted);
    QueueFile onDisk;
    ASSERT_EQ(queue_parse(read_file(dir / "queue.json"), onDisk), 1);
    EXPECT_EQ(onDisk.items[1].state, QueueState::Interrupted) << "said on disk at once";
    queue_reset_for_tests();
}

// ---- States and actions with real programs ----------------------------------------------------

struct QueueRun : ::testing::Test {
    TempDir dir;
    void SetUp() override { ASSERT_EQ(queue_load(dir.path), 1); }
    void TearDown() override
    {
        queue_stop(0);
        for (int i = 0; i < 400 && queue_tick(nullptr) == 0 && running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        loader_wait_started(5000);
        queue_reset_for_tests();
    }
    unsigned long add(const std::string &name, const std::string &script)
    {
        QueueItem it;
        it.source = name;
        it.format = "ASCII";
        it.dest = dir / (name + ".txt");
        it.cmdLine = "/bin/sh -c \"" + script + "\" " + name;
        it.folder = dir.path;
        unsigned long id = 0;
        EXPECT_EQ(queue_add(it, &id), QUEUE_ADDED);
        return id;
    }
    static bool running()
    {
        for (const QueueItem &it : queue_items())
            if (it.state == QueueState::Running)
                return true;
        return false;
    }
    // Ticks until the queue's run ends (10 s at most): its summary.
    static QueueSummary run_to_end()
    {
        QueueSummary s;
        for (int i = 0; i < 2000 && queue_tick(&s) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return s;
    }
    static const QueueItem &at(std::size_t i) { return queue_items().at(i); }
};

TEST_F(QueueRun, ItemsRunInListOrderAndTheSummaryCountsTheFailures)
{
    add("ok", "echo ok >> order");
    add("three", "echo three >> order; exit 3");
    add("killed", "echo killed >> order; kill -KILL $$");
    add("fine", "echo fine >> order");
    ASSERT_EQ(queue_start(), 1);
    const QueueSummary s = run_to_end();
    EXPECT_EQ(read_file(dir / "order"), "ok\nthree\nkilled\nfine\n");
    EXPECT_EQ(at(0).state, QueueState::Done);
    EXPECT_EQ(at(1).state, QueueState::Failed);
    EXPECT_EQ(at(1).exitCode, 3);
    EXPECT_EQ(at(2).signal, SIGKILL);
    EXPECT_EQ(s.done, 2);
    EXPECT_EQ(s.failed, 2);
    EXPECT_EQ(queue_summary_text(s, false), "2 done, 2 failed");
    EXPECT_EQ(queue_summary_text(s, true), "2 erledigt, 2 fehlgeschlagen");
    EXPECT_EQ(queue_state_text(at(1), false), "failed: exit code 3");
    EXPECT_EQ(queue_progress_text(false), "4 of 4");
    // Each is a run of the record, on its destination.
    int recorded = 0;
    for (const RunInfo &r : runs_snapshot(false))
        recorded += r.destination.rfind(dir.path, 0) == 0;
    EXPECT_EQ(recorded, 4);

    // Retry of the failed ones runs only those; nothing runs again by itself.
    ASSERT_EQ(queue_retry_failed(), 1);
    ASSERT_EQ(queue_start(), 1);
    run_to_end();
    EXPECT_EQ(read_file(dir / "order"), "ok\nthree\nkilled\nfine\nthree\nkilled\n");
    EXPECT_EQ(queue_start(), 0) << "nothing waits";
}

TEST_F(QueueRun, ADestinationOfAWaitingOrRunningItemIsRefused)
{
    add("a", "sleep 5");
    QueueItem again;
    again.dest = dir / "a.txt";
    again.cmdLine = "/bin/true";
    EXPECT_EQ(queue_add(again, nullptr), QUEUE_DEST_TAKEN);
    // Through another spelling of the same path too.
    again.dest = dir.path + "/./sub/../a.txt";
    EXPECT_EQ(queue_add(again, nullptr), QUEUE_DEST_TAKEN);
    ASSERT_EQ(queue_start(), 1);
    EXPECT_EQ(queue_add(again, nullptr), QUEUE_DEST_TAKEN) << "while it runs";
    EXPECT_EQ(queue_remove(at(0).id), 0) << "a running item is not removed";
    ASSERT_EQ(queue_stop(at(0).id), 1);
    run_to_end();
    EXPECT_EQ(at(0).state, QueueState::Stopped);
    EXPECT_EQ(queue_add(again, nullptr), QUEUE_ADDED) << "once it no longer runs";
    EXPECT_EQ(queue_retry(at(0).id), 0) << "the new item writes its destination";
}

TEST_F(QueueRun, StopKillsAnItemThatIgnoresTermTwoSecondsLater)
{
    add("stubborn", "trap '' TERM; echo up > up; sleep 30");
    ASSERT_EQ(queue_start(), 1);
    for (int i = 0; i < 500 && !exists(dir / "up"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const int pid = at(0).pid;
    ASSERT_GT(pid, 0);
    const auto sent = Clock::now();
    ASSERT_EQ(queue_stop(at(0).id), 1);
    EXPECT_EQ(queue_state_text(at(0), false), "stopping");
    while (at(0).state == QueueState::Running && Clock::now() - sent < std::chrono::seconds(6)) {
        queue_tick(nullptr);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const auto took = Clock::now() - sent;
    EXPECT_EQ(at(0).state, QueueState::Stopped);
    EXPECT_GE(took, std::chrono::milliseconds(QUEUE_KILL_AFTER_MS));
    EXPECT_LT(took, std::chrono::milliseconds(QUEUE_KILL_AFTER_MS + 1500));
    // The whole group goes, its sleep too (reaped by whoever adopted it, soon).
    for (int i = 0; i < 200 && ::kill(-pid, 0) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_NE(::kill(-pid, 0), 0) << "the whole group is gone";
}

TEST_F(QueueRun, SkipRemoveAndRetryActOnlyWhereTheyApply)
{
    add("one", "echo one >> order");
    add("two", "echo two >> order");
    add("three", "echo three >> order");
    EXPECT_EQ(queue_retry(at(0).id), 0) << "a waiting item";
    ASSERT_EQ(queue_skip(at(1).id), 1);
    ASSERT_EQ(queue_remove(at(2).id), 1);
    EXPECT_EQ(queue_remove(999), 0);
    ASSERT_EQ(queue_start(), 1);
    const QueueSummary s = run_to_end();
    EXPECT_EQ(read_file(dir / "order"), "one\n");
    EXPECT_EQ(s.stopped, 1);
    EXPECT_EQ(queue_summary_text(s, false), "1 done, 0 failed, 1 stopped");
    ASSERT_EQ(queue_retry(at(1).id), 1);
    ASSERT_EQ(queue_start(), 1);
    run_to_end();
    EXPECT_EQ(read_file(dir / "order"), "one\ntwo\n");
}

TEST_F(QueueRun, UpToTheParallelNumberRunAtOnceAndTheSummaryKeepsListOrder)
{
    if (queue_parallel_max() < 2)
        GTEST_SKIP() << "fewer than four processors: one item at a time only";
    queue_set_parallel(2);
    EXPECT_EQ(queue_parallel(), 2);
    queue_set_parallel(10000);
    EXPECT_EQ(queue_parallel(), queue_parallel_max()) << "never over half the processors";
    queue_set_parallel(2);
    for (int i = 0; i < 6; ++i)
        add("p" + std::to_string(i), "echo start >> log; sleep 0.3; echo end >> log");
    ASSERT_EQ(queue_start(), 1);
    int most = 0;
    QueueSummary s;
    for (int i = 0; i < 2000 && queue_tick(&s) == 0; ++i) {
        int n = 0;
        for (const QueueItem &it : queue_items())
            n += it.state == QueueState::Running;
        most = std::max(most, n);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(most, 2);
    EXPECT_EQ(s.done, 6);
}

// ---- kavsh-script killed during a queue run ----------------------------------------------------

// Runs kavsh-script on the scenario in the folder's environment; killAfterMs >= 0 kills it
// (SIGKILL) that long after its start.
void play(const TempDir &dir, const std::string &scenario, int killAfterMs)
{
    write_file(dir / "s.scn", scenario);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (::chdir((dir / "cwd").c_str()) != 0)
            ::_exit(126);
        ::setenv("HOME", dir.path.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", (dir / "run").c_str(), 1);
        ::setenv("XDG_STATE_HOME", (dir / "state").c_str(), 1);
        ::setenv("KAVSH_RECORD", (dir / "record").c_str(), 1);
        [[maybe_unused]] FILE *out = ::freopen("/dev/null", "w", stdout);
        [[maybe_unused]] FILE *err = ::freopen("/dev/null", "w", stderr);
        ::execl(KAVSH_BINARY_DIR "/kavsh-script", "kavsh-script", (dir / "s.scn").c_str(),
                static_cast<char *>(nullptr));
        ::_exit(127);
    }
    if (killAfterMs >= 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(killAfterMs));
        ::kill(pid, SIGKILL);
    }
    int status;
    ::waitpid(pid, &status, 0);
}

TEST(QueueKill, KilledAtRandomMomentsNothingIsLostDuplicatedOrRunAgain)
{
    if (stand_in().empty())
        GTEST_SKIP() << "kavsh-stand-in is not built";
    TempDir dir;
    for (const char *sub : {"cwd", "config", "run", "state"})
        ::mkdir((dir / sub).c_str(), 0700);
    write_file(dir / "config/kavsh.ini", "[KAV]\nApp=" + stand_in() + "\n");
    constexpr int N = 100;
    std::string names;
    for (int i = 0; i < N; ++i) {
        write_file(dir / ("cwd/d" + std::to_string(i) + ".k"), "text\n");
        names += (i ? "|" : "") + std::string("d") + std::to_string(i) + ".k";
    }
    play(dir, "start-names " + names + "\nclose\n", -1);
    std::mt19937 random(20270101);
    int killedDuringRun = 0, lastWaiting = N;
    for (int round = 0; round < 20; ++round) {
        play(dir, "start\nqueue start\nqueue wait\nclose\n",
             static_cast<int>(random() % 250));
        QueueFile q;
        ASSERT_TRUE(queue_on_disk(dir / "state/kavsh", q))
            << "snapshot whole and journal readable after the kill of round " << round;
        ASSERT_EQ(q.items.size(), std::size_t(N)) << "round " << round;
        for (int i = 0; i < N; ++i)
            ASSERT_EQ(q.items[i].id, unsigned(i + 1)) << "each once, in order";
        int waiting = 0;
        for (const QueueItem &it : q.items)
            waiting += it.state == QueueState::Waiting;
        killedDuringRun += waiting > 0 && waiting < lastWaiting;
        lastWaiting = waiting;
    }
    EXPECT_GE(killedDuringRun, 2) << "the kills land while items run";
    play(dir, "start\nqueue start\nqueue wait\nclose\n", -1);
    QueueFile q;
    ASSERT_TRUE(queue_on_disk(dir / "state/kavsh", q));
    // The record: how often each document was converted.
    std::map<std::string, int> runs;
    std::istringstream record(read_file(dir / "record"));
    for (std::string line; std::getline(record, line);)
        if (line.rfind("arg ", 0) == 0 && line.size() > 6 && line.compare(line.size() - 2, 2, ".k") == 0)
            ++runs[line.substr(4)];
    int done = 0;
    for (const QueueItem &it : q.items) {
        EXPECT_TRUE(it.state == QueueState::Done || it.state == QueueState::Interrupted)
            << it.source << " is " << queue_state_text(it, false);
        EXPECT_LE(runs[it.source], 1) << it.source << " was converted again";
        if (it.state == QueueState::Done) {
            EXPECT_EQ(runs[it.source], 1) << it.source;
            ++done;
        }
    }
    EXPECT_GT(done, 0);
}

} // namespace
