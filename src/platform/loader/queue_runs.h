// What the queue needs of the system: the runs its steps make, their ends and their stop, the
// files a step needs, and where the queue is kept. One implementation per system: the POSIX one
// over the loader's run record (loader/queue_runs.cpp), the Windows one over the Windows
// loader's runs (win32/queue_runs.cpp). A step itself is started by WinExecIn (kavsh.h), as on
// every system.
#pragma once

#include "platform/win.h"

#include <string>

// A run of a queue item's step as the queue follows it.
struct QueueRun {
    enum State { Running, Exited, Signalled, NotStarted, Gone } state = Gone;
    unsigned long id = 0;
    int pid = 0;            // its process (and, on POSIX, process group); 0 when not started
    std::string started;    // its start as the record on disk writes it ("": unknown)
    int exitCode = 0;       // Exited
    int signal = 0;         // Signalled
    UINT code = 0;          // NotStarted: the loader's code
};

// The newest run's id (0 before any).
unsigned long queue_runs_last();
// A number that changes whenever a run starts or ends.
unsigned long queue_runs_version();
// The newest run of cmdLine after run `after`, into run; false when there is none.
bool queue_runs_started(unsigned long after, const std::string &cmdLine, QueueRun &run);
// The run id as it is now; state Gone when it is no longer kept.
QueueRun queue_runs_look(unsigned long id);
// Asks the run to stop: on POSIX SIGTERM to its process group, on Windows the end of its job
// (at once: Windows has no request a program could answer).
void queue_runs_stop(const QueueRun &run);
// A run still going QUEUE_KILL_AFTER_MS after its stop is ended (POSIX: SIGKILL to its group;
// nothing to do on Windows, where the stop already ended it).
void queue_runs_kill(const QueueRun &run);

// True when a file (or anything) is at path.
bool queue_file_exists(const std::string &path);
// name made absolute against the current folder, in its plain form.
std::string queue_absolute(const std::string &name);
// The last part of a path: the file's own name.
std::string queue_file_title(const std::string &path);
// A failed end in words: "exit code 3", "signal KILL", "not a program".
std::string queue_failure_text(int exitCode, int signal, UINT code, bool german);

// The folder the queue is kept in ("" when there is none), made ready for use (false when it
// cannot be used: said once on standard error), and the queue file's path in it.
std::string queue_folder();
bool queue_prepare_folder(const std::string &folder);
std::string queue_file_in(const std::string &folder);
