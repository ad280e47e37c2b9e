// The run record: every program WinExec starts (or fails to start) is one run.
//
// A run holds the program and its words, the folder it started in, its start time and process
// ID, and once it has ended the end time, the exit code or the signal that ended it and how long
// it ran. Its standard output and its standard error go into a pipe each, both read by the
// loader's reaper thread, so a talkative program never blocks and never blocks kavsh; what is
// kept of them is a RunOutput (run_output.h). Where kavsh's own standard error is a terminal,
// the output goes there too, as far as the terminal takes it without waiting. The newest RUNS_KEPT runs
// stay in memory for the front ends; each ended run is written to the record on disk
// (run_store.h) by the reaper thread, never by the dialog's thread.
//
// Descriptors: a running program costs two descriptors (its output pipes) while fewer than
// runs_capture_limit() outputs are being read; past that, a program writes to kavsh's own
// standard output and error as a started program always did, its end is found by polling, and it
// costs no descriptor at all. So however many programs run, the profile writer and the file
// dialogs keep descriptors to work with.
#pragma once

#include "platform/loader/run_output.h"
#include "platform/win.h"

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

constexpr std::size_t RUNS_KEPT = 100;              // runs kept in memory and on disk

enum class RunState {
    Running,        // started, still going
    Exited,         // ended with exitCode
    Signalled,      // ended by signal
    NotStarted,     // the start failed: code, error
    LeftRunning,    // still going when kavsh ended; not waited for
};

struct RunInfo {
    unsigned long id = 0;               // from 1, in start order
    std::string cmdLine;                // as handed to WinExec
    std::string program;                // the first word, as given
    std::vector<std::string> args;      // the words after it
    std::string cwd;                    // kavsh's current folder at the start
    std::chrono::system_clock::time_point started, ended;
    double seconds = 0;                 // how long it ran (so far, while running)
    int pid = 0;                        // 0 when not started
    RunState state = RunState::Running;
    int exitCode = 0;                   // Exited
    int signal = 0;                     // Signalled
    UINT code = 0;                      // the loader's answer
    int startErrno = 0;                 // NotStarted: the system's reason, 0 when the loader's own
    std::string output;                 // kept output: the head, a note of what was left out, the tail
    std::vector<OutputSpan> outputSpans; // output's pieces in the order they arrived, adjacent
                                        // ones of one stream joined; empty: all standard output
    bool captured = false;              // false: the output went to kavsh's own (too many running)
    std::string outputFile;             // where the output was written on disk ("" when not)
    std::string destination;            // a converter run: the absolute name of the file it writes
    unsigned long chain = 0;            // the chain it is a step of (0: none)
    int chainStep = 0;                  // its step in that chain, from 1
};

// A chain of runs one action started (BeginRunChain, kavsh.h): shown as one entry with its steps.
struct ChainInfo {
    unsigned long id = 0;               // from 1, in order
    std::string title;                  // the file it works on
    std::string note;                   // what it has come to, in the interface's language
    bool failed = false;
    bool ended = false;
    unsigned long lastRun = 0;          // the newest run when the note was set
};

// Registers a started program (pid) whose standard output arrives on outFd and standard error
// on errFd (-1 both: not captured). Takes ownership of both. info's fields up to `code` are
// filled in.
void runs_add_started(RunInfo info, int outFd, int errFd);
// Registers a start that failed; written to the record at once (on the reaper thread).
void runs_add_failed(RunInfo info);

// 1 while the reaper may take another output pipe (see the top of this file).
bool runs_may_capture();
// The number of outputs read at most at once: from the descriptor limit, leaving a reserve.
std::size_t runs_capture_limit();

// The newest RUNS_KEPT runs, oldest first; a running one's seconds is the time so far. Without
// withOutput their output is left empty (cheap enough to call a few times a second).
std::vector<RunInfo> runs_snapshot(bool withOutput = true);
// Changes whenever a run starts, ends or fails to start: a front end compares it to redraw.
unsigned long runs_version();
// Readable once a run has ended since the last runs_end_seen(), so a front end that must act on
// an end at once (the queue's next start) waits on it instead of polling; -1 when no descriptor
// could be had (then poll runs_version).
int runs_end_fd();
void runs_end_seen();

// The run the latest runs_add_* registered (0 before any).
unsigned long runs_last_id();
// WM_RUNENDED to hwnd once the run ends (at once when it has); false for an unknown run.
bool runs_notify_end(unsigned long run, HWND hwnd);
// SIGTERM to the run's process group, SIGKILL to it 2 s later while any of it is left; false
// when the run is not running.
bool runs_stop(unsigned long run);
// A run of an earlier session read back from the record (run_store_find), shown among this
// session's runs as one that has ended; it is not written to the record again. Answers its id.
unsigned long runs_recall(RunInfo run);
// A new chain; answers its number.
unsigned long runs_chain_begin(const std::string &title);
void runs_chain_note(unsigned long chain, const std::string &note, bool failed, bool ended);
// The newest chains (RUNS_KEPT at most), oldest first.
std::vector<ChainInfo> runs_chains();

// Waits up to timeout_ms for every program started so far to end; 1 when all have, else 0.
int runs_wait_all(int timeout_ms);

// 1 while a converter run on the file dest names (relative names against the current folder)
// is still going.
bool runs_destination_busy(const char *dest);
// The absolute form of name, against the current folder, with "." and ".." steps resolved.
std::string runs_absolute(const std::string &name);

// The run's end in the interface's terms, for the front ends: "exit code 3", "not a program".
// german: the German text, else English.
std::string run_failure_text(const RunInfo &run, bool german);
// The signal's name without "SIG" ("KILL"), or its number.
std::string run_signal_name(int signal);

// Ends the reaper thread, writes every run still going to the record (ended and exit unknown)
// and leaves their output to a small helper that reads and drops it, so they go on unharmed.
// Called once at exit; harmless when nothing was started.
void runs_shutdown();
