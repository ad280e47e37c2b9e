// The queue in memory, its runner and its actions; every change goes to queue.json at once.
#include "platform/loader/queue.h"

#include "platform/loader/queue_file.h"
#include "platform/loader/queue_journal.h"
#include "platform/loader/run_store.h"
#include "platform/loader/runs.h"
#include "resource.h"
#include "string_table.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <thread>
#include <unistd.h>

namespace {

QueueFile queue;
std::string file_path;      // "" while the queue is not kept on disk
std::string problem;
unsigned long version = 1;
bool active = false;        // Start's run goes on

bool is_finished(QueueState s)
{
    return s == QueueState::Done || s == QueueState::Failed || s == QueueState::Stopped ||
           s == QueueState::Interrupted;
}

bool dirty = false;         // changed since the file was last written
QueueJournal journal;
std::vector<unsigned long> marked; // the items changed since the last flush, in that order
bool whole = false;         // a change that is no one item's: the next flush is a compact
int parallel_on_disk = 0;

// A change of the list (anything but an item's own fields, or one added at the end): the new
// version; the whole queue goes to disk at the next flush().
void changed()
{
    ++version;
    dirty = true;
    whole = true;
}

// A change of one item's fields, or an item added at the end or about to be removed: only its
// line goes to the journal at the next flush().
void changed(const QueueItem &item)
{
    ++version;
    dirty = true;
    if (std::find(marked.begin(), marked.end(), item.id) == marked.end())
        marked.push_back(item.id);
}

QueueItem *find(unsigned long id);

// The changes since the last flush on disk (a failed write is said once): the lines of the
// marked items (an item gone: its removal) and of the parallel setting appended to the journal,
// or a compact when a change is no one item's, the journal has outgrown the snapshot or an
// append failed. Called at the end of every action and tick, and before every start, so the
// disk holds each item as running before its program can run; the changes of one tick (an
// item's end, the next one's start) are one append.
void flush()
{
    if (!dirty || file_path.empty())
        return;
    dirty = false;
    bool ok;
    if (whole || !journal.is_open() || journal.due()) {
        ok = journal.compact(file_path, queue);
    } else {
        std::string lines;
        for (const unsigned long id : marked) {
            if (const QueueItem *it = find(id))
                queue_journal_item(lines, *it);
            else
                queue_journal_remove(lines, id);
        }
        if (queue.parallel != parallel_on_disk)
            queue_journal_parallel(lines, queue.parallel);
        ok = lines.empty() || journal.append(lines) || journal.compact(file_path, queue);
    }
    marked.clear();
    whole = false;
    if (ok)
        parallel_on_disk = queue.parallel;
    static bool told = false;
    if (!ok && !told) {
        told = true;
        std::fprintf(stderr, "kavsh: Die Warteschlange kann nicht in %s gesichert werden.\n"
                             "kavsh: The queue cannot be saved in %s.\n",
                     file_path.c_str(), file_path.c_str());
    }
}

QueueItem *find(unsigned long id)
{
    for (QueueItem &it : queue.items)
        if (it.id == id)
            return &it;
    return nullptr;
}

// The one call that runs an item: the converter's command line in its folder, recorded as the
// converter's run on its destination.
UINT start_item(const QueueItem &item)
{
    SetRunDestination(item.dest.c_str());
    const UINT code = WinExecIn(item.cmdLine.c_str(), SW_SHOW, item.folder.c_str());
    SetRunDestination(nullptr);
    return code;
}

void run_item(QueueItem &item)
{
    const unsigned long before = runs_last_id();
    const UINT code = start_item(item);
    item.exitCode = item.signal = 0;
    item.code = 0;
    item.stopping = false;
    item.pid = 0;
    item.run = 0;
    // The newest run of this command line since the start is this item's, started or not.
    const std::vector<RunInfo> runs = runs_snapshot(false);
    for (auto r = runs.rbegin(); r != runs.rend() && r->id > before; ++r)
        if (r->cmdLine == item.cmdLine) {
            item.run = r->id;
            item.pid = r->pid;
            break;
        }
    if (code < 32) {
        item.state = QueueState::Failed;
        item.code = code;
        item.pid = 0;
        return;
    }
    item.state = QueueState::Running;
}

int running_count()
{
    int n = 0;
    for (const QueueItem &it : queue.items)
        n += it.state == QueueState::Running;
    return n;
}

// Starts waiting items in list order while fewer than parallel run. Answers 1 when one started.
int start_next()
{
    int started = 0;
    int running = running_count();
    for (QueueItem &it : queue.items) {
        if (running >= queue.parallel)
            break;
        if (it.state != QueueState::Waiting)
            continue;
        ++running;
        // On disk as running before it starts: a kavsh killed in between leaves it
        // interrupted, never waiting to convert the same document a second time.
        it.state = QueueState::Running;
        it.pid = 0;
        changed(it);
        flush();
        run_item(it);
        started = 1;
        if (it.state != QueueState::Running)
            changed(it); // the start failed
    }
    return started;
}

// Running items whose run has ended take its end. Nothing to look at while the record has not
// changed and no Stop waits for its SIGKILL.
int notice_ends()
{
    static unsigned long seen = 0;
    bool stopping = false;
    for (const QueueItem &it : queue.items)
        stopping = stopping || it.stopping;
    const unsigned long now = runs_version();
    if (now == seen && !stopping)
        return 0;
    seen = now;
    int any = 0;
    const std::vector<RunInfo> runs = runs_snapshot(false);
    for (QueueItem &it : queue.items) {
        if (it.state != QueueState::Running)
            continue;
        const RunInfo *run = nullptr;
        for (const RunInfo &r : runs)
            if (r.id == it.run)
                run = &r;
        if (run && (run->state == RunState::Running || run->state == RunState::LeftRunning)) {
            if (it.stopping && std::chrono::steady_clock::now() - it.stopSent >=
                                   std::chrono::milliseconds(QUEUE_KILL_AFTER_MS))
                ::kill(-it.pid, SIGKILL);
            continue;
        }
        if (it.stopping) {
            it.state = QueueState::Stopped;
        } else if (!run) {
            it.state = QueueState::Interrupted; // its run left the record: its end is unknown
        } else if (run->state == RunState::Exited && run->exitCode == 0) {
            it.state = QueueState::Done;
        } else {
            it.state = QueueState::Failed;
            it.exitCode = run->state == RunState::Exited ? run->exitCode : 0;
            it.signal = run->state == RunState::Signalled ? run->signal : 0;
            it.code = run->state == RunState::NotStarted ? run->code : 0;
        }
        it.pid = 0; // its run stays: the item shows it
        it.stopping = false;
        any = 1;
        changed(it);
    }
    return any;
}

void send_stop(QueueItem &it)
{
    if (it.state != QueueState::Running || it.stopping || it.pid <= 0)
        return;
    it.stopping = true;
    it.stopSent = std::chrono::steady_clock::now();
    ::kill(-it.pid, SIGTERM);
}

} // namespace

int queue_load(const std::string &folderGiven)
{
    const std::string folder = folderGiven.empty() ? run_store_folder() : folderGiven;
    queue = QueueFile{};
    problem.clear();
    file_path.clear();
    active = false;
    dirty = false;
    journal.close();
    marked.clear();
    ++version;
    // A folder that cannot be used is said on standard error, once, as for the run record.
    if (folder.empty() || !run_store_prepare_folder(folder))
        return 0;
    const std::string path = folder + "/queue.json";
    std::string aside;
    switch (queue_read(path, queue, &aside)) {
    case QueueRead::none:
    case QueueRead::read:
        break;
    case QueueRead::kept_aside:
        problem = "Die Warteschlangendatei war nicht zu lesen oder von einer anderen Version; "
                  "sie liegt jetzt unter " + aside + ".\nThe queue file could not be read or is "
                  "of another version; it is now kept as " + aside + ".";
        break;
    case QueueRead::unusable:
        problem = "Die Warteschlangendatei " + path + " ist nicht zu lesen und wird nicht "
                  "überschrieben; die Warteschlange wird nicht gesichert.\nThe queue file " +
                  path + " cannot be read and is not written over; the queue is not saved.";
        return 0;
    }
    // The changes since the snapshot. A journal that cannot be read or continues another
    // snapshot is kept aside (its changes are lost: the user is told).
    const std::string journalPath = queue_journal_path(path);
    switch (queue_journal_read(journalPath, queue, &aside)) {
    case JournalRead::none:
    case JournalRead::applied:
        break;
    case JournalRead::kept_aside:
        problem += (problem.empty() ? "" : "\n") +
                   ("Das Journal der Warteschlange war nicht zu lesen oder gehört zu einer anderen "
                    "Warteschlangendatei; es liegt jetzt unter " + aside + ".\nThe queue's journal "
                    "could not be read or belongs to another queue file; it is now kept as " +
                    aside + ".");
        break;
    case JournalRead::unusable:
        problem = "Das Journal der Warteschlange " + journalPath + " ist nicht zu lesen und wird "
                  "nicht überschrieben; die Warteschlange wird nicht gesichert.\nThe queue's "
                  "journal " + journalPath + " cannot be read and is not written over; the queue "
                  "is not saved.";
        queue = QueueFile{}; // as for a queue file that cannot be read: the queue starts empty
        return 0;
    }
    // What ran when the last kavsh ended unannounced is interrupted: only Retry runs it again.
    for (QueueItem &it : queue.items)
        if (it.state == QueueState::Running) {
            it.state = QueueState::Interrupted;
            it.pid = 0;
        }
    queue.parallel = std::clamp(queue.parallel, 1, queue_parallel_max());
    file_path = path;
    // A new snapshot and an empty journal at every start: the journal read is not read again.
    changed();
    flush();
    return 1;
}

const std::string &queue_problem() { return problem; }
const std::vector<QueueItem> &queue_items() { return queue.items; }
unsigned long queue_version() { return version; }

int queue_add(const QueueItem &given, unsigned long *id)
{
    const std::string dest = runs_absolute(given.dest);
    for (const QueueItem &it : queue.items)
        if ((it.state == QueueState::Waiting || it.state == QueueState::Running) && it.dest == dest)
            return QUEUE_DEST_TAKEN;
    if (queue.items.size() >= QUEUE_CAPACITY)
        return QUEUE_FULL;
    QueueItem item = given;
    item.id = queue.next++;
    item.dest = dest;
    item.state = QueueState::Waiting;
    item.exitCode = item.signal = item.pid = 0;
    item.code = 0;
    item.run = 0;
    queue.items.push_back(item);
    if (id)
        *id = item.id;
    changed(queue.items.back());
    flush();
    return QUEUE_ADDED;
}

int QueueAdd(const char *source, const char *format, const char *dest, const char *cmdLine,
             const char *folder)
{
    QueueItem item;
    item.source = source ? source : "";
    item.format = format ? format : "";
    item.dest = dest ? dest : "";
    item.cmdLine = cmdLine ? cmdLine : "";
    item.folder = runs_absolute(folder && folder[0] ? folder : ".");
    return queue_add(item, nullptr);
}

int queue_start()
{
    bool waiting = false;
    for (const QueueItem &it : queue.items)
        waiting = waiting || it.state == QueueState::Waiting;
    if (!waiting)
        return 0;
    active = true;
    ++version;
    start_next();
    flush();
    return 1;
}

int queue_stop(unsigned long id)
{
    int any = 0;
    for (QueueItem &it : queue.items)
        if ((id == 0 || it.id == id) && it.state == QueueState::Running && !it.stopping) {
            send_stop(it);
            any = 1;
        }
    if (any && id == 0)
        active = false; // Stop of everything ends the run: the waiting items stay waiting
    if (any)
        ++version;
    return any;
}

int queue_skip(unsigned long id)
{
    QueueItem *it = find(id);
    if (!it)
        return 0;
    if (it->state == QueueState::Running)
        return queue_stop(id);
    if (it->state != QueueState::Waiting)
        return 0;
    it->state = QueueState::Stopped;
    changed(*it);
    flush();
    return 1;
}

int queue_retry(unsigned long id)
{
    QueueItem *it = find(id);
    if (!it || !is_finished(it->state))
        return 0;
    for (const QueueItem &other : queue.items)
        if (&other != it && other.dest == it->dest &&
            (other.state == QueueState::Waiting || other.state == QueueState::Running))
            return 0; // two items must never write one destination
    it->state = QueueState::Waiting;
    it->exitCode = it->signal = 0;
    it->code = 0;
    changed(*it);
    if (active)
        start_next();
    flush();
    return 1;
}

int queue_retry_failed()
{
    int any = 0;
    for (const QueueItem &it : queue.items)
        if (it.state == QueueState::Failed)
            any |= queue_retry(it.id);
    return any;
}

int queue_remove(unsigned long id)
{
    auto it = std::find_if(queue.items.begin(), queue.items.end(),
                           [id](const QueueItem &i) { return i.id == id; });
    if (it == queue.items.end() || it->state == QueueState::Running)
        return 0;
    changed(*it);
    queue.items.erase(it);
    flush();
    return 1;
}

int queue_parallel() { return queue.parallel; }

int queue_parallel_max()
{
    const unsigned n = std::thread::hardware_concurrency();
    return n >= 4 ? static_cast<int>(n / 2) : 1;
}

void queue_set_parallel(int n)
{
    const int value = std::clamp(n, 1, queue_parallel_max());
    if (value == queue.parallel)
        return;
    queue.parallel = value;
    ++version; // the setting's line follows at the flush
    dirty = true;
    if (active)
        start_next();
    flush();
}

bool queue_running() { return active; }

int queue_tick(QueueSummary *summary)
{
    notice_ends();
    if (active)
        start_next();
    flush();
    if (!active || running_count() > 0)
        return 0;
    for (const QueueItem &it : queue.items)
        if (it.state == QueueState::Waiting)
            return 0; // (cannot happen while active: start_next started it)
    active = false;
    ++version;
    if (summary)
        *summary = queue_summary();
    return 1;
}

QueueSummary queue_summary()
{
    QueueSummary s;
    for (const QueueItem &it : queue.items) {
        s.done += it.state == QueueState::Done;
        s.failed += it.state == QueueState::Failed;
        s.stopped += it.state == QueueState::Stopped;
        s.interrupted += it.state == QueueState::Interrupted;
    }
    return s;
}

namespace {

std::string text_of(unsigned id, bool german) { return string_in_language(id, german); }

} // namespace

std::string queue_summary_text(const QueueSummary &s, bool german)
{
    const auto count = [german](int n, unsigned id) {
        return std::to_string(n) + " " + text_of(id, german);
    };
    std::string text = count(s.done, IDS_QUEUE_DONE) + ", " + count(s.failed, IDS_QUEUE_FAILED);
    if (s.stopped)
        text += ", " + count(s.stopped, IDS_QUEUE_STOPPED);
    if (s.interrupted)
        text += ", " + count(s.interrupted, IDS_QUEUE_INTERRUPTED);
    return text;
}

std::string queue_progress_text(bool german)
{
    std::size_t ended = 0;
    for (const QueueItem &it : queue.items)
        ended += is_finished(it.state);
    return std::to_string(ended) + " " + text_of(IDS_QUEUE_OF, german) + " " +
           std::to_string(queue.items.size());
}

std::string queue_state_text(const QueueItem &it, bool german)
{
    switch (it.state) {
    case QueueState::Waiting: return text_of(IDS_QUEUE_WAITING, german);
    case QueueState::Running:
        return text_of(it.stopping ? IDS_QUEUE_STOPPING : IDS_QUEUE_RUNNING, german);
    case QueueState::Done: return text_of(IDS_QUEUE_DONE, german);
    case QueueState::Stopped: return text_of(IDS_QUEUE_STOPPED, german);
    case QueueState::Interrupted: return text_of(IDS_QUEUE_INTERRUPTED, german);
    case QueueState::Failed: break;
    }
    RunInfo run;
    run.state = it.signal ? RunState::Signalled : it.code ? RunState::NotStarted : RunState::Exited;
    run.exitCode = it.exitCode;
    run.signal = it.signal;
    run.code = it.code;
    return text_of(IDS_QUEUE_FAILED, german) + ": " + run_failure_text(run, german);
}

void queue_close()
{
    if (!file_path.empty()) {
        changed();
        flush();
    }
    journal.close();
}

void queue_reset_for_tests()
{
    dirty = false;
    journal.close();
    marked.clear();
    whole = false;
    queue = QueueFile{};
    file_path.clear();
    problem.clear();
    active = false;
    ++version;
}
