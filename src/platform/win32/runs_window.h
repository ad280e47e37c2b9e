// The runs window on Windows: modeless, one at a time, opened by the status line's Runs… button.
// It lists the recent runs newest first (the newest selected as it arrives, unless another was
// chosen meanwhile): this session's, a chain as one entry with its steps below it in start
// order, then those of earlier sessions read back from the record (run_record.h), 100 in all. It
// shows the chosen one's command line, folder, output file and everything it printed in the
// order it arrived, standard error in red, as selectable text. Run again starts its command line
// again from its folder, Copy command line puts it on the clipboard, Close or Esc closes the
// window. It follows the loader and the interface language by a timer.
//
// The output view is a rich edit control: its DLL is loaded when the window first opens, never
// at start.
#pragma once

#include "platform/win.h"

namespace win32 {

enum : int {
    RUNS_LIST_ID = 0x7F20, RUNS_VIEW_ID, RUNS_AGAIN_ID, RUNS_COPY_ID, RUNS_CLOSE_ID
};
constexpr char RUNS_WINDOW_CLASS[] = "KavshRuns";

// Opens (or raises) the runs window of dialog dlg.
void open_runs_window(HWND dlg);
// Opens it at run: false when the record no longer keeps that run.
bool open_runs_window_at(HWND dlg, DWORD run);
// The runs window, while open (else 0).
HWND runs_window();
// Tab, Shift+Tab and Esc in the runs window: true when msg was one of its keys and is handled.
bool runs_window_key(MSG *msg);

} // namespace win32
