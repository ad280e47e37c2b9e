#include "platform/win32/loader.h"

#include "platform/loader/loader.h"
#include "platform/loader/run_output.h"
#include "platform/win32/dialog.h"
#include "platform/win32/profile.h"
#include "platform/win32/utf.h"
#include "resource.h"
#include "string_table.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <list>
#include <mutex>
#include <string>
#include <thread>

namespace {

// The ended runs kept for NotifyRunEnd, as on Linux.
constexpr std::size_t RUNS_KEPT = 100;

struct Run {
    DWORD id = 0;
    std::string cmdLine, program, args, cwd, dest;
    std::time_t started = 0;
    ULONGLONG began = 0, ended = 0; // GetTickCount64 at its start and end, for its time
    DWORD pid = 0;
    HANDLE process = nullptr;
    HANDLE job = nullptr;      // holds the program and what it starts, for StopRun
    std::string error;
    bool live = false;         // started and not yet ended
    LPARAM how = 0;            // once ended: WM_RUNENDED's lParam
    DWORD exitCode = 0;        // once it exited: the whole code
    HWND notify = nullptr;     // who gets WM_RUNENDED when it ends
    RunOutput output;          // what it printed, filled by its readers under runs_lock
    HANDLE readers[2] = {};    // the threads reading its standard output and error
    int reading = 0;           // of them, those still running: the run is not forgotten before
    std::string outputFile;    // where the output was written ("" when not)
    DWORD chain = 0;           // the chain it is a step of (0: none), and which step
    int step = 0;
};

// A pipe's reading end and the run whose output it carries.
struct Reader {
    Run *run;
    HANDLE pipe;
    OutputStream stream;
};

std::mutex runs_lock;
std::list<Run> runs;           // oldest first; a Run stays where it is while its waiter runs
DWORD last_run = 0;
DWORD last_chain = 0;
bool finished = false;         // loader_finish has recorded the runs still going
unsigned long version = 0;     // changes whenever a run starts, ends or a chain's note is set
win32::ChainView chain_now;    // the latest chain's note
std::list<win32::ChainView> chains; // the newest chains, oldest first
std::string next_dest;
DWORD next_chain = 0;          // SetRunChain's, for the next start
int next_step = 0;
std::string failed_start_hint;

// Forgets the oldest ended runs beyond RUNS_KEPT; running ones stay until they end.
void trim_locked()
{
    std::size_t excess = runs.size() > RUNS_KEPT ? runs.size() - RUNS_KEPT : 0;
    for (auto it = runs.begin(); excess > 0 && it != runs.end();) {
        if (it->live || it->reading) {
            ++it;
            continue;
        }
        it = runs.erase(it);
        --excess;
    }
}

// WM_RUNENDED's lParam for an exit code. A code beyond a word (a crash's status, 0xC0000005)
// is told as 65535, so it still reads as a failure; the record keeps the whole code.
LPARAM exited_how(DWORD code)
{
    return MAKELONG(code > 0xFFFF ? 0xFFFF : code, RUN_END_EXITED);
}

std::string json(const std::string &s)
{
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", c);
            out += esc;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::string when(std::time_t t)
{
    char text[32];
    std::tm tm{};
    gmtime_s(&tm, &t);
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return text;
}

// One line of the record; ended false: the run is still going.
void record(const Run &run, bool ended, DWORD exitCode)
{
    const std::wstring folder = win32::kavsh_folder(L"LOCALAPPDATA");
    if (folder.empty())
        return;
    const std::time_t now = std::time(nullptr);
    std::string line = "{\"program\":" + json(run.program) + ",\"args\":" + json(run.args) +
                       ",\"cwd\":" + json(run.cwd) + ",\"started\":" + json(when(run.started)) +
                       ",\"pid\":" + (run.pid ? std::to_string(run.pid) : "null") +
                       ",\"ended\":" + (ended ? json(when(now)) : "null") +
                       ",\"exit\":" + (ended && run.error.empty() ? std::to_string(exitCode) : "null") +
                       ",\"signal\":null,\"seconds\":" +
                       (ended ? std::to_string(static_cast<long long>(now - run.started)) : "null") +
                       ",\"output\":" + (run.outputFile.empty() ? "null" : json(run.outputFile)) +
                       ",\"error\":" + (run.error.empty() ? "null" : json(run.error)) +
                       "}\n";
    HANDLE h = CreateFileW((folder + L"\\runs.jsonl").c_str(), FILE_APPEND_DATA, FILE_SHARE_READ |
                           FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return;
    DWORD put = 0;
    WriteFile(h, line.data(), static_cast<DWORD>(line.size()), &put, nullptr);
    CloseHandle(h);
}

// The first word of a command line and where the rest begins.
std::string first_word(const char *cmdLine, const char *&rest)
{
    const char *p = cmdLine;
    while (*p == ' ' || *p == '\t')
        ++p;
    std::string word;
    bool quoted = false;
    for (; *p && (quoted || (*p != ' ' && *p != '\t')); ++p) {
        if (*p == '"')
            quoted = !quoted;
        else
            word += *p;
    }
    rest = p;
    return word;
}

bool is_file(const std::wstring &path)
{
    const DWORD a = GetFileAttributesW(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// The program's full path, or a loader code.
UINT find_program(const std::string &word, std::wstring &found)
{
    const std::wstring name = win32::widen(word.c_str());
    if (name.empty())
        return LOADER_FILE_NOT_FOUND;
    const bool has_folder = name.find_first_of(L"\\/:") != std::wstring::npos;
    const std::size_t dot = name.find_last_of(L'.');
    const std::size_t sep = name.find_last_of(L"\\/:");
    const bool has_extension = dot != std::wstring::npos && (sep == std::wstring::npos || dot > sep);
    std::vector<std::wstring> extensions{L""};
    if (!has_extension) {
        wchar_t pathext[1024];
        const DWORD n = GetEnvironmentVariableW(L"PATHEXT", pathext, 1024);
        std::wstring list = n && n < 1024 ? std::wstring(pathext, n) : L".COM;.EXE;.BAT;.CMD";
        extensions.clear();
        for (std::size_t at = 0; at <= list.size();) {
            const std::size_t end = std::min(list.find(L';', at), list.size());
            if (end > at)
                extensions.push_back(list.substr(at, end - at));
            at = end + 1;
        }
    }
    if (has_folder) {
        for (const std::wstring &ext : extensions)
            if (is_file(name + ext)) {
                found = name + ext;
                return 0;
            }
        const std::wstring folder = name.substr(0, sep);
        const DWORD a = folder.empty() ? FILE_ATTRIBUTE_DIRECTORY : GetFileAttributesW(folder.c_str());
        return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY)
                   ? LOADER_FILE_NOT_FOUND : LOADER_PATH_NOT_FOUND;
    }
    static wchar_t path[32768];
    const DWORD n = GetEnvironmentVariableW(L"PATH", path, 32768);
    const std::wstring list = n && n < 32768 ? std::wstring(path, n) : std::wstring();
    for (std::size_t at = 0; at <= list.size();) {
        const std::size_t end = std::min(list.find(L';', at), list.size());
        std::wstring folder = list.substr(at, end - at);
        at = end + 1;
        // Only absolute folders: "C:\x" or "\\server\share".
        const bool absolute = (folder.size() >= 3 && folder[1] == L':' &&
                               (folder[2] == L'\\' || folder[2] == L'/')) ||
                              folder.rfind(L"\\\\", 0) == 0;
        if (!absolute)
            continue;
        for (const std::wstring &ext : extensions)
            if (is_file(folder + L"\\" + name + ext)) {
                found = folder + L"\\" + name + ext;
                return 0;
            }
    }
    return LOADER_FILE_NOT_FOUND;
}

UINT loader_code(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND: return LOADER_FILE_NOT_FOUND;
    case ERROR_PATH_NOT_FOUND: return LOADER_PATH_NOT_FOUND;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return LOADER_OUT_OF_MEMORY;
    default: return LOADER_BAD_FORMAT;
    }
}

// Reads one of a run's pipes until the program and everything that holds the pipe let go, or
// until the waiter cancels the read.
DWORD WINAPI read_pipe(void *param)
{
    Reader *reader = static_cast<Reader *>(param);
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(reader->pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        std::lock_guard<std::mutex> hold(runs_lock);
        reader->run->output.add(reader->stream, buffer, got);
    }
    CloseHandle(reader->pipe);
    std::lock_guard<std::mutex> hold(runs_lock);
    --reader->run->reading;
    delete reader;
    return 0;
}

// Keeps the newest RUNS_KEPT output files of the folder: their names begin with the start time,
// so the oldest sort first.
void trim_output_files(const std::wstring &folder)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    HANDLE h = FindFirstFileW((folder + L"\\*.out").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE)
        return;
    do
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            names.push_back(found.cFileName);
    while (FindNextFileW(h, &found));
    FindClose(h);
    if (names.size() <= RUNS_KEPT)
        return;
    std::sort(names.begin(), names.end());
    for (std::size_t i = 0; i + RUNS_KEPT < names.size(); ++i)
        DeleteFileW((folder + L"\\" + names[i]).c_str());
}

// Writes the run's kept output to a new file beside the record, named as on Linux (start time,
// the program's process ID, kavsh's, the run's number), and names it in run.outputFile.
void write_output(Run &run)
{
    const std::wstring folder = win32::kavsh_folder(L"LOCALAPPDATA");
    if (folder.empty())
        return;
    std::string text;
    std::vector<OutputSpan> spans;
    {
        std::lock_guard<std::mutex> hold(runs_lock);
        run.output.kept(text, spans);
    }
    const std::string bytes = run_output_encode(text, spans);
    std::tm local{};
    localtime_s(&local, &run.started);
    char name[96];
    const std::size_t n = std::strftime(name, sizeof name, "%Y%m%d-%H%M%S", &local);
    std::snprintf(name + n, sizeof name - n, "-%lu-%lu-%lu.out", static_cast<unsigned long>(run.pid),
                  static_cast<unsigned long>(GetCurrentProcessId()), static_cast<unsigned long>(run.id));
    const std::wstring path = folder + L"\\" + win32::widen(name);
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return;
    DWORD put = 0;
    const bool ok = bytes.empty() ||
                    (WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr) &&
                     put == bytes.size());
    CloseHandle(h);
    if (!ok) {
        DeleteFileW(path.c_str());
        return;
    }
    run.outputFile = win32::narrow(path.c_str());
    trim_output_files(folder);
}

// Waits for the run's readers once the program has ended: a program it started that still holds
// the pipes is given a moment, then the reads are cancelled, so the run's end is never held up.
void finish_reading(Run &run)
{
    HANDLE threads[2];
    DWORD count = 0;
    for (HANDLE t : run.readers)
        if (t)
            threads[count++] = t;
    if (count && WaitForMultipleObjects(count, threads, TRUE, 500) == WAIT_TIMEOUT) {
        for (DWORD i = 0; i < count; ++i)
            CancelSynchronousIo(threads[i]);
        WaitForMultipleObjects(count, threads, TRUE, 2000);
    }
    for (HANDLE &t : run.readers)
        if (t) {
            CloseHandle(t);
            t = nullptr;
        }
}

// The waiter of one run: records its end and tells the window that asked (PostMessage may be
// called from any thread).
void wait_for(Run *run)
{
    WaitForSingleObject(run->process, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(run->process, &code);
    finish_reading(*run);
    write_output(*run);
    std::lock_guard<std::mutex> hold(runs_lock);
    if (finished)
        return;
    record(*run, true, code);
    ++version;
    run->ended = GetTickCount64();
    run->live = false;
    run->how = exited_how(code);
    run->exitCode = code;
    if (run->notify)
        PostMessageA(run->notify, WM_RUNENDED, run->id, run->how);
    run->notify = nullptr;
    CloseHandle(run->process);
    run->process = nullptr;
    // The programs it started go on: the job only held them for a stop.
    if (run->job)
        CloseHandle(run->job);
    run->job = nullptr;
    trim_locked();
}

std::string current_folder()
{
    wchar_t cwd[MAX_PATH * 4];
    const DWORD n = GetCurrentDirectoryW(MAX_PATH * 4, cwd);
    return n && n < MAX_PATH * 4 ? win32::narrow(cwd) : std::string();
}

} // namespace

namespace win32 {

} // namespace win32

namespace {

win32::RunView view_of(const Run &run)
{
    win32::RunView view;
    view.id = run.id;
    view.program = run.program;
    view.args = run.args;
    view.live = run.live;
    view.how = run.how;
    const ULONGLONG end = run.live || !run.ended ? GetTickCount64() : run.ended;
    view.seconds = run.began ? static_cast<double>(end - run.began) / 1000.0 : 0;
    return view;
}

} // namespace

namespace win32 {

std::vector<RunDetail> runs_details(DWORD withOutput)
{
    std::lock_guard<std::mutex> hold(runs_lock);
    std::vector<RunDetail> out;
    for (const Run &run : runs) {
        if (!run.id) // the one being started has no number yet
            continue;
        RunDetail d;
        d.view = view_of(run);
        d.started = run.started;
        d.cmdLine = run.cmdLine;
        d.cwd = run.cwd;
        d.outputFile = run.outputFile;
        d.pid = run.pid;
        d.chain = run.chain;
        d.step = run.step;
        if (run.id == withOutput)
            run.output.kept(d.output, d.spans);
        out.push_back(std::move(d));
    }
    return out;
}

unsigned long status_view(StatusView &view)
{
    std::lock_guard<std::mutex> hold(runs_lock);
    view = StatusView{};
    for (auto it = runs.rbegin(); it != runs.rend(); ++it)
        if (it->id) { // the one being started has no number yet
            view.any = true;
            view.run = view_of(*it);
            break;
        }
    view.chain = chain_now;
    view.hint = failed_start_hint;
    return version;
}

std::vector<ChainView> chains_details()
{
    std::lock_guard<std::mutex> hold(runs_lock);
    return std::vector<ChainView>(chains.begin(), chains.end());
}

const char *start_error_text(UINT code)
{
    return code == LOADER_PATH_NOT_FOUND   ? "path not found"
           : code == LOADER_FILE_NOT_FOUND ? "file not found"
           : code == LOADER_OUT_OF_MEMORY  ? "out of memory"
                                           : "not a program or not allowed to run";
}

namespace {

void look_of(const Run &run, RunLook &look)
{
    look.id = run.id;
    look.pid = run.pid;
    look.started = when(run.started);
    look.live = run.live;
    look.how = run.how;
    look.exitCode = run.exitCode;
}

} // namespace

bool run_look(DWORD id, RunLook &look)
{
    std::lock_guard<std::mutex> hold(runs_lock);
    for (const Run &run : runs)
        if (run.id == id && id) {
            look_of(run, look);
            return true;
        }
    return false;
}

bool run_find(DWORD after, const std::string &cmdLine, RunLook &look)
{
    std::lock_guard<std::mutex> hold(runs_lock);
    for (auto it = runs.rbegin(); it != runs.rend(); ++it)
        if (it->id > after && it->cmdLine == cmdLine) {
            look_of(*it, look);
            return true;
        }
    return false;
}

unsigned long runs_version()
{
    std::lock_guard<std::mutex> hold(runs_lock);
    return version;
}

void loader_finish()
{
    std::lock_guard<std::mutex> hold(runs_lock);
    for (const Run &run : runs)
        if (run.live)
            record(run, false, 0);
    // Recorded as going: a waiter that sees its run end meanwhile leaves it so.
    finished = true;
}

} // namespace win32

UINT WinExecIn(const char *cmdLine, UINT, const char *folder)
{
    // A program started sees the current settings.
    win32::profile_flush_all();
    Run start;
    Run *run = &start;
    run->started = std::time(nullptr);
    run->began = GetTickCount64();
    const char *rest = "";
    run->cmdLine = cmdLine ? cmdLine : "";
    run->program = first_word(cmdLine ? cmdLine : "", rest);
    run->args = rest;
    while (!run->args.empty() && (run->args[0] == ' ' || run->args[0] == '\t'))
        run->args.erase(0, 1);
    const std::wstring wfolder = folder && *folder ? win32::widen(folder) : std::wstring();
    const DWORD fa = wfolder.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(wfolder.c_str());
    const bool own_folder = fa != INVALID_FILE_ATTRIBUTES && (fa & FILE_ATTRIBUTE_DIRECTORY);
    run->cwd = own_folder ? std::string(folder) : current_folder();
    run->dest = next_dest;
    next_dest.clear();
    run->chain = next_chain;
    run->step = next_step;
    next_chain = 0;
    next_step = 0;

    std::wstring program;
    UINT code = find_program(run->program, program);
    if (code == 0) {
        std::wstring line = win32::widen(cmdLine);
        STARTUPINFOW si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        // Standard output and error into a pipe each (their writing ends the only handles it
        // inherits), standard input from NUL.
        HANDLE reading[2] = {}, writing[2] = {};
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        bool piped = true;
        for (int i = 0; i < 2; ++i)
            piped = piped && CreatePipe(&reading[i], &writing[i], &inherit, 0) &&
                    SetHandleInformation(reading[i], HANDLE_FLAG_INHERIT, 0);
        HANDLE nul = piped ? CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                         &inherit, OPEN_EXISTING, 0, nullptr)
                           : INVALID_HANDLE_VALUE;
        piped = piped && nul != INVALID_HANDLE_VALUE;
        if (piped) {
            si.dwFlags = STARTF_USESTDHANDLES;
            si.hStdInput = nul;
            si.hStdOutput = writing[0];
            si.hStdError = writing[1];
        }
        // Started suspended and put in a job of its own before it runs, so every program it
        // starts is in the job too and StopRun ends them all.
        const BOOL made = CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, piped,
                           CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT | CREATE_SUSPENDED,
                           nullptr, own_folder ? wfolder.c_str() : nullptr, &si, &pi);
        const DWORD error = made ? 0 : GetLastError();
        // Only the program holds the writing ends now: its end (and its children's) closes them.
        for (HANDLE &h : writing)
            if (h)
                CloseHandle(h);
        if (nul != INVALID_HANDLE_VALUE)
            CloseHandle(nul);
        if (made) {
            run->job = CreateJobObjectW(nullptr, nullptr);
            if (run->job && !AssignProcessToJobObject(run->job, pi.hProcess)) {
                // A job kavsh's own does not let go: StopRun ends the program alone.
                CloseHandle(run->job);
                run->job = nullptr;
            }
            run->pid = pi.dwProcessId;
            run->process = pi.hProcess;
            code = LOADER_STARTED;
            if (piped) {
                // The run stays where it is in the list from here on: the readers hold it.
                start.live = true; // never trimmed meanwhile
                runs_lock.lock();
                runs.push_back(std::move(start));
                run = &runs.back();
                runs_lock.unlock();
                const OutputStream streams[2] = {OutputStream::Out, OutputStream::Err};
                for (int i = 0; i < 2; ++i) {
                    Reader *reader = new Reader{run, reading[i], streams[i]};
                    runs_lock.lock();
                    ++run->reading;
                    runs_lock.unlock();
                    run->readers[i] = CreateThread(nullptr, 64 * 1024, read_pipe, reader,
                                                   STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
                    if (!run->readers[i]) {
                        CloseHandle(reading[i]);
                        delete reader;
                        runs_lock.lock();
                        --run->reading;
                        runs_lock.unlock();
                    }
                    reading[i] = nullptr;
                }
            }
            ResumeThread(pi.hThread);
            CloseHandle(pi.hThread);
        } else {
            code = loader_code(error);
        }
        for (HANDLE h : reading)
            if (h)
                CloseHandle(h);
    }
    std::lock_guard<std::mutex> hold(runs_lock);
    run->id = ++last_run;
    ++version;
    if (code != LOADER_STARTED) {
        run->error = win32::start_error_text(code);
        run->how = MAKELONG(code, RUN_END_NOT_STARTED);
        record(*run, true, 0);
        runs.push_back(std::move(start));
        trim_locked();
        return code;
    }
    run->live = true;
    if (run == &start) {
        runs.push_back(std::move(start));
        run = &runs.back();
    }
    std::thread(wait_for, run).detach();
    return code;
}

UINT WinExec(const char *cmdLine, UINT cmdShow) { return WinExecIn(cmdLine, cmdShow, nullptr); }

void SetRunDestination(const char *dest) { next_dest = dest ? dest : ""; }

BOOL IsDestinationBusy(const char *dest)
{
    if (!dest || !*dest)
        return FALSE;
    std::lock_guard<std::mutex> hold(runs_lock);
    for (const Run &run : runs)
        if (run.live && !run.dest.empty() && lstrcmpiA(run.dest.c_str(), dest) == 0 &&
            WaitForSingleObject(run.process, 0) == WAIT_TIMEOUT)
            return TRUE;
    return FALSE;
}

void SetFailedStartHint(const char *text)
{
    std::lock_guard<std::mutex> hold(runs_lock);
    failed_start_hint = text ? text : "";
    ++version;
}

DWORD GetLastRun(void)
{
    std::lock_guard<std::mutex> hold(runs_lock);
    return last_run;
}

BOOL NotifyRunEnd(HWND hwnd, DWORD id)
{
    std::lock_guard<std::mutex> hold(runs_lock);
    for (Run &run : runs) {
        if (run.id != id)
            continue;
        if (run.live)
            run.notify = hwnd;
        else
            PostMessageA(hwnd, WM_RUNENDED, run.id, run.how);
        return TRUE;
    }
    return FALSE;
}

// Windows has no SIGTERM a program could handle: a stop ends the run's job (the program and
// what it started) at once, so Linux's two seconds' grace before SIGKILL do not apply. The run
// ends with exit code 1, and its waiter tells of it as of any end.
BOOL StopRun(DWORD id)
{
    std::lock_guard<std::mutex> hold(runs_lock);
    for (Run &run : runs) {
        if (run.id != id || !run.live)
            continue;
        return run.job ? TerminateJobObject(run.job, 1) : TerminateProcess(run.process, 1);
    }
    return FALSE;
}

void GetRunEndText(LPARAM how, BOOL german, char *text, int size)
{
    if (!text || size <= 0)
        return;
    const auto said = [german](unsigned id) { return string_in_language(id, german != 0); };
    const int code = LOWORD(how);
    switch (HIWORD(how)) {
    case RUN_END_EXITED:
        std::snprintf(text, static_cast<std::size_t>(size), "%s%d", said(IDS_REASON_EXIT_CODE), code);
        return;
    case RUN_END_SIGNALLED:
        std::snprintf(text, static_cast<std::size_t>(size), "%s%d", said(IDS_REASON_SIGNAL), code);
        return;
    default:
        break;
    }
    const unsigned reason = code == LOADER_FILE_NOT_FOUND   ? IDS_REASON_FILE_NOT_FOUND
                            : code == LOADER_PATH_NOT_FOUND ? IDS_REASON_PATH_NOT_FOUND
                            : code == LOADER_OUT_OF_MEMORY  ? IDS_REASON_NO_MEMORY
                                                            : IDS_REASON_NOT_A_PROGRAM;
    std::snprintf(text, static_cast<std::size_t>(size), "%s", said(reason));
}

DWORD BeginRunChain(const char *title)
{
    std::lock_guard<std::mutex> hold(runs_lock);
    chain_now = win32::ChainView{};
    chain_now.id = ++last_chain;
    chain_now.title = title ? title : "";
    chains.push_back(chain_now);
    if (chains.size() > RUNS_KEPT)
        chains.pop_front();
    ++version;
    return last_chain;
}

// The runs window shows a chain's steps under its entry; the record's lines are the same as
// without a chain.
void SetRunChain(DWORD chain, int step)
{
    next_chain = chain;
    next_step = chain ? step : 0;
}

// The note goes to the status line. A chain that failed while kavsh is in the background also
// flashes kavsh's taskbar button until kavsh comes forward, where Linux shows a desktop
// notification.
void SetChainNote(DWORD chain, const char *text, BOOL failed, BOOL ended)
{
    {
        std::lock_guard<std::mutex> hold(runs_lock);
        chain_now.id = chain;
        chain_now.note = text ? text : "";
        chain_now.failed = failed != 0;
        chain_now.ended = ended != 0;
        chain_now.last_run = last_run;
        for (win32::ChainView &c : chains)
            if (c.id == chain) {
                chain_now.title = c.title;
                c = chain_now;
            }
        ++version;
    }
    const HWND dialog = win32::program_dialog();
    if (!failed || !ended || !dialog || GetForegroundWindow() == dialog)
        return;
    FLASHWINFO flash{};
    flash.cbSize = sizeof flash;
    flash.hwnd = dialog;
    flash.dwFlags = FLASHW_ALL | FLASHW_TIMERNOFG;
    FlashWindowEx(&flash);
}
