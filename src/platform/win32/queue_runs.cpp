// The queue's runs on Windows: the Windows loader's runs, their job objects, and Win32's names.
// A stop ends the run's job at once (StopRun), so there is no late kill to send.
#include "platform/loader/queue_runs.h"

#include "platform/loader/loader.h"
#include "platform/win32/loader.h"
#include "platform/win32/utf.h"
#include "resource.h"
#include "string_table.h"

namespace {

QueueRun run_of(const win32::RunLook &look)
{
    // Starts from QueueRun's defaults, so exitCode is filled in just for a run that began and
    // ended, and code just for one that could not start.
    QueueRun run;
    run.id = look.id;
    run.pid = static_cast<int>(look.pid);
    run.started = look.started;
    if (look.live) {
        run.state = QueueRun::Running;
    } else if (HIWORD(look.how) == RUN_END_NOT_STARTED) {
        // The high word of how tells the kind of end and the low word the loader's code. The pid
        // is cleared because no process came to be.
        run.state = QueueRun::NotStarted;
        run.code = LOWORD(look.how);
        run.pid = 0;
    } else {
        run.state = QueueRun::Exited;
        run.exitCode = static_cast<int>(look.exitCode);
    }
    return run;
}

} // namespace

unsigned long queue_runs_last() { return GetLastRun(); }
unsigned long queue_runs_version() { return win32::runs_version(); }

// When run_find has no match, run is left as the caller passed it.
bool queue_runs_started(unsigned long after, const std::string &cmdLine, QueueRun &run)
{
    win32::RunLook look;
    if (!win32::run_find(static_cast<DWORD>(after), cmdLine, look))
        return false;
    run = run_of(look);
    return true;
}

// An id the loader does not know gives a default QueueRun instead of an error.
QueueRun queue_runs_look(unsigned long id)
{
    win32::RunLook look;
    return win32::run_look(static_cast<DWORD>(id), look) ? run_of(look) : QueueRun{};
}

void queue_runs_stop(const QueueRun &run) { StopRun(static_cast<DWORD>(run.id)); }
void queue_runs_kill(const QueueRun &) {}

bool queue_file_exists(const std::string &path)
{
    return GetFileAttributesW(win32::widen(path.c_str()).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// An empty name stands for the current folder, through ".". GetFullPathNameW answers 0 on failure
// and the needed size when the buffer is too small, and in both cases the name comes back
// unchanged.
std::string queue_absolute(const std::string &name)
{
    wchar_t full[MAX_PATH * 4];
    const std::wstring wide = win32::widen(name.empty() ? "." : name.c_str());
    const DWORD n = GetFullPathNameW(wide.c_str(), MAX_PATH * 4, full, nullptr);
    return n && n < MAX_PATH * 4 ? win32::narrow(full) : name;
}

std::string queue_file_title(const std::string &path)
{
    // Either separator counts, so "C:\in/a.txt" gives "a.txt", and a path that ends in a separator
    // gives an empty title.
    const std::size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string queue_failure_text(int exitCode, int, UINT code, bool german)
{
    char text[256];
    // A loader code wins over the exit code, as a run that did not start has none to tell.
    if (code) {
        GetRunEndText(MAKELONG(code, RUN_END_NOT_STARTED), german, text, sizeof text);
        return text;
    }
    // A code beyond a word (a crash's status) is told whole, in hexadecimal as Windows names it.
    const unsigned long whole = static_cast<unsigned long>(static_cast<unsigned>(exitCode));
    // An exit code of 3 prints as 3, and -1073741819 as 0xC0000005.
    wsprintfA(text, whole > 0xFFFF ? "0x%08lX" : "%lu", whole);
    return string_in_language(IDS_REASON_EXIT_CODE, german) + std::string(text);
}

std::string queue_folder() { return win32::narrow(win32::kavsh_folder(L"LOCALAPPDATA").c_str()); }

// Nothing is created here: a missing folder, or a file of that name, gives false.
bool queue_prepare_folder(const std::string &folder)
{
    const DWORD fa = GetFileAttributesW(win32::widen(folder.c_str()).c_str());
    return fa != INVALID_FILE_ATTRIBUTES && (fa & FILE_ATTRIBUTE_DIRECTORY);
}

std::string queue_file_in(const std::string &folder) { return folder + "\\queue.json"; }
