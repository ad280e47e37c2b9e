// The queue: documents converted one after another (or a few at once), kept on disk so that a
// crash loses nothing.
//
// An item is what the program built when it was added: the source, the format's name, the
// destination (absolute) and the converter's command line and folder, as they were then, and
// when the queue's items run the chain, the chain's further steps. Each step starts once the one
// before has ended with exit code 0; a step whose file is missing at its turn is passed over; a
// step that fails fails the item; Stop stops the running step and the item. Items run
// in list order, at most queue_parallel() at once; each start is a WinExec like any other, so it
// is a run of the run record. An item's state: waiting -> running -> done (exit 0), failed (its
// exit code, signal or loader code) or stopped (the user stopped it); an item found running when
// the queue is loaded after a crash is interrupted. Only Start runs waiting items, and only Retry
// makes a finished, stopped or interrupted item wait again: nothing runs again by itself.
//
// On POSIX, Stop sends SIGTERM to the running item's process group (each run is a session of its
// own) and SIGKILL 2 s later if it still runs; on Windows it ends the run's job at once
// (queue_runs.h). Every change is written at once to queue.json in the record's folder
// ($XDG_STATE_HOME/kavsh, %LOCALAPPDATA%\kavsh; queue_file.h) or appended to the journal beside
// it (queue_journal.h). Everything here is called on the program's one thread; queue_tick() (a
// front end's timer, the headless wait) notices ended runs, starts the next items and sends the
// late SIGKILL. The same code on every system: what it needs of the system is queue_runs.h and
// queue_disk.h.
#pragma once

#include "platform/kavsh.h"

#include <chrono>
#include <string>
#include <vector>

enum class QueueState { Waiting, Running, Done, Failed, Stopped, Interrupted };

// A step of an item that runs the chain, after its converter (QueueAddStep in kavsh.h).
struct QueueStep {
    std::string cmdLine;    // the program's command line
    std::string folder;     // where it starts (absolute)
    int kind = 0;           // QUEUE_STEP_DEST, QUEUE_STEP_PARAM or QUEUE_STEP_RESULT
    std::string file;       // the file it works on: passed over when missing at its turn
    bool passed = false;    // passed over in the item's latest run
};

struct QueueItem {
    unsigned long id = 0;   // from 1, in the order added; never used twice in one queue
    std::string source;     // as the program named it
    std::string format;     // the format's name ("HTML")
    std::string dest;       // absolute
    std::string cmdLine;    // the converter's command line
    std::string folder;     // where it starts (absolute)
    QueueState state = QueueState::Waiting;
    int exitCode = 0;       // Failed: the exit code (when signal and code are 0)
    int signal = 0;         // Failed: the signal that ended it
    UINT code = 0;          // Failed: the loader's code of a start that failed (< 32), else 0
    int pid = 0;            // Running: its process (and process group)
    std::vector<QueueStep> steps; // the chain's steps after the converter (none: it alone)
    int step = 0;           // the step it is at or ended in, from 1 (the converter); 0: none yet
    unsigned long run = 0;  // its latest run in the run record since it was added (0: none)
    // Its latest run as the record on disk knows it, in this session and after: the start as
    // runs.jsonl writes it and the process (0: it did not start). "": none yet.
    std::string runStarted;
    int runPid = 0;
    unsigned long chain = 0; // Running with steps: its chain in the run record's display
    bool stopping = false;  // Running: Stop was sent
    std::chrono::steady_clock::time_point stopSent;
};

// The summary of a queue run: the items that are done, failed, stopped or interrupted.
struct QueueSummary {
    int done = 0, failed = 0, stopped = 0, interrupted = 0;
};

constexpr int QUEUE_KILL_AFTER_MS = 2000; // SIGTERM, then SIGKILL this much later

// Reads queue.json from folder ("": the record's folder) and makes it the queue. Answers 1 when
// the queue is kept on disk from now on; 0 when it cannot be: the folder cannot be used (said on
// standard error, as for the run record) or the file must not be written over (queue_problem()).
int queue_load(const std::string &folder = std::string());
// What the user is to be told of the queue file: it was kept aside or cannot be used ("" when
// all is well); a German line, then an English one.
const std::string &queue_problem();

// The items in list order, and a number that changes with every change to them.
const std::vector<QueueItem> &queue_items();
unsigned long queue_version();

// Adds an item (see QueueAdd in kavsh.h). QUEUE_ADDED with its id in *id, or why not.
int queue_add(const QueueItem &item, unsigned long *id);

// The actions; each answers 1 when it applied to the item (or any item), else 0.
int queue_start();                 // runs the waiting items, from the first
int queue_stop(unsigned long id);  // a running item (0: every running item)
int queue_skip(unsigned long id);  // a waiting item becomes stopped; a running one is stopped
int queue_retry(unsigned long id); // a done, failed, stopped or interrupted item waits again
int queue_retry_failed();          // every failed item waits again
int queue_remove(unsigned long id); // an item that does not run

// How many items run at once: 1 .. queue_parallel_max() (half the processors, at least 1).
int queue_parallel();
void queue_set_parallel(int n);
int queue_parallel_max();

// Whether the items added from now on run the chain (kept in the queue file; off at first).
bool queue_chain();
void queue_set_chain(bool on);

// The language of the notes the queue's chains get in the run record's display (English at
// first); a front end sets it to the interface's.
void queue_set_note_language(bool german);

// True while Start's run goes on: items run or wait to be started.
bool queue_running();
// Notices ended runs, starts what may start, sends the late SIGKILL. Answers 1 when a queue run
// ended with this call: *summary holds its counts.
int queue_tick(QueueSummary *summary);

// The counts over the list now.
QueueSummary queue_summary();
// "3 done, 1 failed" / "3 erledigt, 1 fehlgeschlagen", then ", 1 stopped" / ", 1 angehalten" and
// ", 1 interrupted" / ", 1 unterbrochen" where there are such: never "finished" over a failure.
std::string queue_summary_text(const QueueSummary &s, bool german);
// "k of N" / "k von N": the items that have ended of all items.
std::string queue_progress_text(bool german);
// An item's state as shown: "waiting", "failed: exit code 3", "interrupted"... An item with
// steps names its step: "running step 2 of 3", "failed: step 2 of 3 (result program): exit code
// 1", "interrupted in step 2 of 3 (destination program)", and when done the steps passed over.
std::string queue_state_text(const QueueItem &item, bool german);

// At a clean exit: the queue on disk as one snapshot with an empty journal, the journal closed.
void queue_close();

// Forgets the whole queue in memory (tests); the file stays as it is.
void queue_reset_for_tests();
