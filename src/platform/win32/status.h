// The status line at the bottom of the Windows dialog: the latest run or the chain's note
// (status_text.h), a failure in the error colour, shortened in the middle to fit (elide.h) with
// the whole text in a tooltip of kavsh's own, the chain's and watching's buttons (Chain, Stop
// while a chain runs, Watch), which do what F5, Shift+F5 and F6 do, and Runs… (the runs window,
// runs_window.h; Tab reaches it after the template's controls) and Queue… (the queue window,
// queue_window.h, which also runs the queue from the line's timer). It follows the loader and
// the interface language by a timer a few times a second, on the dialog's thread.
//
// The line is a child window of kavsh's own class in the strip the resource script adds below
// the template's area (status_strip.h); the tooltip is a popup of kavsh's own, so nothing beyond
// USER32 and GDI32 is loaded for either. The line's window text is the text as drawn, the
// tooltip's window text the whole of it.
#pragma once

#include "platform/win.h"

namespace win32 {

enum : int {
    STATUS_LINE_ID = 0x7F10, STATUS_CHAIN_ID = 0x7F11, STATUS_WATCH_ID = 0x7F12, STATUS_RUNS_ID = 0x7F13,
    STATUS_QUEUE_ID = 0x7F14
};
constexpr char STATUS_LINE_CLASS[] = "KavshStatus";
constexpr char STATUS_TIP_CLASS[] = "KavshTip";

// Adds the status line to the main dialog dlg (once).
void attach_status_line(HWND dlg);

} // namespace win32
