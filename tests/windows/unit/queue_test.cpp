// The queue's core on Windows (and a drop of several files, the way into it): kept in queue.json and its journal through Win32's files, read
// back whole after a restart, a file it cannot read kept aside, and items run by the Windows
// loader in list order, failing with their exit code and stopped at once by their job.
#include "platform/loader/queue.h"
#include "platform/loader/queue_file.h"
#include "platform/loader/queue_runs.h"
#include "platform/win.h"
#include "platform/win32/drop.h"

#include <gtest/gtest.h>
#include <shlobj.h>

#include <cstring>
#include <initializer_list>
#include <string>

namespace {

// A fresh folder of its own under the temporary folder, for one test.
std::string fresh_folder(const char *name)
{
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    const std::string folder = std::string(temp) + name;
    CreateDirectoryA(folder.c_str(), nullptr);
    for (const char *file :
         {"queue.json", "queue.journal", "queue.json.unreadable", "queue.lock", "order.txt"})
        DeleteFileA((folder + "\\" + file).c_str());
    return folder;
}

std::string read_file(const std::string &path)
{
    std::string text;
    bool missing = false;
    queue_read_text(path, text, &missing);
    return text;
}

QueueItem item(const std::string &folder, const char *name, const std::string &cmdLine)
{
    QueueItem it;
    it.source = folder + "\\" + name + ".k";
    it.format = "ASCII";
    it.dest = folder + "\\" + name + ".txt";
    it.cmdLine = cmdLine;
    it.folder = folder;
    return it;
}

// Ticks the queue until its run ends (10 s at most); the summary of that end.
bool run_to_end(QueueSummary &summary)
{
    for (int i = 0; i < 1000; ++i) {
        if (queue_tick(&summary))
            return true;
        Sleep(10);
    }
    return false;
}

struct QueueOnWindows : ::testing::Test {
    void TearDown() override { queue_reset_for_tests(); }
};

TEST_F(QueueOnWindows, ChangesSurviveARestartThroughTheJournal)
{
    const std::string folder = fresh_folder("kavsh-queue-restart");
    ASSERT_EQ(queue_load(folder), 1);
    unsigned long a = 0, b = 0;
    ASSERT_EQ(queue_add(item(folder, "a", "conv.exe a.k"), &a), QUEUE_ADDED);
    ASSERT_EQ(queue_add(item(folder, "b", "conv.exe b.k"), &b), QUEUE_ADDED);
    ASSERT_EQ(queue_skip(a), 1);
    // The adds and the skip are lines of the journal, not yet in the snapshot.
    const std::string journal = read_file(folder + "\\queue.journal");
    EXPECT_NE(journal.find("b.k\""), std::string::npos) << journal;
    EXPECT_NE(journal.find("\"stopped\""), std::string::npos) << journal;
    EXPECT_EQ(read_file(folder + "\\queue.json").find("b.k\""), std::string::npos);
    queue_set_chain(true); // a setting of the whole queue: a new snapshot
    // A kill: nothing more is written; the next start reads the snapshot and the journal.
    queue_reset_for_tests();
    ASSERT_EQ(queue_load(folder), 1);
    EXPECT_TRUE(queue_problem().empty()) << queue_problem();
    ASSERT_EQ(queue_items().size(), 2u);
    EXPECT_EQ(queue_items()[0].state, QueueState::Stopped);
    EXPECT_EQ(queue_items()[1].state, QueueState::Waiting);
    EXPECT_EQ(queue_items()[1].cmdLine, "conv.exe b.k");
    EXPECT_TRUE(queue_chain());
    // A new snapshot at every start: the journal is empty again, the snapshot holds both.
    QueueFile on_disk;
    ASSERT_EQ(queue_parse(read_file(folder + "\\queue.json"), on_disk), 1);
    EXPECT_EQ(on_disk.items.size(), 2u);
    // The same destination as a waiting item is refused.
    EXPECT_EQ(queue_add(item(folder, "b", "conv.exe b.k"), nullptr), QUEUE_DEST_TAKEN);
}

TEST_F(QueueOnWindows, AnUnreadableFileIsKeptAsideAndSaid)
{
    const std::string folder = fresh_folder("kavsh-queue-aside");
    HANDLE h = CreateFileA((folder + "\\queue.json").c_str(), GENERIC_WRITE, 0, nullptr,
                           CREATE_ALWAYS, 0, nullptr);
    DWORD put = 0;
    WriteFile(h, "{\"kavsh-queue\":9}", 17, &put, nullptr);
    CloseHandle(h);
    ASSERT_EQ(queue_load(folder), 1);
    EXPECT_NE(queue_problem().find("queue.json.unreadable"), std::string::npos) << queue_problem();
    EXPECT_EQ(read_file(folder + "\\queue.json.unreadable"), "{\"kavsh-queue\":9}");
    EXPECT_TRUE(queue_items().empty());
    QueueFile on_disk;
    EXPECT_EQ(queue_parse(read_file(folder + "\\queue.json"), on_disk), 1); // a new, empty queue
}

TEST_F(QueueOnWindows, ItemsRunInOrderAndTheEndCountsTheFailure)
{
    const std::string folder = fresh_folder("kavsh-queue-run");
    ASSERT_EQ(queue_load(folder), 1);
    ASSERT_EQ(queue_add(item(folder, "a", "cmd.exe /c echo a>>order.txt"), nullptr), QUEUE_ADDED);
    ASSERT_EQ(queue_add(item(folder, "b", "cmd.exe /c exit 3"), nullptr), QUEUE_ADDED);
    ASSERT_EQ(queue_add(item(folder, "c", "cmd.exe /c echo c>>order.txt"), nullptr), QUEUE_ADDED);
    ASSERT_EQ(queue_start(), 1);
    // One at a time: the second waits while the first runs.
    EXPECT_EQ(queue_items()[0].state, QueueState::Running);
    EXPECT_EQ(queue_items()[1].state, QueueState::Waiting);
    QueueSummary summary;
    ASSERT_TRUE(run_to_end(summary));
    EXPECT_EQ(summary.done, 2);
    EXPECT_EQ(summary.failed, 1);
    EXPECT_EQ(queue_summary_text(summary, false), "2 done, 1 failed");
    EXPECT_EQ(queue_summary_text(summary, true), "2 erledigt, 1 fehlgeschlagen");
    EXPECT_EQ(queue_state_text(queue_items()[1], false), "failed: exit code 3");
    EXPECT_EQ(read_file(folder + "\\order.txt"), "a\r\nc\r\n");
    EXPECT_EQ(queue_progress_text(false), "3 of 3");
    // Retry failed runs the failed item alone again.
    ASSERT_EQ(queue_retry_failed(), 1);
    EXPECT_EQ(queue_items()[1].state, QueueState::Waiting);
    EXPECT_EQ(queue_items()[0].state, QueueState::Done);
}

TEST_F(QueueOnWindows, StopEndsTheRunningItemAtOnceAndTheRestWaits)
{
    const std::string folder = fresh_folder("kavsh-queue-stop");
    ASSERT_EQ(queue_load(folder), 1);
    unsigned long a = 0;
    ASSERT_EQ(queue_add(item(folder, "a", "cmd.exe /c for /l %i in (1,1,2000000000) do @rem"), &a),
              QUEUE_ADDED);
    ASSERT_EQ(queue_add(item(folder, "b", "cmd.exe /c exit 0"), nullptr), QUEUE_ADDED);
    ASSERT_EQ(queue_start(), 1);
    ASSERT_EQ(queue_items()[0].state, QueueState::Running);
    ASSERT_EQ(queue_stop(a), 1);
    QueueSummary summary;
    ASSERT_TRUE(run_to_end(summary)) << queue_state_text(queue_items()[0], false);
    EXPECT_EQ(queue_items()[0].state, QueueState::Stopped);
    EXPECT_EQ(queue_state_text(queue_items()[0], false), "stopped");
    // Stop of one item: the run goes on with the next.
    EXPECT_EQ(queue_items()[1].state, QueueState::Done);
    EXPECT_EQ(summary.stopped, 1);
    EXPECT_EQ(summary.done, 1);
}

TEST(QueueFailureText, ExitCodesAndFailedStartsAsWindowsHasThem)
{
    const struct {
        int exitCode;
        UINT code;
        bool german;
        const char *said;
    } cases[] = {
        {3, 0, false, "exit code 3"},
        {65535, 0, true, "Exit-Code 65535"},
        // A crash's status is beyond a word: told whole, as Windows names it.
        {static_cast<int>(0xC0000005u), 0, false, "exit code 0xC0000005"},
        {0, 2, false, "file not found"},
        {0, 2, true, "Datei nicht gefunden"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(queue_failure_text(c.exitCode, 0, c.code, c.german), c.said) << c.said;
}

} // namespace

namespace {

// A drop of names as Explorer makes it: DROPFILES, then the wide names, each ended by a NUL,
// and one NUL more.
HDROP drop_of(std::initializer_list<const wchar_t *> names)
{
    std::wstring all;
    for (const wchar_t *n : names)
        all += std::wstring(n) + L'\0';
    all += names.size() ? std::wstring(1, L'\0') : std::wstring(2, L'\0');
    HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + all.size() * sizeof(wchar_t));
    auto *files = static_cast<DROPFILES *>(GlobalLock(memory));
    files->pFiles = sizeof(DROPFILES);
    files->fWide = TRUE;
    std::memcpy(reinterpret_cast<char *>(files) + sizeof(DROPFILES), all.data(),
                all.size() * sizeof(wchar_t));
    GlobalUnlock(memory);
    return static_cast<HDROP>(memory);
}

TEST(DroppedDocuments, OneNameAsItIsSeveralAsADocumentList)
{
    const struct {
        std::initializer_list<const wchar_t *> names;
        const char *text;
    } cases[] = {
        {{L"C:\\docs\\a.k"}, "C:\\docs\\a.k"},
        {{L"C:\\docs\\a.k", L"C:\\docs\\\u00fcber.k"}, "\nC:\\docs\\a.k\nC:\\docs\\\xC3\xBC" "ber.k\n"},
        {{}, ""},
    };
    for (const auto &c : cases) {
        HDROP drop = drop_of(c.names);
        EXPECT_EQ(win32::dropped_documents(drop), c.text);
        GlobalFree(drop);
    }
}

} // namespace
