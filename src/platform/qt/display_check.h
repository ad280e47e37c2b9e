// Whether a graphical desktop can be reached, asked before Qt is started: Qt aborts the
// process when its platform cannot open a display (and waits forever on a display that never
// answers); kavsh would rather say so in one line and exit 1.
//
// The check changes nothing in the environment: the platform it found is handed to Qt on its
// own command line, so the programs kavsh starts inherit the environment kavsh was given.
#pragma once

#include <string>

namespace kavsh_qt {

struct DisplayChoice {
    bool usable = false;
    std::string platform; // for Qt's -platform option, when usable
    std::string message;  // the one line for standard error, when not
};

// Finds the platform to show the window on. With QT_QPA_PLATFORM naming platforms (a list
// separated by ';' is tried in order), the first that checks out is taken; only xcb, wayland
// (and its variants), offscreen and minimal are accepted, since kavsh can tell in advance
// whether these open. Without it, an X display that answers, else a Wayland compositor that
// answers. Each display is asked over its socket with a short timeout.
DisplayChoice choose_display();

// Around QApplication's construction: should Qt still fail to open the display the check found
// (an X server with no client slot left for it), kavsh ends with its one line and exit status 1
// instead of Qt's abort. What is written to standard error meanwhile (Qt's messages, the X
// library's) is held back, and passed on at the end when Qt did open the display.
void begin_toolkit_start();
void end_toolkit_start();

// Closes the X connection choose_display() keeps open while Qt opens its own (an X server
// whose last client leaves resets itself, and Qt would wait for that); call once Qt has one.
void release_display_probe();

} // namespace kavsh_qt
