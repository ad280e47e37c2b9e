// The queue window (platform/loader/queue.h): modeless, one instance, beside the runs window.
//
// The buttons above the list act on the selected item (Start runs the waiting items, Stop, Skip,
// Retry, Remove; Retry failed acts on every failed one; Show run, or Enter or a double click on
// the item, opens the runs window at the item's latest run); "Add in formats…" adds the dialog's
// source in each format checked in a list of the dialog's formats, in one step; "At once" sets how many run together
// (up to half the processors); the progress reads "k of N". Every control is reached by Tab,
// the list by the arrow keys, Delete removes the selected item, Escape closes the window. The
// texts follow the interface language, and each control has its name for screen readers.
#pragma once

#include "platform/win.h"

class QWidget;

namespace kavsh_qt {

// Shows the queue window of the program's dialog (made at the first call), raised and active.
QWidget *open_queue_window(HWND dialog);
// The window when it exists, else null.
QWidget *queue_window();
// Shows the queue as it is now in the window, when it exists and the queue or the language
// changed since it was last shown.
void refresh_queue_window();

} // namespace kavsh_qt
