// The desktop program's start, shared by kavsh's main and the start-up benchmark's copy: the
// display check, QApplication, the Qt front end and run_program.
#pragma once

class QWidget;

namespace kavsh_qt {

// Runs kavsh in a desktop window and answers its exit status. firstShown is called once with
// the first top-level window shown (null: nothing is called).
int run_desktop(int argc, char **argv, void (*firstShown)(QWidget *window));

} // namespace kavsh_qt
