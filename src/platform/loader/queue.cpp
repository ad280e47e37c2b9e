// The queue in memory, its runner and its actions; every change goes to queue.json at once.
#include "platform/loader/queue.h"

#include "platform/loader/queue_disk.h"
#include "platform/loader/queue_file.h"
#include "platform/loader/queue_journal.h"
#include "platform/loader/queue_runs.h"
#include "resource.h"
#include "string_table.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <thread>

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

// text with "%1", "%2", ... replaced by the words given.
std::string text_with(std::string text, std::initializer_list<std::string> words)
{
    int n = 1;
    for (const std::string &w : words) {
        const std::string mark = "%" + std::to_string(n++);
        const std::size_t at = text.find(mark);
        if (at != std::string::npos)
            text.replace(at, mark.size(), w);
    }
    return text;
}

// The language of the chains' notes in the run record's display (queue_set_note_language).
bool notes_german = false;
// The steps QueueAddStep gave for the next QueueAdd.
std::vector<QueueStep> pending_steps;

std::string text_of(unsigned id, bool german) { return string_in_language(id, german); }

// How many steps the item has: the converter and the chain's steps after it.
int step_count(const QueueItem &item) { return 1 + static_cast<int>(item.steps.size()); }

// The name of step number (from 1) in the notes and state texts: "destination program".
std::string step_name(const QueueItem &item, int number, bool german)
{
    static const unsigned names[] = {IDS_STEP_CONVERTER, IDS_STEP_DEST, IDS_STEP_PARAM,
                                     IDS_STEP_RESULT};
    const int kind = number <= 1 ? 0 : item.steps[static_cast<std::size_t>(number - 2)].kind;
    return text_of(names[kind >= 0 && kind <= QUEUE_STEP_RESULT ? kind : 0], german);
}

// The item's step as its state texts name it: "step 2 of 3 (result program)".
std::string step_text(const QueueItem &item, bool german)
{
    return text_with(text_of(IDS_QUEUE_STEP, german),
                     {std::to_string(item.step), std::to_string(step_count(item)),
                      step_name(item, item.step, german)});
}

// The text of a failed item's end: "exit code 3", "signal KILL", "not a program".
std::string failure_text(const QueueItem &it, bool german)
{
    return queue_failure_text(it.exitCode, it.signal, it.code, german);
}

// What an item with steps has come to, as its chain's note in the run record's display, in the
// frames the chain's own notes use.
void note_chain(const QueueItem &it)
{
    if (!it.chain)
        return;
    const bool de = notes_german;
    const std::string title = queue_file_title(it.source);
    const std::string name = step_name(it, it.step, de);
    char note[8192];
    bool failed = false, ended = true;
    switch (it.state) {
    case QueueState::Running:
        std::snprintf(note, sizeof note, text_of(IDS_CHAIN_RUNNING, de).c_str(), title.c_str(),
                      it.step, step_count(it), name.c_str());
        ended = false;
        break;
    case QueueState::Done: {
        int ran = 1;
        for (const QueueStep &s : it.steps)
            ran += !s.passed;
        std::snprintf(note, sizeof note, text_of(IDS_CHAIN_DONE, de).c_str(), title.c_str(), ran,
                      step_count(it));
        break;
    }
    case QueueState::Failed:
        std::snprintf(note, sizeof note, text_of(IDS_CHAIN_STEP_FAILED, de).c_str(),
                      title.c_str(), it.step, name.c_str(), failure_text(it, de).c_str());
        failed = true;
        break;
    default:
        std::snprintf(note, sizeof note, text_of(IDS_CHAIN_STOPPED, de).c_str(), title.c_str(),
                      it.step, name.c_str());
        break;
    }
    std::string text = note;
    for (std::size_t k = 0; k < it.steps.size(); ++k)
        if (it.steps[k].passed) {
            std::snprintf(note, sizeof note, text_of(IDS_CHAIN_FILE_MISSING, de).c_str(),
                          static_cast<int>(k + 2), step_name(it, static_cast<int>(k + 2), de).c_str(),
                          it.steps[k].file.c_str());
            text += note;
        }
    SetChainNote(it.chain, text.c_str(), failed, ended);
}

// The one call that starts a step of an item (item.step, from 1): step 1 is the converter's
// command line in its folder, recorded as the converter's run on its destination; a later step
// is the chain's program in its folder. An item with steps is a chain of the run record.
UINT start_item(const QueueItem &item)
{
    SetRunChain(item.chain, item.chain ? item.step : 0);
    UINT code;
    if (item.step <= 1) {
        SetRunDestination(item.dest.c_str());
        code = WinExecIn(item.cmdLine.c_str(), SW_SHOW, item.folder.c_str());
        SetRunDestination(nullptr);
    } else {
        const QueueStep &s = item.steps[static_cast<std::size_t>(item.step - 2)];
        code = WinExecIn(s.cmdLine.c_str(), SW_SHOW, s.folder.c_str());
    }
    SetRunChain(0, 0);
    return code;
}

// Starts the item's current step: the item runs it, or failed when the start failed.
void run_step(QueueItem &item)
{
    const unsigned long before = queue_runs_last();
    const UINT code = start_item(item);
    const std::string &cmdLine =
        item.step <= 1 ? item.cmdLine : item.steps[static_cast<std::size_t>(item.step - 2)].cmdLine;
    item.exitCode = item.signal = 0;
    item.code = 0;
    item.stopping = false;
    item.pid = 0;
    item.run = 0;
    item.runStarted.clear();
    item.runPid = 0;
    // The newest run of this command line since the start is this step's, started or not.
    QueueRun run;
    if (queue_runs_started(before, cmdLine, run)) {
        item.run = run.id;
        item.pid = run.pid;
        item.runStarted = run.started;
        item.runPid = run.state == QueueRun::NotStarted ? 0 : run.pid;
    }
    if (code < 32) {
        item.state = QueueState::Failed;
        item.code = code;
        item.pid = 0;
    } else {
        item.state = QueueState::Running;
    }
    note_chain(item);
}

// A new run of the item from its first step (the converter).
void run_item(QueueItem &item)
{
    item.step = 1;
    for (QueueStep &s : item.steps)
        s.passed = false;
    item.chain = 0;
    if (!item.steps.empty()) {
        item.chain = BeginRunChain(queue_file_title(item.source).c_str());
    }
    run_step(item);
}

// The item's step has ended with exit code 0: its next step whose file is there starts (the
// ones before it passed over), or the item is done. On disk at that step before it starts.
void next_step(QueueItem &item)
{
    ++item.step;
    while (item.step <= step_count(item)) {
        QueueStep &s = item.steps[static_cast<std::size_t>(item.step - 2)];
        if (s.file.empty() || queue_file_exists(s.file))
            break;
        s.passed = true;
        ++item.step;
    }
    if (item.step > step_count(item)) {
        item.step = step_count(item);
        item.state = QueueState::Done;
        item.pid = 0;
        note_chain(item);
        return;
    }
    item.pid = 0;
    changed(item);
    flush();
    run_step(item);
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
    const unsigned long now = queue_runs_version();
    if (now == seen && !stopping)
        return 0;
    seen = now;
    int any = 0;
    for (QueueItem &it : queue.items) {
        if (it.state != QueueState::Running)
            continue;
        const QueueRun found = queue_runs_look(it.run);
        const QueueRun *run = found.state == QueueRun::Gone ? nullptr : &found;
        if (run && run->state == QueueRun::Running) {
            if (it.stopping && std::chrono::steady_clock::now() - it.stopSent >=
                                   std::chrono::milliseconds(QUEUE_KILL_AFTER_MS))
                queue_runs_kill(*run);
            continue;
        }
        if (it.stopping) {
            it.state = QueueState::Stopped;
        } else if (!run) {
            it.state = QueueState::Interrupted; // its run left the record: its end is unknown
        } else if (run->state == QueueRun::Exited && run->exitCode == 0) {
            if (it.step < step_count(it)) {
                next_step(it); // the item goes on with its next step, or is done
                any = 1;
                changed(it);
                continue;
            }
            it.state = QueueState::Done;
        } else {
            it.state = QueueState::Failed;
            it.exitCode = run->state == QueueRun::Exited ? run->exitCode : 0;
            it.signal = run->state == QueueRun::Signalled ? run->signal : 0;
            it.code = run->state == QueueRun::NotStarted ? run->code : 0;
        }
        it.pid = 0; // its run stays: the item shows it
        it.stopping = false;
        note_chain(it);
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
    QueueRun run;
    run.id = it.run;
    run.pid = it.pid;
    queue_runs_stop(run);
}

} // namespace

int queue_load(const std::string &folderGiven)
{
    const std::string folder = folderGiven.empty() ? queue_folder() : folderGiven;
    queue = QueueFile{};
    problem.clear();
    file_path.clear();
    active = false;
    dirty = false;
    journal.close();
    marked.clear();
    ++version;
    // A folder that cannot be used is said on standard error, once, as for the run record.
    if (folder.empty() || !queue_prepare_folder(folder))
        return 0;
    const std::string path = queue_file_in(folder);
    if (!queue_disk_own(path)) {
        problem = "Ein anderes kavsh führt die Warteschlange in " + folder + "; die Warteschlange "
                  "dieses kavsh wird nicht gesichert.\nAnother kavsh keeps the queue in " + folder +
                  "; this kavsh's queue is not saved.";
        return 0;
    }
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
            it.state = QueueState::Interrupted; // at the step it was in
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
    const std::string dest = queue_absolute(given.dest);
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
    item.step = 0;
    item.runStarted.clear();
    item.runPid = 0;
    item.chain = 0;
    for (QueueStep &s : item.steps)
        s.passed = false;
    queue.items.push_back(item);
    if (id)
        *id = item.id;
    changed(queue.items.back());
    flush();
    return QUEUE_ADDED;
}

void QueueAddStep(const char *cmdLine, const char *folder, int kind, const char *needsFile)
{
    if (!cmdLine) {
        pending_steps.clear();
        return;
    }
    QueueStep step;
    step.cmdLine = cmdLine;
    step.folder = queue_absolute(folder && folder[0] ? folder : ".");
    step.kind = kind;
    step.file = needsFile && needsFile[0] ? queue_absolute(needsFile) : std::string();
    pending_steps.push_back(std::move(step));
}

BOOL QueueRunsChain(void) { return queue.chain ? TRUE : FALSE; }

bool queue_chain() { return queue.chain; }

void queue_set_chain(bool on)
{
    if (queue.chain == on)
        return;
    queue.chain = on;
    changed();
    flush();
}

void queue_set_note_language(bool german) { notes_german = german; }

int QueueAdd(const char *source, const char *format, const char *dest, const char *cmdLine,
             const char *folder)
{
    QueueItem item;
    item.steps = std::move(pending_steps);
    pending_steps.clear();
    item.source = source ? source : "";
    item.format = format ? format : "";
    item.dest = dest ? dest : "";
    item.cmdLine = cmdLine ? cmdLine : "";
    item.folder = queue_absolute(folder && folder[0] ? folder : ".");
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
    it->step = 0; // it runs whole again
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
    const bool steps = !it.steps.empty() && it.step >= 1;
    switch (it.state) {
    case QueueState::Waiting: return text_of(IDS_QUEUE_WAITING, german);
    case QueueState::Running:
        if (it.stopping)
            return text_of(IDS_QUEUE_STOPPING, german);
        return steps ? text_with(text_of(IDS_QUEUE_RUNNING_STEP, german),
                                 {std::to_string(it.step), std::to_string(step_count(it))})
                     : text_of(IDS_QUEUE_RUNNING, german);
    case QueueState::Done: {
        std::string text = text_of(IDS_QUEUE_DONE, german);
        for (std::size_t k = 0; k < it.steps.size(); ++k)
            if (it.steps[k].passed)
                text += text_with(text_of(IDS_QUEUE_PASSED_OVER, german),
                                  {std::to_string(k + 2),
                                   step_name(it, static_cast<int>(k + 2), german)});
        return text;
    }
    case QueueState::Stopped:
    case QueueState::Interrupted: {
        const bool stopped = it.state == QueueState::Stopped;
        if (!steps)
            return text_of(stopped ? IDS_QUEUE_STOPPED : IDS_QUEUE_INTERRUPTED, german);
        return text_with(text_of(stopped ? IDS_QUEUE_STOPPED_IN : IDS_QUEUE_INTERRUPTED_IN, german),
                         {step_text(it, german)});
    }
    case QueueState::Failed: break;
    }
    return text_of(IDS_QUEUE_FAILED, german) + ": " + (steps ? step_text(it, german) + ": " : "") +
           failure_text(it, german);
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
