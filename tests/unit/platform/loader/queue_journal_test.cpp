// The queue's journal: its lines applied to the snapshot (a torn last line, a journal of another
// snapshot), changes appended instead of the whole file, compacting, and a journal kept aside.
#include "loader_support.h"

#include "platform/loader/queue.h"
#include "platform/loader/queue_journal.h"
#include "platform/os/safe_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Checks that the queue survives as a snapshot, queue.json, plus a journal of the changes made
// since. The first tests work on text alone: a journal is built from header and item lines and
// applied to a fixed snapshot of generation 5, and the result is compared as one short string. The
// later tests load a real queue in a temporary folder, change it, and read both files back as the
// next start would. What ties the two files together is the generation number: a journal counts
// only for the snapshot that carries the same number. queue_reset_for_tests plays the kill, since
// it drops the queue in memory and leaves the files as they are.
QueueItem item(unsigned long id, QueueState state)
{
    QueueItem it;
    it.id = id;
    it.source = "d" + std::to_string(id) + ".k";
    it.format = "ASCII";
    it.dest = "/out/d" + std::to_string(id) + ".txt";
    it.cmdLine = "kav386 " + it.source;
    it.folder = "/work";
    it.state = state;
    return it;
}

// Items 1 and 2 waiting, generation 5.
QueueFile snapshot()
{
    QueueFile q;
    q.next = 3;
    q.generation = 5;
    q.items = {item(1, QueueState::Waiting), item(2, QueueState::Waiting)};
    return q;
}

// Indexed by the number of a QueueState in shown, so the order here has to follow the order of the
// enum.
const char *const STATES[] = {"waiting", "running", "done", "failed", "stopped", "interrupted"};

// "1:done 2:waiting next 3 parallel 1"
std::string shown(const QueueFile &q)
{
    std::string s;
    for (const QueueItem &it : q.items)
        s += std::to_string(it.id) + ":" + STATES[int(it.state)] + " ";
    return s + "next " + std::to_string(q.next) + " parallel " + std::to_string(q.parallel);
}

// The line every journal here starts with: the format's version, 1, and then the generation of the
// snapshot the changes belong to. It ends in a newline, because a header without one is refused as
// unreadable (case NoHeaderLine).
std::string header(unsigned long generation)
{
    return "kavsh-queue-journal 1 " + std::to_string(generation) + "\n";
}

// The line comes from the code under test, so the cases follow its format by themselves.
// queue_journal_item appends to the string it is given and ends the line with a newline.
std::string item_line(unsigned long id, QueueState state)
{
    std::string out;
    queue_journal_item(out, item(id, state));
    return out;
}

// One journal text and what applying it to snapshot() must give. A null queue means that the
// snapshot has to come out unchanged.
struct Case {
    const char *name;
    std::string text;
    JournalApply result;
    const char *queue; // as shown afterwards
    bool dropped;
};

// Has to stand before kCases: both are filled at start-up in the order of the file, and kCases
// copies this text.
const std::string kDone1 = item_line(1, QueueState::Done);
// A damaged line is forgiven only at the very end, so the cases meant to fail put kDone1 after the
// bad line; without it the bad line would be the last one and could simply be dropped. Generations
// are compared with the snapshot's 5: 3 and 4 are superseded, 6 is foreign. In
// AnIdGivenBeforeComingBack, id 1 is below next (3) but no longer in the list, so it can't be a
// new item, while id 7 is new and moves next to 8.
const Case kCases[] = {
    {"ItemReplacedInPlace", header(5) + kDone1, JournalApply::applied,
     "1:done 2:waiting next 3 parallel 1", false},
    {"NewIdAtTheEndNextFollows", header(5) + item_line(7, QueueState::Waiting),
     JournalApply::applied, "1:waiting 2:waiting 7:waiting next 8 parallel 1", false},
    {"RemovalAndParallelInOrder",
     header(5) + "remove 1\n" + "parallel 3\n" + item_line(2, QueueState::Running),
     JournalApply::applied, "2:running next 3 parallel 3", false},
    {"TornLastLineDropped", header(5) + kDone1 + item_line(2, QueueState::Done).substr(0, 40),
     JournalApply::applied, "1:done 2:waiting next 3 parallel 1", true},
    {"UnreadableLastLineDropped", header(5) + kDone1 + "item {\"id\":2}\n", JournalApply::applied,
     "1:done 2:waiting next 3 parallel 1", true},
    {"EmptyOrHeaderOnly", header(5), JournalApply::applied, "1:waiting 2:waiting next 3 parallel 1",
     false},
    {"BadLineInTheMiddle", header(5) + "garbage\n" + kDone1, JournalApply::unreadable, nullptr,
     false},
    {"RemovalOfAnItemNotThere", header(5) + "remove 9\n" + kDone1, JournalApply::unreadable,
     nullptr, false},
    {"AnIdGivenBeforeComingBack",
     header(5) + "remove 1\n" + item_line(1, QueueState::Waiting) + kDone1,
     JournalApply::unreadable, nullptr, false},
    {"ParallelZero", header(5) + "parallel 0\n" + kDone1, JournalApply::unreadable, nullptr, false},
    {"SupersededByTheSnapshot", header(4) + kDone1, JournalApply::superseded, nullptr, false},
    {"OfALaterSnapshot", header(6) + kDone1, JournalApply::foreign, nullptr, false},
    {"OfASnapshotTwoGenerationsBack", header(3) + kDone1, JournalApply::superseded, nullptr, false},
    {"OtherVersion", "kavsh-queue-journal 2 5\n" + kDone1, JournalApply::unreadable, nullptr,
     false},
    {"NoHeaderLine", "kavsh-queue-journal 1 5", JournalApply::unreadable, nullptr, false},
    {"NotAJournal", "{\"kavsh-queue\":1}\n" + kDone1, JournalApply::unreadable, nullptr, false},
};

// The parameter is an index into kCases, which also gives each test its readable name.
class QueueJournalApply : public ::testing::TestWithParam<int> {};
TEST_P(QueueJournalApply, LinesInOrderOnlyOnTheirOwnSnapshot)
{
    const Case &c = kCases[GetParam()];
    QueueFile q = snapshot();
    // Starts as the opposite of the expected answer, so the test fails if the call leaves the flag
    // unwritten.
    bool dropped = !c.dropped;
    EXPECT_EQ(queue_journal_apply(c.text, q, &dropped), c.result) << c.text;
    EXPECT_EQ(dropped, c.dropped);
    // Anything but applied leaves the snapshot as it was.
    EXPECT_EQ(shown(q), c.queue ? c.queue : shown(snapshot()));
    // Applying lines must not move the generation; only a new snapshot gets a new number.
    EXPECT_EQ(q.generation, 5u);
}
INSTANTIATE_TEST_SUITE_P(, QueueJournalApply,
                         ::testing::Range(0, int(sizeof kCases / sizeof kCases[0])),
                         [](const auto &i) { return kCases[i.param].name; });

TEST(QueueJournalLine, EveryFieldOfAnItemComesBack)
{
    QueueFile q = snapshot();
    QueueItem failed = item(2, QueueState::Failed);
    // A byte that isn't UTF-8, quotes, a backslash and a newline: the characters that could break
    // a quoted one-line format.
    failed.source = "caf\xe9 \"x\"\\y\n.k";
    failed.exitCode = 3;
    std::string text = header(5);
    queue_journal_item(text, failed);
    // The first newline after the header must be the last byte of the text. If the newline inside
    // the name were written raw, one item would be read as two lines.
    ASSERT_EQ(text.find('\n', header(5).size()), text.size() - 1) << "one line";
    ASSERT_EQ(queue_journal_apply(text, q, nullptr), JournalApply::applied);
    // Id 2 is the second item of the snapshot, so its line replaces items[1] in place.
    EXPECT_EQ(q.items[1].source, failed.source);
    EXPECT_EQ(q.items[1].exitCode, 3);
    EXPECT_EQ(q.items[1].cmdLine, failed.cmdLine);
}

// ---- On disk ------------------------------------------------------------------------------------

struct QueueJournalDisk : ::testing::Test {
    TempDir dir;
    // Runs before the members are destroyed, so the queue lets go of the folder while it still
    // exists.
    void TearDown() override { queue_reset_for_tests(); }
    // Adds an item whose name, destination and command all carry pad, which makes its journal line
    // longer by three times the length of pad. No test of this fixture starts the queue, so the
    // command is only text. A failed ASSERT leaves this helper, not the calling test.
    void add(int n, const std::string &pad = "")
    {
        const std::string name = "d" + std::to_string(n) + pad + ".k";
        ASSERT_EQ(QueueAdd(name.c_str(), "ASCII", (dir / (name + ".txt")).c_str(),
                           ("/bin/true " + name).c_str(), dir.path.c_str()),
                  QUEUE_ADDED);
    }
    // Gives 0 for a file that isn't there, as inode_of does.
    std::size_t size_of(const std::string &name) const
    {
        struct stat st;
        return ::stat((dir / name).c_str(), &st) == 0 ? std::size_t(st.st_size) : 0;
    }
    // Tells a replaced file from one written in place: a rename puts another inode under the name,
    // while appending keeps it.
    ino_t inode_of(const std::string &name) const
    {
        struct stat st;
        return ::stat((dir / name).c_str(), &st) == 0 ? st.st_ino : 0;
    }
    // Reads queue.json without its journal, to see what the last compact wrote.
    QueueFile snapshot_only() const
    {
        QueueFile q;
        EXPECT_EQ(queue_parse(read_file(dir / "queue.json"), q), 1);
        return q;
    }
};

TEST_F(QueueJournalDisk, AChangeIsAppendedAndTheNextLoadReadsItAndCompacts)
{
    ASSERT_EQ(queue_load(dir.path), 1);
    const std::string before = read_file(dir / "queue.json");
    add(1);
    add(2);
    add(3);
    ASSERT_EQ(queue_skip(2), 1);
    ASSERT_EQ(queue_remove(1), 1);
    queue_set_parallel(queue_parallel_max());
    EXPECT_EQ(read_file(dir / "queue.json"), before) << "the snapshot is not written again";
    const std::string journal = read_file(dir / "queue.journal");
    // The header, three adds, the skip, the removal and the parallel number: seven lines, one for
    // each change.
    EXPECT_EQ(std::count(journal.begin(), journal.end(), '\n'), 1 + 3 + 1 + 1 + 1) << journal;
    struct stat st;
    // lstat, so that a link under this name would show as a link and not as the file it leads to.
    ASSERT_EQ(::lstat((dir / "queue.journal").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // As after a kill: nothing written at the end. The next start sees every change.
    const unsigned long generation = snapshot_only().generation;
    // Forgets the queue in memory without a close, so the load that follows has only the snapshot
    // and the journal to go by.
    queue_reset_for_tests();
    ASSERT_EQ(queue_load(dir.path), 1);
    EXPECT_TRUE(queue_problem().empty()) << queue_problem();
    ASSERT_EQ(queue_items().size(), 2u);
    EXPECT_EQ(queue_items()[0].id, 2u);
    EXPECT_EQ(queue_items()[0].state, QueueState::Stopped);
    EXPECT_EQ(queue_items()[1].id, 3u);
    EXPECT_EQ(queue_parallel(), queue_parallel_max());
    // ... and starts from one snapshot of the next generation, its journal empty.
    const QueueFile q = snapshot_only();
    EXPECT_EQ(q.generation, generation + 1);
    EXPECT_EQ(q.items.size(), 2u);
    EXPECT_EQ(read_file(dir / "queue.journal"), header(q.generation));
    add(4);
    add(5);
    QueueFile back;
    ASSERT_TRUE(queue_on_disk(dir.path, back));
    EXPECT_EQ(back.items.size(), 4u);
    // Ids 4 and 5 followed on from the next id that was kept across the restart, although item 1
    // had been removed.
    EXPECT_EQ(back.next, 6u) << "ids never given twice";
}

TEST_F(QueueJournalDisk, TheJournalNeverOutgrowsTheSnapshotByMuchAndACloseCompacts)
{
    ASSERT_EQ(queue_load(dir.path), 1);
    // Stands in the source, the destination and the command, which brings a line to about 640
    // bytes.
    const std::string pad(200, 'x');
    ino_t snapshot = inode_of("queue.json");
    int compacts = 0;
    for (int i = 1; i <= 600; ++i) {
        add(i, pad);
        const std::size_t journal = size_of("queue.journal");
        // The limit is the larger of the snapshot's size and 65536 bytes; the 1200 bytes on top
        // leave room for the line or two that carry the journal past it.
        ASSERT_LE(journal, std::max<std::size_t>(size_of("queue.json"), 64u << 10) + 2 * 600)
            << "item " << i;
        const ino_t now = inode_of("queue.json"); // a compact replaces it
        compacts += now != snapshot;
        snapshot = now;
    }
    // 600 lines of ~640 bytes: the floor and then the snapshot's size are passed a few times,
    // no more (the snapshot doubles between compacts).
    EXPECT_GE(compacts, 2);
    // A rough count: the first 64 KiB fill after some 100 items, the next after about 200, and
    // then a snapshot of about 128 KiB is matched near item 400. The following doubling would need
    // some 800 items, so about three compacts are expected.
    EXPECT_LE(compacts, 5);
    QueueFile q;
    ASSERT_TRUE(queue_on_disk(dir.path, q));
    ASSERT_EQ(q.items.size(), 600u);
    for (unsigned long i = 0; i < 600; ++i)
        ASSERT_EQ(q.items[i].id, i + 1);
    queue_close();
    EXPECT_EQ(snapshot_only().items.size(), 600u);
    EXPECT_EQ(read_file(dir / "queue.journal"), header(snapshot_only().generation));
}

// A compact whose snapshot or whose empty journal cannot be put in place (as a kill before
// that rename leaves it): the disk still reads as the whole queue, and the next change
// compacts again.
TEST_F(QueueJournalDisk, ACompactCutShortAtEitherRenameLosesNothing)
{
    // The leading slash makes the match cover the whole file name, so temporary files such as
    // .queue.json.tmp... aren't hit.
    for (const char *failing : {"/queue.json", "/queue.journal"}) {
        SCOPED_TRACE(failing);
        // The second round starts from an empty folder again; otherwise it would load the six
        // items of the first.
        queue_reset_for_tests();
        ::unlink((dir / "queue.json").c_str());
        ::unlink((dir / "queue.journal").c_str());
        ASSERT_EQ(queue_load(dir.path), 1);
        for (int i = 1; i <= 5; ++i)
            add(i);
        // Static because the replacement below captures nothing and can still reach it. A static
        // is initialised only once, hence the separate assignment in each round.
        static std::string refused;
        refused = failing;
        const SafeFileCalls real = safe_file_calls;
        safe_file_calls.rename = [](const char *from, const char *to) {
            const std::string target = to;
            if (target.size() >= refused.size() &&
                target.compare(target.size() - refused.size(), refused.size(), refused) == 0) {
                ::unlink(from);
                // Set after the unlink, which could change errno itself.
                errno = EIO;
                return -1;
            }
            return ::rename(from, to);
        };
        queue_close();
        // Put back before the checks, so that the next change can compact with the real rename.
        safe_file_calls = real;
        QueueFile q;
        // With queue.json refused, the old snapshot and its journal still give the five items.
        // With queue.journal refused, the new snapshot holds all five and the journal left beside
        // it is one generation behind, so it is superseded.
        ASSERT_TRUE(queue_on_disk(dir.path, q) ||
                    (queue_parse(read_file(dir / "queue.json"), q) == 1 &&
                     queue_journal_apply(read_file(dir / "queue.journal"), q, nullptr) ==
                         JournalApply::superseded));
        EXPECT_EQ(q.items.size(), 5u);
        add(6);
        ASSERT_TRUE(queue_on_disk(dir.path, q)) << "compacted again";
        EXPECT_EQ(q.items.size(), 6u);
        queue_reset_for_tests();
        ASSERT_EQ(queue_load(dir.path), 1);
        EXPECT_EQ(queue_items().size(), 6u);
    }
}

TEST_F(QueueJournalDisk, AJournalTheSnapshotReplacedIsNotAppliedAgain)
{
    // Killed after the new snapshot and before the empty journal: the old journal says the
    // item runs, the snapshot that followed it that it is done.
    QueueFile q;
    q.next = 2;
    q.generation = 8;
    q.items = {item(1, QueueState::Done)};
    write_file(dir / "queue.json", queue_json(q));
    // Generation 7 against the snapshot's 8. Applied by mistake, the last line would empty the
    // list, so the one done item below shows that nothing was applied.
    write_file(dir / "queue.journal", header(7) + item_line(1, QueueState::Running) + "remove 1\n",
               0600);
    ASSERT_EQ(queue_load(dir.path), 1);
    EXPECT_TRUE(queue_problem().empty()) << queue_problem();
    ASSERT_EQ(queue_items().size(), 1u);
    EXPECT_EQ(queue_items()[0].state, QueueState::Done);
    // A superseded journal is a normal leftover, so it is neither kept aside nor reported as a
    // problem.
    EXPECT_FALSE(exists(dir / "queue.journal.unreadable"));
}

struct Bad {
    const char *name;
    std::string journal; // "link": a link to a file elsewhere
};
// The snapshot of the test has generation 8, so a journal of generation 9 belongs to a snapshot
// that isn't there.
const Bad kBad[] = {
    {"OfALaterSnapshot", header(9) + item_line(1, QueueState::Waiting)},
    {"Garbage", "garbage\nmore\n"},
    {"ALink", "link"},
};

class QueueJournalKeptAside : public ::testing::TestWithParam<int> {};
TEST_P(QueueJournalKeptAside, NeverAppliedNeverWrittenOverAndSaid)
{
    TempDir dir;
    QueueFile q;
    q.next = 2;
    q.generation = 8;
    q.items = {item(1, QueueState::Done)};
    write_file(dir / "queue.json", queue_json(q));
    const Bad &bad = kBad[GetParam()];
    const std::string target = dir / "elsewhere";
    if (bad.journal == "link") {
        write_file(target, "not the user's journal\n");
        ASSERT_EQ(::symlink(target.c_str(), (dir / "queue.journal").c_str()), 0);
    } else {
        write_file(dir / "queue.journal", bad.journal, 0600);
    }
    ASSERT_EQ(queue_load(dir.path), 1);
    EXPECT_NE(queue_problem().find("queue.journal.unreadable"), std::string::npos)
        << queue_problem();
    ASSERT_EQ(queue_items().size(), 1u);
    EXPECT_EQ(queue_items()[0].state, QueueState::Done) << "the snapshot alone";
    struct stat st;
    // Looks at the link itself: it has to be moved aside as a link, with the file it leads to left
    // untouched.
    ASSERT_EQ(::lstat((dir / "queue.journal.unreadable").c_str(), &st), 0);
    if (bad.journal == "link") {
        EXPECT_TRUE(S_ISLNK(st.st_mode));
        EXPECT_EQ(read_file(target), "not the user's journal\n");
    } else {
        EXPECT_EQ(read_file(dir / "queue.journal.unreadable"), bad.journal);
    }
    // A new journal of the user's in its place, kept from here on.
    ASSERT_EQ(::lstat((dir / "queue.journal").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    // A done item may be retried, which gives the new journal a change to hold.
    ASSERT_EQ(queue_retry(1), 1);
    QueueFile back;
    ASSERT_TRUE(queue_on_disk(dir.path, back));
    EXPECT_EQ(back.items[0].state, QueueState::Waiting);
    // There is no TearDown here, so the test lets go of the queue itself while the folder still
    // exists.
    queue_reset_for_tests();
}
INSTANTIATE_TEST_SUITE_P(, QueueJournalKeptAside,
                         ::testing::Range(0, int(sizeof kBad / sizeof kBad[0])),
                         [](const auto &i) { return kBad[i.param].name; });

} // namespace
