// The Qt front end of the window system: shows the program's dialog as a real window and
// turns a person's actions into the window system's input calls. Needs a QApplication.
//
// The hidden main window gets no window on screen; the dialog is the one visible top-level
// window and carries the program's icon. Message boxes become QMessageBox, the file-open
// dialog QFileDialog, WinHelp the help page opened in the desktop's viewer.
#pragma once

#include "platform/frontend.h"

#include <QString>

class QUrl;
class QWidget;

namespace kavsh_qt {

// The table to hand to set_frontend().
const FrontEnd *qt_frontend();

// The widget that shows hwnd (the dialog or a control), or null; and the reverse.
QWidget *widget_for(HWND hwnd);
HWND hwnd_for(const QWidget *widget);

// The widget a box or file dialog of owner is modal to: owner's own window, else the window of
// a dialog owned by it (the hidden main window has none of its own), else the active window.
QWidget *owner_widget(HWND owner);

// While one lives, widgets take state from the window system instead of reporting input.
class SyncScope {
public:
    SyncScope();
    ~SyncScope();
    SyncScope(const SyncScope &) = delete;
    SyncScope &operator=(const SyncScope &) = delete;
};

// Sets the window icon of the dialog window from its owner's class icon, on the next turn of
// the event loop (the icon can wait until the window shows).
void set_window_icon_later(QWidget *window, HWND hwnd);

// Ends wait(): GetMessage then answers 0 and the program unwinds (used when Qt quits).
void stop_waiting();

} // namespace kavsh_qt
