// When the settings reach the disk on Windows: the flush policy every front end shares
// (platform/entry/flush_policy.h) over the messages the dialog's loop takes. Keys into an edit
// field are typing, so they flush at most once a second; a repaint, a timer's tick or the mouse
// moving is nothing happening; anything else, and every change of the focus (the field losing
// it), flushes at once. A thread timer of its own wakes the loop when a flush that waited is due.
#pragma once

#include "platform/win.h"

namespace win32 {

// The loop's turn: the message it took last has been handled. Flushes now, or lets the flush
// wait for the end of typing's second and sets the wake for it.
void settings_between_messages();
// The loop took msg (not yet handled); answers true for the wake's own tick, which the loop
// keeps from the program.
bool settings_message_taken(const MSG &msg);

} // namespace win32
