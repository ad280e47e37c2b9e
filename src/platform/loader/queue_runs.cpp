// The queue's runs on POSIX: the loader's run record, process groups and signals.
#include "platform/loader/queue_runs.h"

#include "platform/loader/run_store.h"
#include "platform/loader/runs.h"

#include <csignal>
#include <unistd.h>
#include <vector>

namespace {

// Maps a record entry to the queue's view of it. A LeftRunning run counts as Running, so the queue
// goes on treating it as unfinished.
QueueRun run_of(const RunInfo &r)
{
    QueueRun run;
    run.id = r.id;
    run.pid = r.pid;
    run.started = run_time_text(r.started);
    switch (r.state) {
    case RunState::Running:
    case RunState::LeftRunning: run.state = QueueRun::Running; break;
    case RunState::Exited: run.state = QueueRun::Exited; break;
    case RunState::Signalled: run.state = QueueRun::Signalled; break;
    // With pid 0 the stop and kill functions below, which act only on a pid above 0, leave a run
    // that never started alone.
    case RunState::NotStarted: run.state = QueueRun::NotStarted; run.pid = 0; break;
    }
    run.exitCode = r.exitCode;
    run.signal = r.signal;
    run.code = r.code;
    return run;
}

} // namespace

unsigned long queue_runs_last() { return runs_last_id(); }
unsigned long queue_runs_version() { return runs_version(); }

// Walks the snapshot from its end and stops at the first id not above after, which relies on ids
// ascending. With ids 6 to 9 and after 7 it compares 9, then 8, and ends at 7.
bool queue_runs_started(unsigned long after, const std::string &cmdLine, QueueRun &run)
{
    const std::vector<RunInfo> runs = runs_snapshot(false);
    for (auto r = runs.rbegin(); r != runs.rend() && r->id > after; ++r)
        if (r->cmdLine == cmdLine) {
            run = run_of(*r);
            run.pid = r->pid; // a failed start's pid is 0 anyway
            return true;
        }
    return false;
}

QueueRun queue_runs_look(unsigned long id)
{
    // The queue looks at its few running items once per change of the record.
    static unsigned long seen = ~0ul;
    static std::vector<RunInfo> runs;
    if (runs_version() != seen) {
        // The version is taken before the snapshot: a change between the two calls then leaves an
        // older number in seen, and the next look reads again instead of keeping a stale list.
        seen = runs_version();
        runs = runs_snapshot(false);
    }
    for (const RunInfo &r : runs)
        if (r.id == id)
            return run_of(r);
    return QueueRun{};
}

void queue_runs_stop(const QueueRun &run)
{
    // The negative pid addresses the whole process group. Pid 0 must not get through, as kill(0,
    // ...) would signal kavsh's own group.
    if (run.pid > 0)
        ::kill(-run.pid, SIGTERM);
}

void queue_runs_kill(const QueueRun &run)
{
    if (run.pid > 0)
        ::kill(-run.pid, SIGKILL);
}

bool queue_file_exists(const std::string &path) { return ::access(path.c_str(), F_OK) == 0; }
std::string queue_absolute(const std::string &name) { return runs_absolute(name); }

std::string queue_file_title(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string queue_failure_text(int exitCode, int signal, UINT code, bool german)
{
    RunInfo run;
    // A signal wins over a loader code, and with both 0 the run counts as exited, so exitCode 3
    // alone is worded as an exit.
    run.state = signal ? RunState::Signalled : code ? RunState::NotStarted : RunState::Exited;
    run.exitCode = exitCode;
    run.signal = signal;
    run.code = code;
    return run_failure_text(run, german);
}

std::string queue_folder() { return run_store_folder(); }
bool queue_prepare_folder(const std::string &folder) { return run_store_prepare_folder(folder); }
std::string queue_file_in(const std::string &folder) { return folder + "/queue.json"; }
