// The queue: its file (the text, the strict reader, a file kept aside), its states and actions with
// real programs, Stop's late SIGKILL, parallel items, and kavsh-script killed during a queue run.
#include "loader_support.h"

#include "platform/loader/loader.h"
#include "platform/loader/queue.h"
#include "platform/loader/queue_file.h"
#include "platform/loader/run_store.h"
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

// Tests the queue from its file up to whole programs killed in the middle of a run. The first
// tests turn a queue into text and back, or load prepared files from a temporary folder. The
// QueueRun and QueueChain fixtures then add small shell scripts as items, start the queue and call
// queue_tick until the run ends; the scripts append words to a file named order, which shows what
// ran and in which order. The last tests start kavsh-script as a process of its own and judge it
// by the files it leaves. The queue is one per process, so each fixture loads it at the start and
// resets it at the end.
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
    // Has to lie above the highest id, 8; the reader refuses a queue whose next id is already in
    // use.
    q.next = 9;
    // The first name holds a lone byte that isn't UTF-8, the second a proper UTF-8 letter; both
    // must come back byte for byte.
    q.items.push_back(item(1, "caf\xe9 \"x\"\\y\n.k", QueueState::Done));
    q.items.push_back(item(4, "b\xc3\xa4r\t.k", QueueState::Failed));
    q.items.back().exitCode = 3;
    q.items.push_back(item(5, "sig.k", QueueState::Failed));
    q.items.back().signal = 9;
    // Reading the text keeps a running item running. It is queue_load that turns it into an
    // interrupted one.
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

TEST(QueueFile, KeepsAChainItemsStepsWhereItIsAndItsRunAndTheQueuesChoice)
{
    QueueFile q;
    q.next = 3;
    q.chain = true;
    QueueItem it = item(1, "a.k", QueueState::Running);
    // Two steps that differ in every field, so that a mix-up between the two or between their
    // fields would show.
    it.steps = {{"tool a.tex", "/work", QUEUE_STEP_DEST, "/work/a.tex", true},
                {"viewer \"a b.dvi\"", "/w", QUEUE_STEP_RESULT, "/w/a b.dvi", false}};
    // Steps count from the converter, which is 1, so an item with two further steps can be in step
    // 3 at most.
    it.step = 3;
    it.runStarted = "2027-01-01T21:00:00+01:00";
    it.runPid = 4242;
    q.items = {it, item(2, "plain.k", QueueState::Waiting)};
    QueueFile back;
    ASSERT_EQ(queue_parse(queue_json(q), back), 1) << queue_json(q);
    EXPECT_TRUE(back.chain);
    // Refers into back, so it is valid only until back is parsed into again below.
    const QueueItem &b = back.items.at(0);
    EXPECT_EQ(b.step, 3);
    EXPECT_EQ(b.runStarted, it.runStarted);
    EXPECT_EQ(b.runPid, 4242);
    ASSERT_EQ(b.steps.size(), 2u);
    for (std::size_t k = 0; k < 2; ++k) {
        EXPECT_EQ(b.steps[k].cmdLine, it.steps[k].cmdLine);
        EXPECT_EQ(b.steps[k].folder, it.steps[k].folder);
        EXPECT_EQ(b.steps[k].kind, it.steps[k].kind);
        EXPECT_EQ(b.steps[k].file, it.steps[k].file);
        EXPECT_EQ(b.steps[k].passed, it.steps[k].passed);
    }
    EXPECT_TRUE(back.items.at(1).steps.empty());
    // Step 0 is the value of an item without a chain.
    EXPECT_EQ(back.items.at(1).step, 0);
    // The choice off is the file's default, as in a queue written before there was one.
    q.chain = false;
    ASSERT_EQ(queue_parse(queue_json(q), back), 1);
    EXPECT_FALSE(back.chain);
}

struct Refused {
    const char *name;
    const char *text;
};
// The smallest whole item, with id 1. The refused texts below are made by changing one spot in it.
const char kItem[] = R"({"id":1,"source":"a.k","format":"ASCII","dest":"/a.txt","command":"k a.k",)"
                     R"("folder":"/","state":"done","exit":null,"signal":null,"code":null,"pid":null})";
// Wraps items into a queue file. The default for next is 2 because the one item has id 1, and ids
// must be below next.
std::string whole(const std::string &version, const std::string &items, const std::string &next = "2")
{
    return "{\"kavsh-queue\":" + version + ",\"parallel\":1,\"next\":" + next + ",\"items\":[" +
           items + "]}";
}
// Each text differs from a whole queue in one point, so a refusal can be put down to that point.
// Where replace starts at size() - 1 it swaps the closing brace for further fields and a new
// brace. In NumberAsText the first "1" found is the id. StepPastItsSteps claims step 2 with an
// empty list of steps, where the converter, step 1, is the last there can be.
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
    {"StepPastItsSteps", whole("1", std::string(kItem).replace(std::string(kItem).size() - 1, 1,
                                                              R"(,"step":2,"steps":[]})"))},
    {"UnknownStepKind", whole("1", std::string(kItem).replace(std::string(kItem).size() - 1, 1,
        R"(,"step":1,"steps":[{"kind":"viewer","command":"v","folder":"/","file":"","passed":false}]})"))},
    {"ChoiceNotTrueOrFalse", R"({"kavsh-queue":1,"parallel":1,"chain":1,"next":1,"items":[]})"},
};

class QueueFileRefuses : public ::testing::TestWithParam<int> {};
TEST_P(QueueFileRefuses, AnythingButAWholeQueueOfThisVersion)
{
    const std::string &text = kRefused[GetParam()][1];
    QueueFile q;
    // A value no text here contains: if it is still 77 afterwards, the refused text wasn't copied
    // in halfway.
    q.next = 77;
    EXPECT_EQ(queue_parse(text, q), 0) << text;
    EXPECT_EQ(q.next, 77u) << "left as it was";
    // Guards against a table that proves nothing: if the unchanged text were refused as well, all
    // the cases would pass for the wrong reason.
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
    // Takes the first name for a file kept aside, so the new one must move on to the suffix -2 and
    // leave this one alone.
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
    // Only the owner may read or write it, although the broken file put there by the test had the
    // mode 0644.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    queue_reset_for_tests();
}

TEST(QueueFile, TheTemporaryOfAKilledWriterGoesAtTheNextLoad)
{
    TempDir dir;
    // A leftover of a write that never reached its rename. It is removed without a word, as the
    // queue itself lost nothing.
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
    // Reads queue.json alone, without the journal: the load has already written a new snapshot
    // that holds the changed state.
    ASSERT_EQ(queue_parse(read_file(dir / "queue.json"), onDisk), 1);
    EXPECT_EQ(onDisk.items[1].state, QueueState::Interrupted) << "said on disk at once";
    queue_reset_for_tests();
}

// ---- States and actions with real programs ----------------------------------------------------

struct QueueRun : ::testing::Test {
    TempDir dir;
    void SetUp() override { ASSERT_EQ(queue_load(dir.path), 1); }
    // Ends whatever a test left running, such as a sleep of 30 seconds. The loop ticks for about 4
    // seconds, longer than the two seconds after which Stop sends SIGKILL, because it takes ticks
    // for the queue to notice an end. The children are waited for before the reset, and the reset
    // comes before the folder goes.
    void TearDown() override
    {
        queue_stop(0);
        for (int i = 0; i < 400 && queue_tick(nullptr) == 0 && running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        loader_wait_started(5000);
        queue_reset_for_tests();
    }
    // Adds an item that runs script in the folder, so relative names such as order land there. The
    // script sits between double quotes and so can't contain any itself. The name after it becomes
    // $0 of the shell. No shell reads the line before that, so $$ reaches the script as it stands.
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
    // Looks at the states in the list, not at processes: an item counts as running until a tick
    // has seen its end.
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
        // Each tick takes in the ends of programs and starts what comes next; an answer other than
        // 0 says that the run is over. The 2000 rounds of 5 ms only bound a run that hangs.
        for (int i = 0; i < 2000 && queue_tick(&s) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return s;
    }
    // Refers into the queue's own list, which an add or a removal may move, so the tests call it
    // anew each time. An index past the end throws and fails the test.
    static const QueueItem &at(std::size_t i) { return queue_items().at(i); }
};

TEST_F(QueueRun, ItemsRunInListOrderAndTheSummaryCountsTheFailures)
{
    add("ok", "echo ok >> order");
    add("three", "echo three >> order; exit 3");
    // The shell kills itself, so the item ends by a signal and has no exit code. It counts as
    // failed like the one that ends with 3.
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
    // The record may also hold runs of earlier tests in this process, so only those with a
    // destination inside this folder are counted.
    for (const RunInfo &r : runs_snapshot(false))
        recorded += r.destination.rfind(dir.path, 0) == 0;
    EXPECT_EQ(recorded, 4);

    // Retry of the failed ones runs only those; nothing runs again by itself.
    ASSERT_EQ(queue_retry_failed(), 1);
    ASSERT_EQ(queue_start(), 1);
    run_to_end();
    // Only the two failed ones were added to the file, again in list order.
    EXPECT_EQ(read_file(dir / "order"), "ok\nthree\nkilled\nfine\nthree\nkilled\n");
    EXPECT_EQ(queue_start(), 0) << "nothing waits";
}

TEST_F(QueueRun, ADestinationOfAWaitingOrRunningItemIsRefused)
{
    // add makes the destination a.txt in the folder, the one claimed again below.
    add("a", "sleep 5");
    QueueItem again;
    again.dest = dir / "a.txt";
    again.cmdLine = "/bin/true";
    EXPECT_EQ(queue_add(again, nullptr), QUEUE_DEST_TAKEN);
    // Through another spelling of the same path too.
    again.dest = dir.path + "/./sub/../a.txt";
    // The folder sub doesn't exist, so the two paths have to be matched without looking up each
    // part on disk.
    EXPECT_EQ(queue_add(again, nullptr), QUEUE_DEST_TAKEN);
    ASSERT_EQ(queue_start(), 1);
    EXPECT_EQ(queue_add(again, nullptr), QUEUE_DEST_TAKEN) << "while it runs";
    EXPECT_EQ(queue_remove(at(0).id), 0) << "a running item is not removed";
    ASSERT_EQ(queue_stop(at(0).id), 1);
    run_to_end();
    EXPECT_EQ(at(0).state, QueueState::Stopped);
    EXPECT_EQ(queue_add(again, nullptr), QUEUE_ADDED) << "once it no longer runs";
    // The item just added now waits for the same file, so the old one can't go back to waiting:
    // two items would write one destination.
    EXPECT_EQ(queue_retry(at(0).id), 0) << "the new item writes its destination";
}

TEST_F(QueueRun, StopKillsAnItemThatIgnoresTermTwoSecondsLater)
{
    // An ignored signal stays ignored in the programs the shell starts, so the sleep doesn't react
    // to SIGTERM either.
    add("stubborn", "trap '' TERM; echo up > up; sleep 30");
    ASSERT_EQ(queue_start(), 1);
    // Waits until the trap is set. A stop sent earlier could still end the shell by SIGTERM, and
    // the late SIGKILL wouldn't be tested.
    for (int i = 0; i < 500 && !exists(dir / "up"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const int pid = at(0).pid;
    ASSERT_GT(pid, 0);
    // Taken before the stop, so the measured time can't come out shorter than the real delay.
    const auto sent = Clock::now();
    ASSERT_EQ(queue_stop(at(0).id), 1);
    EXPECT_EQ(queue_state_text(at(0), false), "stopping");
    // The ticks are needed: they are what sends the SIGKILL once the time has passed and what
    // notices the end.
    while (at(0).state == QueueState::Running && Clock::now() - sent < std::chrono::seconds(6)) {
        queue_tick(nullptr);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const auto took = Clock::now() - sent;
    EXPECT_EQ(at(0).state, QueueState::Stopped);
    EXPECT_GE(took, std::chrono::milliseconds(QUEUE_KILL_AFTER_MS));
    // The 1500 ms on top allow for the pauses between ticks and for a busy machine.
    EXPECT_LT(took, std::chrono::milliseconds(QUEUE_KILL_AFTER_MS + 1500));
    // The whole group goes, its sleep too (reaped by whoever adopted it, soon).
    for (int i = 0; i < 200 && ::kill(-pid, 0) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // A negative pid means the process group and signal 0 only asks whether it exists. The pid
    // works as the group's number because the item leads a group of its own.
    EXPECT_NE(::kill(-pid, 0), 0) << "the whole group is gone";
}

TEST_F(QueueRun, SkipRemoveAndRetryActOnlyWhereTheyApply)
{
    add("one", "echo one >> order");
    add("two", "echo two >> order");
    add("three", "echo three >> order");
    EXPECT_EQ(queue_retry(at(0).id), 0) << "a waiting item";
    // Skipping a waiting item makes it stopped without starting it. It stays in the list and is
    // counted in the summary, while the removed item leaves no trace there.
    ASSERT_EQ(queue_skip(at(1).id), 1);
    ASSERT_EQ(queue_remove(at(2).id), 1);
    EXPECT_EQ(queue_remove(999), 0);
    ASSERT_EQ(queue_start(), 1);
    const QueueSummary s = run_to_end();
    EXPECT_EQ(read_file(dir / "order"), "one\n");
    EXPECT_EQ(s.stopped, 1);
    EXPECT_EQ(queue_summary_text(s, false), "1 done, 0 failed, 1 stopped");
    // Still index 1, since only the item behind it was removed. A stopped item may be retried like
    // a failed one.
    ASSERT_EQ(queue_retry(at(1).id), 1);
    ASSERT_EQ(queue_start(), 1);
    run_to_end();
    EXPECT_EQ(read_file(dir / "order"), "one\ntwo\n");
}

TEST_F(QueueRun, UpToTheParallelNumberRunAtOnceAndTheSummaryKeepsListOrder)
{
    // The highest number depends on the machine. Where it is 1, two items can't run at once.
    if (queue_parallel_max() < 2)
        GTEST_SKIP() << "fewer than four processors: one item at a time only";
    queue_set_parallel(2);
    EXPECT_EQ(queue_parallel(), 2);
    queue_set_parallel(10000);
    EXPECT_EQ(queue_parallel(), queue_parallel_max()) << "never over half the processors";
    queue_set_parallel(2);
    // Each item lasts 0.3 seconds and the list is looked at about every 5 ms, so an overlap of
    // two, or a wrong third, can hardly slip by unseen.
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
    // Both ways: never more than two were seen, and two did run at once.
    EXPECT_EQ(most, 2);
    EXPECT_EQ(s.done, 6);
}

// ---- Items that run the chain --------------------------------------------------------------

struct QueueChain : QueueRun {
    // An item whose converter and steps append their names to the file order; each step works
    // on a file of the folder (which may be missing).
    unsigned long add_chain(const std::string &name, const std::string &converter,
                            const std::vector<std::pair<std::string, std::string>> &steps)
    {
        // The kinds are consecutive numbers that start with the destination's program, so the
        // first step gets that one and the following steps the next kinds in turn.
        int kind = QUEUE_STEP_DEST;
        for (const auto &[script, file] : steps) {
            const std::string cmd = "/bin/sh -c \"" + script + "\" " + file;
            // Steps are handed over before their item; the QueueAdd below takes those gathered
            // since the last one.
            QueueAddStep(cmd.c_str(), dir.path.c_str(), kind++, (dir / file).c_str());
        }
        const std::string cmd = "/bin/sh -c \"" + converter + "\" " + name;
        EXPECT_EQ(QueueAdd(name.c_str(), "LaTeX", (dir / (name + ".tex")).c_str(), cmd.c_str(),
                           dir.path.c_str()),
                  QUEUE_ADDED);
        // A new item goes to the end of the list, so the last one is the item just added.
        return queue_items().back().id;
    }
    // The runs of the record that are steps of a chain: their chain step numbers, in start order.
    static std::vector<int> chain_steps()
    {
        // Covers the whole process, earlier tests included, so a caller notes the length before
        // its run and cuts that many off.
        std::vector<int> steps;
        for (const RunInfo &r : runs_snapshot(false))
            if (r.chain)
                steps.push_back(r.chainStep);
        return steps;
    }
};

TEST_F(QueueChain, StepsRunInOrderEachAfterAnEndWithZeroAndAMissingFilesStepIsPassedOver)
{
    write_file(dir / "a.tex", "");
    write_file(dir / "a.dvi", "");
    // How many chain steps the record held before; they are cut off again below.
    const std::size_t before = chain_steps().size();
    // Only a.idx isn't there. It belongs to the second of the three, which is step 3 because the
    // converter is step 1.
    add_chain("a", "echo 1 >> order", {{"echo 2 >> order", "a.tex"},
                                       {"echo 3 >> order", "a.idx"},
                                       {"echo 4 >> order", "a.dvi"}});
    ASSERT_EQ(queue_start(), 1);
    const QueueSummary s = run_to_end();
    EXPECT_EQ(s.done, 1);
    EXPECT_EQ(read_file(dir / "order"), "1\n2\n4\n");
    EXPECT_EQ(at(0).state, QueueState::Done);
    EXPECT_EQ(queue_state_text(at(0), false),
              "done, step 3 (parameter program) passed over: file missing");
    EXPECT_EQ(queue_state_text(at(0), true),
              "erledigt, Schritt 3 (Programm für die Parameterdatei) ausgelassen: Datei fehlte");
    // Each step a run of one chain in the record, numbered as the chain numbers its steps.
    std::vector<int> steps = chain_steps();
    // Leaves the runs of this item. A step passed over keeps its number but makes no run, hence 1,
    // 2, 4.
    steps.erase(steps.begin(), steps.begin() + static_cast<long>(before));
    EXPECT_EQ(steps, (std::vector<int>{1, 2, 4}));
    // The latest run is the item's, by its start and pid as the record on disk names it.
    const RunInfo last = runs_snapshot(false).back();
    EXPECT_EQ(at(0).run, last.id);
    EXPECT_EQ(at(0).runPid, last.pid);
    EXPECT_EQ(at(0).runStarted, run_time_text(last.started));

    // Retry runs it whole again, the passed-over step once more looked at.
    write_file(dir / "a.idx", "");
    // With a.idx there now, all four parts run, which adds 1 to 4 to the lines of the first run.
    ASSERT_EQ(queue_retry(at(0).id), 1);
    ASSERT_EQ(queue_start(), 1);
    run_to_end();
    EXPECT_EQ(read_file(dir / "order"), "1\n2\n4\n1\n2\n3\n4\n");
    EXPECT_EQ(queue_state_text(at(0), false), "done");
}

TEST_F(QueueChain, AFailingStepFailsTheItemAndNamesItTheRestDoNotStart)
{
    write_file(dir / "b.tex", "");
    write_file(dir / "b.idx", "");
    // The file of the third step exists, so only the failure of the second can keep it from
    // starting.
    add_chain("b", "echo 1 >> order", {{"echo 2 >> order; exit 1", "b.tex"},
                                       {"echo 3 >> order", "b.idx"}});
    // Here the converter itself fails, which is step 1 of 2. The item runs although the one before
    // it failed, since a failure ends only its own chain.
    add_chain("c", "exit 4", {{"echo never >> order", "b.tex"}});
    ASSERT_EQ(queue_start(), 1);
    const QueueSummary s = run_to_end();
    EXPECT_EQ(s.failed, 2);
    EXPECT_EQ(read_file(dir / "order"), "1\n2\n");
    EXPECT_EQ(at(0).step, 2);
    EXPECT_EQ(queue_state_text(at(0), false),
              "failed: step 2 of 3 (destination program): exit code 1");
    EXPECT_EQ(queue_state_text(at(0), true),
              "fehlgeschlagen: Schritt 2 von 3 (Programm für die Zieldatei): Exit-Code 1");
    EXPECT_EQ(queue_state_text(at(1), false), "failed: step 1 of 2 (converter): exit code 4");
}

TEST_F(QueueChain, InStepTwoTheFileSaysSoAndAfterACrashItIsInterruptedThereUntilRetry)
{
    write_file(dir / "d.tex", "");
    add_chain("d", "echo 1 >> order", {{"echo 2 >> order; echo up > up; sleep 30", "d.tex"},
                                       {"echo 3 >> order", "d.tex"}});
    ASSERT_EQ(queue_start(), 1);
    // The ticks matter here: the second step is started only when a tick has seen the converter
    // end.
    for (int i = 0; i < 1000 && !exists(dir / "up"); ++i) {
        queue_tick(nullptr);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(exists(dir / "up"));
    EXPECT_EQ(queue_state_text(at(0), false), "running step 2 of 3");
    QueueFile onDisk;
    ASSERT_TRUE(queue_on_disk(dir.path, onDisk));
    EXPECT_EQ(onDisk.items.at(0).state, QueueState::Running);
    // The change of step is written when it happens, not at the end of the item, so a start after
    // a crash can name the step.
    EXPECT_EQ(onDisk.items.at(0).step, 2) << "on disk at the step it is in";
    EXPECT_EQ(onDisk.items.at(0).pid, at(0).pid);

    // kavsh dies here: the next start finds the item interrupted in step 2.
    ::kill(-at(0).pid, SIGKILL);
    // Reaps the killed step without a tick, so the queue doesn't learn of its end and the disk
    // still says running, just as if kavsh had died with it.
    loader_wait_started(5000);
    queue_reset_for_tests();
    ASSERT_EQ(queue_load(dir.path), 1);
    EXPECT_EQ(at(0).state, QueueState::Interrupted);
    EXPECT_EQ(queue_state_text(at(0), false),
              "interrupted in step 2 of 3 (destination program)");
    EXPECT_EQ(queue_start(), 0) << "never run again by itself";
    ASSERT_EQ(queue_retry(at(0).id), 1);
    ::unlink((dir / "order").c_str());
    write_file(dir / "d.tex", "");
    ASSERT_EQ(queue_start(), 1);
    // Step 2 is reached only after the converter has ended with 0, so its line is in the file by
    // then.
    for (int i = 0; i < 1000 && at(0).step < 2; ++i) {
        queue_tick(nullptr);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Only the first line is compared, because the second step may or may not have written its own
    // yet. Its sleep is ended by TearDown.
    EXPECT_EQ(read_file(dir / "order").substr(0, 2), "1\n") << "from its converter";
}

TEST_F(QueueChain, StopInAStepStopsThatStepAndTheItem)
{
    write_file(dir / "e.tex", "");
    // The converter writes nothing, so the file order can come only from the third part.
    add_chain("e", "true", {{"echo up > up; sleep 30", "e.tex"}, {"echo 3 >> order", "e.tex"}});
    ASSERT_EQ(queue_start(), 1);
    // Waits until the second part is at work, so that the stop hits a step and not the converter.
    for (int i = 0; i < 1000 && !exists(dir / "up"); ++i) {
        queue_tick(nullptr);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(queue_stop(at(0).id), 1);
    const QueueSummary s = run_to_end();
    EXPECT_EQ(s.stopped, 1);
    EXPECT_EQ(queue_state_text(at(0), false), "stopped in step 2 of 3 (destination program)");
    EXPECT_FALSE(exists(dir / "order")) << "no later step started";
}

TEST_F(QueueChain, TheChoiceIsKeptWithTheQueueAndStepsGoWithTheNextAddOnly)
{
    EXPECT_FALSE(QueueRunsChain());
    queue_set_chain(true);
    EXPECT_TRUE(QueueRunsChain());
    QueueFile onDisk;
    // The snapshot alone is read, without the journal: this choice is in queue.json as soon as it
    // is set.
    ASSERT_EQ(queue_parse(read_file(dir / "queue.json"), onDisk), 1);
    EXPECT_TRUE(onDisk.chain);
    queue_reset_for_tests();
    ASSERT_EQ(queue_load(dir.path), 1);
    EXPECT_TRUE(queue_chain()) << "after a restart";

    // Steps dropped before an add are no item's; an add takes those given since the last one.
    QueueAddStep("dropped", nullptr, QUEUE_STEP_DEST, "x");
    // A call without a command clears the steps gathered so far.
    QueueAddStep(nullptr, nullptr, 0, nullptr);
    add("plain", "true");
    EXPECT_TRUE(at(0).steps.empty());
    add_chain("f", "true", {{"true", "f.tex"}});
    add("after", "true");
    EXPECT_EQ(at(1).steps.size(), 1u);
    EXPECT_TRUE(at(2).steps.empty());
    // A refused add takes its steps with it.
    QueueAddStep("lost", nullptr, QUEUE_STEP_DEST, "x");
    // The destination f.tex belongs to the waiting item f, so this add is refused.
    EXPECT_EQ(QueueAdd("f2", "LaTeX", (dir / "f.tex").c_str(), "true", nullptr), QUEUE_DEST_TAKEN);
    add("last", "true");
    EXPECT_TRUE(at(3).steps.empty());
}

// ---- kavsh-script killed during a queue run ----------------------------------------------------

// Runs kavsh-script on the scenario in the folder's environment; killAfterMs >= 0 kills it
// (SIGKILL) that long after its start.
void play(const TempDir &dir, const std::string &scenario, int killAfterMs)
{
    // The folders named below have to exist already; the caller makes them.
    write_file(dir / "s.scn", scenario);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // All in the child only, so the test's own folder and environment stay as they are.
        // Pointing the home, config, runtime and state folders into dir keeps the user's real
        // files out of it.
        if (::chdir((dir / "cwd").c_str()) != 0)
            ::_exit(126);
        ::setenv("HOME", dir.path.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", (dir / "run").c_str(), 1);
        ::setenv("XDG_STATE_HOME", (dir / "state").c_str(), 1);
        ::setenv("KAVSH_RECORD", (dir / "record").c_str(), 1);
        // Keeps the program's output out of the test's. The results are read from files instead.
        [[maybe_unused]] FILE *out = ::freopen("/dev/null", "w", stdout);
        [[maybe_unused]] FILE *err = ::freopen("/dev/null", "w", stderr);
        ::execl(KAVSH_BINARY_DIR "/kavsh-script", "kavsh-script", (dir / "s.scn").c_str(),
                static_cast<char *>(nullptr));
        ::_exit(127);
    }
    // With a negative number the program runs to its own end.
    if (killAfterMs >= 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(killAfterMs));
        ::kill(pid, SIGKILL);
    }
    // Waits for the process to be gone in either case, so it can no longer change the files the
    // caller reads next.
    int status;
    ::waitpid(pid, &status, 0);
}

// Two kavsh on two profiles may share one state folder: only the first keeps the queue there;
// the other runs its queue unsaved and never writes the first one's files.
TEST(QueueOwner, AQueueKeptByAnotherKavshIsNeitherReadNorWritten)
{
    if (stand_in().empty())
        GTEST_SKIP() << "kavsh-stand-in is not built";
    TempDir dir;
    // In this order because mkdir makes one level at a time: state has to come before state/kavsh.
    for (const char *sub : {"cwd", "config", "run", "state", "state/kavsh"})
        ::mkdir((dir / sub).c_str(), 0700);
    write_file(dir / "config/kavsh.ini", "[KAV]\nApp=" + stand_in() + "\n");
    write_file(dir / "cwd/b.k", "text\n");
    write_file(dir / "cwd/c.k", "text\n");
    // The test process itself is the first kavsh here: it takes the folder and holds it while the
    // other one runs.
    ASSERT_EQ(queue_load(dir / "state/kavsh"), 1);
    ASSERT_EQ(QueueAdd("a.k", "ASCII", "/tmp/a.txt", "/bin/true a.k", "/"), QUEUE_ADDED);
    // Snapshot and journal in one string, so a change in either shows.
    const auto kept = [&] {
        return read_file(dir / "state/kavsh/queue.json") + read_file(dir / "state/kavsh/queue.journal");
    };
    const std::string before = kept();
    // The second process shares the state folder but gets two documents of its own.
    play(dir, "start-names b.k|c.k\nqueue start\nqueue wait\nclose\n", -1);
    EXPECT_EQ(kept(), before) << "the other kavsh neither compacted nor appended";
    const std::string record = read_file(dir / "record");
    EXPECT_NE(record.find("b.k"), std::string::npos) << "its own queue ran, unsaved";
    EXPECT_EQ(record.find("\"a.k\""), std::string::npos) << "not this one's item";
    // Once this one lets it go, the next kavsh keeps it.
    queue_reset_for_tests();
    // Loading another folder gives up the first one, which the next process can then keep.
    ASSERT_EQ(queue_load(dir / "other"), 1); // another folder: this one's is let go
    play(dir, "start\nclose\n", -1);
    // A start as the keeper writes a snapshot of the next generation, so the files differ even if
    // no item changed.
    EXPECT_NE(kept(), before) << "the next kavsh took it over (a new snapshot at its start)";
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
    // Adds the hundred documents and closes without starting the queue, so all of them are waiting
    // when the rounds begin.
    play(dir, "start-names " + names + "\nclose\n", -1);
    // A fixed seed gives the same delays in every run of the test; where each kill lands still
    // depends on the machine.
    std::mt19937 random(20270101);
    int killedDuringRun = 0, lastWaiting = N;
    for (int round = 0; round < 20; ++round) {
        // Kills between 0 and 249 ms after the start: before the load, during a write or between
        // two items. Each round takes up the queue as the kill before left it.
        play(dir, "start\nqueue start\nqueue wait\nclose\n",
             static_cast<int>(random() % 250));
        QueueFile q;
        ASSERT_TRUE(queue_on_disk(dir / "state/kavsh", q))
            << "snapshot whole and journal readable after the kill of round " << round;
        // An item lost by a kill would make the list shorter, one added twice would make it
        // longer.
        ASSERT_EQ(q.items.size(), std::size_t(N)) << "round " << round;
        for (int i = 0; i < N; ++i)
            ASSERT_EQ(q.items[i].id, unsigned(i + 1)) << "each once, in order";
        int waiting = 0;
        for (const QueueItem &it : q.items)
            waiting += it.state == QueueState::Waiting;
        // Counts the rounds in which items were started but not all of them: 100 waiting, then 93,
        // counts; 93 and again 93 was killed too early; 0 means that nothing was left to
        // interrupt.
        killedDuringRun += waiting > 0 && waiting < lastWaiting;
        lastWaiting = waiting;
    }
    EXPECT_GE(killedDuringRun, 2) << "the kills land while items run";
    // One last run to its own end, which works off whatever still waits.
    play(dir, "start\nqueue start\nqueue wait\nclose\n", -1);
    QueueFile q;
    ASSERT_TRUE(queue_on_disk(dir / "state/kavsh", q));
    // The record: how often each document was converted.
    std::map<std::string, int> runs;
    // The record has grown over all rounds. An argument has a line like "arg d7.k", which counts
    // for d7.k. "arg " and ".k" take 6 characters, so a longer line has a name between them.
    std::istringstream record(read_file(dir / "record"));
    for (std::string line; std::getline(record, line);)
        if (line.rfind("arg ", 0) == 0 && line.size() > 6 && line.compare(line.size() - 2, 2, ".k") == 0)
            ++runs[line.substr(4)];
    int done = 0;
    for (const QueueItem &it : q.items) {
        // Nothing waits any more, and the items caught by a kill stay interrupted, because a start
        // doesn't take them up again.
        EXPECT_TRUE(it.state == QueueState::Done || it.state == QueueState::Interrupted)
            << it.source << " is " << queue_state_text(it, false);
        EXPECT_LE(runs[it.source], 1) << it.source << " was converted again";
        if (it.state == QueueState::Done) {
            EXPECT_EQ(runs[it.source], 1) << it.source;
            ++done;
        }
    }
    // Without this the test would also pass if every single item had been interrupted.
    EXPECT_GT(done, 0);
}

} // namespace
