// The queue window on Windows (platform/loader/queue.h): modeless, one at a time, kavsh's own
// window class with USER32's list box, buttons and combo box only, so no further DLL is loaded.
// The list shows each item's source, format, destination and state; the buttons above it act on
// the selected item (Start runs the waiting items, Stop, Skip, Retry, Remove, Show run: the runs
// window at the item's latest run), Retry failed on every failed one; "At once" sets how many
// run together (up to half the processors), "Items run the chain" whether items added from now on
// run the chain; the progress reads "k of N". Every control is reached by Tab and its Alt key,
// Delete removes the selected item, Enter shows its run, Esc or Close closes the window. The texts
// follow the interface language.
//
// The queue runs from the status line's timer (a few times a second, faster while it runs) and
// from its items' run ends (WM_RUNENDED to the status line): queue_turn. Its end is one line in
// the status line ("Queue: 2 done, 1 failed") until the next run starts, and flashes the taskbar
// button while kavsh is in the background. The window opens when items are added.
#pragma once

#include "platform/win.h"
#include "platform/win32/status_text.h"

namespace win32 {

enum : int {
    QUEUE_LIST_ID = 0x7F30, QUEUE_HEAD_ID, QUEUE_START_ID, QUEUE_STOP_ID, QUEUE_SKIP_ID,
    QUEUE_RETRY_ID, QUEUE_REMOVE_ID, QUEUE_RETRY_FAILED_ID, QUEUE_SHOW_RUN_ID, QUEUE_AT_ONCE_LABEL_ID,
    QUEUE_AT_ONCE_ID, QUEUE_CHAIN_ID, QUEUE_PROGRESS_ID, QUEUE_CLOSE_ID
};
constexpr char QUEUE_WINDOW_CLASS[] = "KavshQueue";

// Opens (or raises) the queue window of dialog dlg.
void open_queue_window(HWND dlg);
// The queue window, while open (else 0).
HWND queue_window();
// The window's keys (Tab, Alt keys, Delete, Enter, Esc): true when msg was one and is handled.
bool queue_window_key(MSG *msg);

// The queue's turn: its ended runs, its next starts, its end; the window opened when items were
// added and shown as the queue is now. Each running item's run tells notify of its end. Answers
// whether the queue is busy (an item runs or waits to be started).
bool queue_turn(HWND dlg, HWND notify);
// What the status line shows with the queue: "Queue 2 of 5 — " before the latest run while it
// runs, its end's line instead until another run starts ("Queue: " as the head, the counts as
// the tail): true when it is the end's line.
bool queue_line(StatusText &text, bool german);
// A number that changes whenever queue_line may change.
unsigned long queue_line_version();

} // namespace win32
