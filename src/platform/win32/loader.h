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
// The run's end and stop (kavsh.h): each started program runs in a job object of its own and
// has a thread that waits for it and posts WM_RUNENDED to the window NotifyRunEnd named; the
// newest 100 ended runs are kept for NotifyRunEnd. StopRun ends the job at once (Windows has no
// SIGTERM). The chain's notes have no status line here: a chain that failed in the background
// flashes the taskbar button.
#pragma once

namespace win32 {

// Writes the record of the runs still going (at exit).
void loader_finish();

} // namespace win32
