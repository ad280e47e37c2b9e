// Runs the real program under the Qt front end inside the test process, and drives its
// modal boxes and dialogs the way a person would.
#pragma once

#include "platform/winsys/frontend.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <string>

namespace qt_test {

// A fresh folder under the test run's temporary root.
std::string fresh_dir(const char *name);

// Starts the program (a fresh window system, a fresh profile folder as XDG_CONFIG_HOME, the
// Qt front end) and runs script inside its message loop once the dialog is on screen. After
// the script the dialog is closed from the window manager unless the program has already
// ended. Answers run_program's exit code.
int run_kavsh(const std::function<void()> &script, const std::string &configDir = fresh_dir("config"));

// The program's dialog and the widget showing one of its controls.
HWND dialog();
QWidget *control(int id);

// Arms a one-shot answer for the next modal widget (box or dialog): when it is on screen,
// act runs on it and must close it (one left open is a failure, and is closed). Call before
// the action that opens it.
void answer_modal(const std::function<void(QWidget *)> &act);

// Clicks a widget in its middle with the left mouse button.
void click(QWidget *w);

QString text_of(HWND hwnd);

} // namespace qt_test
