// The chain: one action runs the converter and then, each once the one before has ended with
// exit code 0, the current format's destination, parameter and result programs on their files
// (those that are set), each started as a press of its button starts it. And watching: while
// it is on, every save of the source starts the converter, or the chain when that is chosen.
//
// The program never waits for a run: the loader posts WM_RUNENDED when one ends (kavsh.h)
// and the chain starts its next step from there; the watcher posts WM_DOCSAVED for each save
// (WatchDocument). A save while a chain runs is kept, and many such saves make one more chain once
// it has ended; a running step is never stopped by a save.
//
// For a caller that queues chains: start_chain is the one call that starts one, and the dialog
// gets WM_CHAINENDED when it has ended (wParam: CHAIN_*, lParam: the step it came to, from 1).
#pragma once

#include "platform/win.h"

// The program's own message, above the desktop's requests of win.h (0x0500 on).
enum : UINT { WM_CHAINENDED = WM_USER + 0x200 };
enum : WPARAM {
    CHAIN_DONE,    // every step ended with exit code 0 (some may have been reported missing)
    CHAIN_FAILED,  // a step failed or could not start: the rest were not started
    CHAIN_STOPPED, // stopped by the user
};

// The chain's steps, in order: the converter, then the destination, parameter and result
// programs. Step index i is the program button chain_step_button(i); it is part of the chain
// when chain_step_is_set(i) (the converter always is, the others when the current format has
// their program).
enum { CHAIN_STEPS = 4 };
int chain_step_button(int index);
int chain_step_is_set(int index);

// Starts the chain for the current format (whole: all steps; 0: the converter alone). 1 when its
// first step was handed to the loader; 0 when a chain runs already or the converter's press
// started nothing (its warning has been shown).
int start_chain(HWND hDlg, int whole);
// 1 while a chain runs.
int chain_running(void);
// Stops the running chain: its running step is ended (SIGTERM, then SIGKILL to its group).
void stop_chain(HWND hDlg);

// Switches watching the source on or off.
void set_watching(HWND hDlg, int on);
// The name in the source field has changed: a watch follows it.
void watch_source_changed(HWND hDlg);
// The command line's name: the text after "--watch " or "--watch-chain " (watching is then
// switched on by start_watching_asked once the dialog is filled), else the text itself.
const char *watch_cmdline_name(const char *cmdline);
void start_watching_asked(HWND hDlg);

// The interface language changed: the chain's latest note is said again in it.
void chain_relabel(void);

// The dialog's messages of the chain, watching and the status line's actions: 1 when handled.
BOOL chain_message(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);
