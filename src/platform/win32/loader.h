// The program loader on Windows: WinExec through CreateProcessW, and the run record.
//
// The command line goes to the program whole, as Windows programs read their own; its first
// word (a pair of double quotes keeps blanks inside it) is the program. A name without a folder
// is looked up in the absolute folders of PATH only, with the extensions of PATHEXT when it has
// none, so a program lying in the current folder is never started by its bare name. A console
// program gets no console window. Every start, and every start that fails, is one line of
// %LOCALAPPDATA%\kavsh\runs.jsonl (program, args, cwd, started, pid, ended, exit, signal,
// seconds, output, error), written when the run has ended, or at exit with ended and exit null
// for a run still going. Answers 33 when started, else 2 file not found (also an empty command
// line), 3 path not found, 11 not a program or not allowed to run, 0 out of memory.
//
// The queue follows its runs through run_look and run_find (win32/queue_runs.cpp).
//
// The run's end and stop (kavsh.h): each started program runs in a job object of its own and
// has a thread that waits for it and posts WM_RUNENDED to the window NotifyRunEnd named; the
// newest 100 ended runs are kept for NotifyRunEnd. StopRun ends the job at once (Windows has no
// SIGTERM). A chain that failed in the background flashes the taskbar button.
//
// Each program's standard output and standard error go into a pipe each (standard input is NUL),
// read by two threads of the run; once the program has ended, the kept output (run_output.h) is
// written to a file beside the record, named in its line's output, the newest 100 such files
// kept. What the status line shows of the latest run and chain comes from status_view.
#pragma once

#include "platform/loader/run_output.h"
#include "platform/win.h"

#include <ctime>
#include <string>
#include <vector>

namespace win32 {

// The latest run, as the status line tells of it.
struct RunView {
    DWORD id = 0;
    std::string program, args; // the command line's first word, as given, and the rest
    bool live = false;         // still going
    LPARAM how = 0;            // once ended: how (WM_RUNENDED's lParam)
    double seconds = 0;        // how long it ran (so far, while live)
};

// The latest chain and what it has come to (SetChainNote).
struct ChainView {
    DWORD id = 0;
    std::string title;         // the file it works on
    std::string note;
    bool failed = false, ended = false;
    DWORD last_run = 0;        // the newest run when the note was set
};

struct StatusView {
    bool any = false;          // a run has been started (or tried)
    RunView run;
    ChainView chain;
    std::string hint;          // SetFailedStartHint's text
};

// The latest run, chain and hint into view; answers a number that changes whenever any of them
// does.
unsigned long status_view(StatusView &view);

// A run as the runs window shows it.
struct RunDetail {
    RunView view;
    std::time_t started = 0;
    std::string cmdLine, cwd;    // as handed to WinExec; the folder it started in
    std::string output;          // what it printed so far (the kept part)
    std::vector<OutputSpan> spans;
    std::string outputFile;      // "" until it ended, or when none was written
    DWORD pid = 0;               // 0: not started
    DWORD chain = 0;             // the chain it is a step of (0: none), and which step
    int step = 0;
    bool recorded = false;       // read back from the record, of an earlier session
};

// The newest runs kept (100 at most), oldest first; only run withOutput with its output (a
// hundred runs' output is too much to copy a few times a second).
std::vector<RunDetail> runs_details(DWORD withOutput);

// The newest chains (100 at most), oldest first, each with what it has come to.
std::vector<ChainView> chains_details();

// What the record says of a start that failed with the loader's answer code ("file not found").
const char *start_error_text(UINT code);

// A run as the queue follows it.
struct RunLook {
    DWORD id = 0, pid = 0;
    std::string started;       // its start as the record writes it
    bool live = false;         // still going
    LPARAM how = 0;            // once ended: how (WM_RUNENDED's lParam)
    DWORD exitCode = 0;        // once it exited: the whole exit code
};
// The run id, false when it is no longer kept; the newest run of cmdLine after run `after`,
// false when there is none.
bool run_look(DWORD id, RunLook &look);
bool run_find(DWORD after, const std::string &cmdLine, RunLook &look);
// A number that changes whenever a run starts or ends.
unsigned long runs_version();

// Writes the record of the runs still going (at exit).
void loader_finish();

} // namespace win32
