// Messages from the platform's own threads to the program's windows.
//
// The loader's reaper and the document watcher run on threads of their own; the window system
// and the program run on the dialog's thread only. A thread hands a message in with
// notice_post; the window system's GetMessage has every waiting one posted to its window before
// it asks the front end to wait (through the notice source the entry hands it), and a front
// end's event loop wakes when notice_fd() is readable.
//
// Calling sequence:
//
//     any thread:       notice_post(hwnd, WM_..., wParam, lParam);
//     dialog's thread:  GetMessage -> notice source -> notices_deliver(PostMessage), in order
//     front end:        wait on notice_fd() beside its own input (a socket notifier, poll)
#pragma once

#include "platform/win.h"

// Queues the message for hwnd; safe on any thread, never blocks on the dialog's thread.
void notice_post(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Readable while messages wait; -1 when no descriptor could be had (then poll notices_pending).
int notice_fd();
// 1 while messages wait to be delivered.
int notices_pending();
// The dialog's thread: hands every waiting message to post (in the order they came) and clears
// notice_fd's readiness; answers how many were handed on.
int notices_deliver(void (*post)(HWND, UINT, WPARAM, LPARAM));
