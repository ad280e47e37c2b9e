// The end of the desktop session, and SIGTERM / SIGHUP, as the window system's confirmed
// session end: the program writes its settings once, then kavsh exits with code 0.
#pragma once

namespace kavsh_qt {

// Catches SIGTERM and SIGHUP (through a pipe watched by the event loop, so the program runs
// them on its own thread) and the desktop's session end and quit requests. Call once, after
// the QApplication exists.
void install_session_end();

// What all of them do: the session end once (the settings are written), then exit 0.
[[noreturn]] void end_session_and_exit();

} // namespace kavsh_qt
