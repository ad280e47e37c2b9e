// The scripted front end: runs the program headless under a scenario and writes a transcript.
//
// Transcript lines, in the order things happen:
//   box "CAPTION" 0xSTYLE "TEXT" -> ANSWER          ANSWER: ok, yes, no, cancel
//   picker "TITLE" 0xFLAGS filter="L|P|L|P" file="PRESET" defext="EXT" -> PATH | cancel | error CODE
//   exec "COMMAND LINE" cwd="DIR" -> CODE           every WinExec, CODE its answer
//   help "FILE" COMMAND                             every WinHelp
//   show ID "TEXT" checked | unchecked | -          '-': the control has no check state
//   activate                                        the window comes forward (a second start's
//                                                   hand-over); activate token="T" with a token
//   key KEY [(ordinary key)] -> focus ID | none      after the key; "ordinary key": the dialog
//                                                   keyboard handling left it to the control
//   second -> CODE                                  a second start's exit code
//   unused answer ...                               answers queued but never asked for
//   ended "PROGRAM" -> exit N | signal NAME         a started program's end, at `wait`
//   running "PROGRAM"                               one still going at `wait` (or at the end)
//   exit CODE | running                             the program ended, or is still running
//                                                   when the scenario ran out
// In a scenario with a `wait`, the runs not reported at one follow the exit line, in start order.
// A box or picker with no queued answer gets its closing answer (Cancel where it has one, else
// OK) and its line ends with " (unscripted)". The `answer` and `pick` lines right after `start`
// are queued before the program starts, so boxes and pickers of the start-up can be answered.
#pragma once

#include "platform/script/scenario.h"

#include <ostream>
#include <string>
#include <vector>

namespace script {

// Exit status of kavsh-script besides the program's own exit code.
enum { EXIT_STILL_RUNNING = 3, EXIT_BAD_SCENARIO = 2 };

// Runs the scenario once: registers the front end and the loader's observer, starts the
// program, plays the actions, waits (ten seconds at most) for started programs, and writes
// the transcript to out. selfPath is the program to run for `second` (this one). Answers the
// program's exit code, EXIT_STILL_RUNNING, or EXIT_BAD_SCENARIO when an action cannot be done
// (no such control, ...; the reason goes to errors).
int run_scenario(const std::vector<Action> &actions, std::ostream &out, std::ostream &errors,
                 const std::string &selfPath);

} // namespace script
