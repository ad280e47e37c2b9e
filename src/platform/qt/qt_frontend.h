// The Qt front end of the window system: shows the program's dialog as a real window and
// turns a person's actions into the window system's input calls. Needs a QApplication.
//
// The hidden main window gets no window on screen; the dialog is the one visible top-level
// window and carries the program's icon. Message boxes become QMessageBox, the file-open
// dialog QFileDialog, WinHelp the help page opened in the desktop's viewer.
#pragma once

#include "platform/winsys/frontend.h"

#include <QString>

class QUrl;
class QWidget;

namespace kavsh_qt {

// The table to hand to set_frontend().
const FrontEnd *qt_frontend();

// Called once with the first top-level window the front end shows, right after it is shown
// (kavsh-bench arms its benchmark hook here); null calls nothing.
void set_first_shown(void (*hook)(QWidget *window));

} // namespace kavsh_qt
