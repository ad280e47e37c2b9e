// kavsh's own loader calls for runs the program follows: learning when a run ended and how,
// stopping a run, and the chain of runs that one action starts (shown as one entry with its
// steps). The program never waits: the platform posts WM_RUNENDED to the window that asked.
//
// Calling sequence of a chain:
//
//     chain = BeginRunChain("doc.k");           // a new entry in the run record's display
//     SetRunChain(chain, 1); WinExec(...);       // the next start is the chain's step 1
//     run = GetLastRun(); NotifyRunEnd(hDlg, run);
//     ... WM_RUNENDED(run, how) arrives: start the next step, or
//     SetChainNote(chain, "...", failed, TRUE);  // what the chain came to
#pragma once

#include "platform/win.h"

// Posted to the window NotifyRunEnd named when the run ends. wParam: the run; lParam:
// MAKELONG(code, RUN_END_*): the exit code, the signal number, or the loader code of a failed start.
enum : UINT { WM_RUNENDED = 0x0503 };
enum : WORD { RUN_END_EXITED = 0, RUN_END_SIGNALLED = 1, RUN_END_NOT_STARTED = 2 };

// The run the latest WinExec made, started or not (0 before any).
DWORD GetLastRun(void);
// Asks for WM_RUNENDED to hwnd when run ends; posted at once for one that has ended or never
// started. FALSE for a run the record does not know (any more).
BOOL NotifyRunEnd(HWND hwnd, DWORD run);
// Stops a running run: SIGTERM to its process group now, SIGKILL to that group 2 s later unless
// the group is gone by then. FALSE when it is not running.
BOOL StopRun(DWORD run);

// How a run ended, as WM_RUNENDED's lParam says it, in words ("exit code 3", "signal TERM",
// "not a program"; German when german), into text (size bytes).
void GetRunEndText(LPARAM how, BOOL german, char *text, int size);

// A new chain in the record's display, titled by the file it works on; answers its number.
DWORD BeginRunChain(const char *title);
// The next WinExec's run is step `step` (from 1) of chain (0: of none).
void SetRunChain(DWORD chain, int step);
// What the chain has come to, in the interface's language, for the status line and the runs
// window; failed marks it in the error colour (and tells the desktop when kavsh is in the
// background), ended that no step of it is to come.
void SetChainNote(DWORD chain, const char *text, BOOL failed, BOOL ended);
