// Watching the source document for saves: what the front ends show of it, beside the program's
// own call.
//
// The watch is set on the document's folder (inotify) and matches the document by name, so a
// save that renames a new file into place is a save like one that writes the file itself. A save
// counts once its writer has closed the file (IN_CLOSE_WRITE) or renamed it into place
// (IN_MOVED_TO), no write has followed, and the name has then been still for SETTLE_MS; saves
// that keep coming are counted at MAX_WAIT_MS after the first of them. Every other name in the
// folder (an editor's backup, lock, autosave or temporary) is ignored. A document that goes away
// and stays away is "waiting"; it is taken up again when it comes back.
//
// Where the folder's file system sends no events (network and FUSE file systems, told by
// statfs) or no watch can be set (the inotify limits), the document is polled every POLL_MS:
// its size, time stamp and identity, and when they change its content's hash. The environment
// switches KAVSH_WATCH_POLL=1 (always poll) and KAVSH_WATCH_LIMIT=1 (act as if the inotify
// watch limit were reached) are there for tests.
//
// The watcher runs on a thread of its own; each save reaches the window that asked as a posted
// WM_DOCSAVED (platform/os/notices.h).
//
// The program's call, WatchDocument, and the message WM_DOCSAVED are in kavsh.h and win.h.
#pragma once

#include "platform/kavsh.h"

#include <string>

// ---- For the front ends --------------------------------------------------------------------

enum { SETTLE_MS = 30, MAX_WAIT_MS = 90, POLL_MS_WATCH = 500 };

struct WatchStatus {
    enum Mode { Off, Events, Polling } mode = Off;
    enum Reason { Asked, NoEvents, Limit, Failed } reason = Asked; // Polling: why
    bool waiting = false;   // the document is not there
    std::string doc;        // its absolute name
    std::string fsType;     // NoEvents: the file system's name ("nfs", "fuse", ...)
};

WatchStatus watch_status();
// Changes whenever the status changes: a front end compares it to redraw.
unsigned long watch_version();
// true when the watcher has nothing to settle: every change made so far has been looked at and
// counted (its WM_DOCSAVED posted) or dropped.
bool watch_idle();
// Tells the watcher a change has just been made (the scripted front end's saves), so watch_idle
// answers false until it has looked after it, whether it polls or has events.
void watch_note_write();
