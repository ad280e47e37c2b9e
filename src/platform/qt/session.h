// How kavsh's run can end from outside, and that each such end saves once: the end of the
// desktop session, SIGTERM / SIGHUP / SIGINT (a confirmed session end, then exit 0) and a lost
// display (the same session end, then exit 1 with one line on standard error).
#pragma once

namespace kavsh_qt {

// Signal dispositions that must hold before Qt writes anything: a closed pipe is no reason to
// end (SIGPIPE ignored; started programs get the default back from the loader). Call first
// thing in main.
void ignore_broken_pipes();

// Catches SIGTERM, SIGHUP and SIGINT (through a pipe watched by the event loop, so the program
// runs them on its own thread), the desktop's session end and quit requests, and the loss of
// the display connection. A hang-up or interrupt that kavsh was started ignoring (nohup, a
// background job) stays ignored. Call once, after the QApplication exists.
void install_session_end();

// What the signals and the desktop's end do: the session end once (the settings are written),
// then exit 0.
[[noreturn]] void end_session_and_exit();

// True once the display connection is known to be broken: nothing can be shown any more.
bool display_lost();

} // namespace kavsh_qt
