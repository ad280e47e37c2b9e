// Whether a graphical desktop can be reached, asked before Qt is started: Qt aborts the
// process when its platform cannot open a display, and kavsh would rather say so in one line.
#pragma once

namespace kavsh_qt {

// Answers true when Qt's platform can open a window: an X display that accepts a connection,
// a Wayland socket with Qt's Wayland plugin at hand, or a platform named in QT_QPA_PLATFORM
// that needs no display (offscreen, minimal, vnc, ...). When only Wayland is reachable and no
// platform is named, QT_QPA_PLATFORM is set to it so that Qt does not try X first.
bool display_available();

// Closes the X connection display_available() opened to try the display; call once Qt has
// opened its own.
void release_display_probe();

// The one line printed on standard error when display_available() answers false.
const char *no_display_message();

} // namespace kavsh_qt
