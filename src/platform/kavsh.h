// kavsh's own platform calls: what the program needs beyond the Windows-style calls of win.h.
//
// With win.h this is the program's whole view of the platform (src/core .. src/ui include
// nothing else of it). Who implements what:
//
//   program loader   WinExecIn, SetRunDestination, IsDestinationBusy, SetFailedStartHint,
//                    the run's end and stop, the chain of runs                   (loader/)
//   watching         WatchDocument                                               (os/)
//   queue            QueueAdd, QueueAddStep, QueueRunsChain, the document list   (loader/)
//   files            same_file, readable_file, full_name, the crt:: drive and directory
//                    calls                                                        (os/)
//   profile files    BeginProfileSave, EndProfileSave                            (profile/)
#pragma once

#include <cstddef>

#include "platform/win.h"

// ---- Program loader ---------------------------------------------------------------------------
// WinExec with the started program's own working folder (absolute): kavsh's current folder
// stays as it is. A folder that is no folder starts it in the current one (as a failed change
// of folder would).
UINT WinExecIn(const char *cmdLine, UINT cmdShow, const char *folder);
// For the run record: the next WinExec starts a converter that writes dest (null or "": the
// next start is no converter run). Relative names count against the current folder.
void SetRunDestination(const char *dest);
// TRUE while a converter run started on the file dest names is still going.
BOOL IsDestinationBusy(const char *dest);
// For the run display: what a person can do after a start that failed, shown after its reason,
// in the interface's language (null or "": nothing).
void SetFailedStartHint(const char *text);

// ---- A run's end, stopping it, and the chain of runs one action starts --------------------
// The program never waits for a run: the loader posts WM_RUNENDED to the window that asked.
//
//     chain = BeginRunChain("doc.k");           // a new entry in the run record's display
//     SetRunChain(chain, 1); WinExec(...);       // the next start is the chain's step 1
//     run = GetLastRun(); NotifyRunEnd(hDlg, run);
//     ... WM_RUNENDED(run, how) arrives: start the next step, or
//     SetChainNote(chain, "...", failed, TRUE);  // what the chain came to
//
// The run the latest WinExec made, started or not (0 before any).
DWORD GetLastRun(void);
// Asks for WM_RUNENDED to hwnd when run ends; posted at once for one that has ended or never
// started. FALSE for a run the record does not know (any more).
BOOL NotifyRunEnd(HWND hwnd, DWORD run);
// Stops a running run: SIGTERM to its process group now, SIGKILL to that group 2 s later unless
// the group is gone by then. FALSE when it is not running.
BOOL StopRun(DWORD run);
// How a run ended, as WM_RUNENDED's lParam says it, in words ("exit code 3", "signal TERM",
// "not a program"; German when german), into text (size bytes).
void GetRunEndText(LPARAM how, BOOL german, char *text, int size);
// A new chain in the record's display, titled by the file it works on; answers its number.
DWORD BeginRunChain(const char *title);
// The next WinExec's run is step `step` (from 1) of chain (0: of none).
void SetRunChain(DWORD chain, int step);
// What the chain has come to, in the interface's language, for the status line and the runs
// window; failed marks it in the error colour (and tells the desktop when kavsh is in the
// background), ended that no step of it is to come.
void SetChainNote(DWORD chain, const char *text, BOOL failed, BOOL ended);

// ---- Watching the source document -------------------------------------------------------------
// Watches doc (relative names against the current folder) for hwnd, in place of the document
// watched so far; null or "" stops watching. Each save of it is posted to hwnd as WM_DOCSAVED.
// TRUE when it watches (by events or by polling).
BOOL WatchDocument(HWND hwnd, const char *doc);

// ---- Profile files ----------------------------------------------------------------------------
// The writes to file between BeginProfileSave and EndProfileSave are the program's whole save
// of its settings. While the program runs they take the place of the
// previous whole save's writes, made anew on the file as it was before (after the program's
// other writes), so a save repeated after every change gives the file one save at the end
// would give; a value the save leaves as it is costs no write. FALSE when the file cannot be
// used.
BOOL BeginProfileSave(const char *file);
void EndProfileSave(const char *file);

// ---- The queue ------------------------------------------------------------------------------
// Several documents named at once (a start or a second start with several names, a drop of
// several files) reach the dialog's WM_OPENDOCUMENT as a document list: a line break, then the
// names each ended by a line break. A text that does not begin with a line break is one name.
// WM_QUEUEDOCUMENTS (sent by the headless front end) carries a document list in lParam and in
// wParam the formats to add each document in (bit i: format 1101 + i; 0: the current format).
enum { WM_QUEUEDOCUMENTS = 0x0510 };

// What QueueAdd came to.
enum { QUEUE_ADDED, QUEUE_DEST_TAKEN, QUEUE_FULL, QUEUE_UNAVAILABLE };
// Adds a converter run to the queue: source, the format's name, destination, command line and the
// folder it starts in (null: kavsh's current folder) as they are now. QUEUE_DEST_TAKEN when a
// waiting or running item writes the same destination; QUEUE_FULL past QUEUE_CAPACITY items;
// QUEUE_UNAVAILABLE where the platform has no queue (every platform has one now).
int QueueAdd(const char *source, const char *format, const char *dest, const char *cmdLine,
             const char *folder);
enum { QUEUE_CAPACITY = 10000 };

// An item may run the chain: after its converter, the format's follow-up programs, each once the
// one before has ended with exit code 0. Each QueueAddStep before a QueueAdd gives the next item
// one more step, in order: its command line, the folder it starts in (null: kavsh's current
// folder), what it is (QUEUE_STEP_*) and the file it works on. That file need not exist yet (the
// destination before the converter has run): when the step's turn comes and it is missing, the
// step is passed over and the item says so. QueueAdd takes the steps given since the last
// QueueAdd, whether it adds the item or not; a null cmdLine drops them.
enum { QUEUE_STEP_DEST = 1, QUEUE_STEP_PARAM, QUEUE_STEP_RESULT };
void QueueAddStep(const char *cmdLine, const char *folder, int kind, const char *needsFile);
// TRUE when the queue's items run the chain (the queue's own choice, kept with it): an item
// added now is to be given its steps.
BOOL QueueRunsChain(void);

// ---- File identity and readability, on POSIX paths ---------------------------------------------
// 1 when a and b both name existing files and they are one and the same file (the same device
// and inode, whatever path leads there, links included); 0 otherwise.
int same_file(const char *a, const char *b);

// 1 when s names a regular file that can be opened for reading; 0 for anything else (missing,
// unreadable, a folder, a pipe or a device). Never blocks and reads nothing.
int readable_file(const char *s);

// ---- Whole names: a file name anchored to the folder it was given in, in its plain form -----
// A relative name means a file in the folder where it was given (the start's folder, the folder
// kavsh was in when it was typed). Kept relative it would name another file once kavsh's current
// folder moves, as the file dialogs move it; so the program makes every name it keeps absolute
// with full_name at the moment it is given.
//
// The plain form is found in the text alone, never by asking the file system: repeated '/' and
// "." are dropped, and a ".." takes away the folder before it ("docs/a/../b.k" is "docs/b.k").
// So a name means what its text says even where a folder is a symbolic link ("link/../b.k" is
// b.k beside link, as a shell's cd reads it, not beside the link's target). Only '/' separates
// folders; a '\' is part of a name. A name with a drive part ("X:...") names a drive this system
// does not have and is left as it is, for the drive check to refuse.
// name made absolute against folder (null: kavsh's current folder) and in its plain form, into
// out (cap bytes). 1 when it fits whole; 0 when it does not (out is then ""). An empty name
// stays empty; when the current folder cannot be read, a relative name stays as it is.
int full_name(const char *name, const char *folder, char *out, std::size_t cap);

// ---- The C run time's drive and directory calls, on POSIX paths --------------------------------
// There are no drive letters on this platform: the one file system counts as a drive without a
// letter, so getdisk() answers crt::NO_DRIVE, and setdisk() can make no lettered drive (0 = A,
// 1 = B, ...) current. Paths use '/' as the separator. Each call answers like its DOS original.
namespace crt {

enum { NO_DRIVE = -1 };

int getdisk(void);                    // the current drive's number: NO_DRIVE here
int setdisk(int drive);               // makes drive current if it exists; answers the drive count
int getcurdir(int drive, char *dir);  // 0 and the current directory without its leading '/'
                                      // (dir holds 256 bytes); -1 when it does not fit or fails
int getcwd(char *dir, int size);      // 1 and the current directory's absolute path, else 0
int chdir(const char *path);          // 0 on success, -1 on failure
int mkdir(const char *path);          // one level, mode 0777 before the umask; 0 or -1

}
