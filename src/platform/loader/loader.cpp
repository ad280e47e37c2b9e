// WinExec on POSIX: word splitting, program lookup and posix_spawn; every start is a run of the
// run record (runs.h), whose reaper thread reads the program's output and reaps it.
//
// Started programs are direct children, so the reaper can wait for them, each in a session of
// its own: closing kavsh's terminal or ending kavsh leaves them running.
#include "platform/loader/loader.h"

#include "platform/kavsh.h"
#include "platform/loader/runs.h"
#include "platform/loader/spawn.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

extern char **environ;

int split_command_line(const char *cmdLine, std::vector<std::string> &words)
{
    words.clear();
    if (cmdLine == nullptr)
        return 0;
    const char *c = cmdLine;
    for (;;) {
        while (*c == ' ' || *c == '\t')
            ++c;
        if (*c == '\0')
            break;
        std::string word;
        bool quoted = false;
        for (; *c != '\0'; ++c) {
            if (*c == '"')
                quoted = !quoted;
            else if (!quoted && (*c == ' ' || *c == '\t'))
                break;
            else
                word += *c;
        }
        words.push_back(std::move(word));
    }
    return static_cast<int>(words.size());
}

namespace {

// ---- Loader codes from errno ---------------------------------------------------------------

UINT code_for_errno(int err)
{
    switch (err) {
    case ENOENT: return LOADER_FILE_NOT_FOUND;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return LOADER_PATH_NOT_FOUND;
    case ENOMEM:
    case EAGAIN:
    case E2BIG: return LOADER_OUT_OF_MEMORY;
    default: return LOADER_BAD_FORMAT; // EACCES, ENOEXEC, EISDIR, ETXTBSY, EPERM, ELIBBAD, ...
    }
}

// Answers 0 when path names something that may be run, else the loader code why not.
UINT check_runnable(const std::string &path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return code_for_errno(errno);
    if (!S_ISREG(st.st_mode) || ::access(path.c_str(), X_OK) != 0)
        return LOADER_BAD_FORMAT;
    return 0;
}

// A name with a '/': its folder must exist (else 3), then the file itself (else 2).
UINT check_path(const std::string &path)
{
    std::size_t slash = path.rfind('/');
    std::string dir = slash == 0 ? std::string("/") : path.substr(0, slash);
    struct stat st;
    if (::stat(dir.c_str(), &st) != 0) {
        int err = errno;
        if (err == ENOENT)
            return LOADER_PATH_NOT_FOUND;
        return code_for_errno(err);
    }
    if (!S_ISDIR(st.st_mode))
        return LOADER_PATH_NOT_FOUND;
    return check_runnable(path);
}

}

// A name without '/', looked up on PATH in absolute entries only: an empty or relative entry
// would find a program in whatever folder kavsh is in (a document's folder), so it is skipped.
// Entries where the name is no executable file are skipped too. Answers 0 and the path found,
// or 11 when only unrunnable files of that name were seen, else 2.
UINT search_path(const std::string &name, std::string &found)
{
    const char *path = std::getenv("PATH");
    std::string fallback;
    if (path == nullptr) {
        std::size_t n = ::confstr(_CS_PATH, nullptr, 0);
        fallback.assign(n > 0 ? n - 1 : 0, '\0');
        if (n > 0)
            ::confstr(_CS_PATH, fallback.data(), n);
        if (fallback.empty())
            fallback = "/bin:/usr/bin";
        path = fallback.c_str();
    }
    bool seen_unrunnable = false;
    for (const char *entry = path;; ) {
        const char *end = std::strchr(entry, ':');
        std::size_t len = end ? static_cast<std::size_t>(end - entry) : std::strlen(entry);
        if (len > 0 && entry[0] == '/') {
            std::string candidate = std::string(entry, len) + "/" + name;
            UINT why = check_runnable(candidate);
            if (why == 0) {
                found = std::move(candidate);
                return 0;
            }
            if (why == LOADER_BAD_FORMAT)
                seen_unrunnable = true;
        }
        if (end == nullptr)
            break;
        entry = end + 1;
    }
    return seen_unrunnable ? LOADER_BAD_FORMAT : LOADER_FILE_NOT_FOUND;
}

namespace {

// ---- Spawning --------------------------------------------------------------------------------

// Closes a pipe's open ends and marks them closed.
void close_pair(int fds[2])
{
    for (int i : {0, 1})
        if (fds[i] >= 0)
            ::close(fds[i]);
    fds[0] = fds[1] = -1;
}

// The pipes a program's standard output (out) and standard error (err) go into: all ends
// close-on-exec, the read ends non-blocking. Answers false (no capture, no pipe left open) when
// the reaper reads enough outputs already or the pipes cannot be had.
bool output_pipes(int out[2], int err[2])
{
    if (!runs_may_capture() || ::pipe2(out, O_CLOEXEC) != 0)
        return false;
    if (::pipe2(err, O_CLOEXEC) != 0) {
        close_pair(out);
        return false;
    }
    for (int fd : {out[0], err[0]})
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    return true;
}


// Starts run's command line; answers the loader code, sets run.pid, and outFd and errFd to the
// read ends of its standard output's and standard error's pipes (-1 when not captured). On a
// failure sets run.startErrno when the system refused.
// folder, when not null, is the program's working folder; a relative program name with a '/'
// is found from there, as a start made from that folder would find it.
UINT start_program(RunInfo &run, int &outFd, int &errFd, const char *folder)
{
    outFd = errFd = -1;
    std::vector<std::string> words;
    if (split_command_line(run.cmdLine.c_str(), words) == 0 || words[0].empty())
        return LOADER_FILE_NOT_FOUND;
    run.program = words[0];
    run.args.assign(words.begin() + 1, words.end());

    std::string program;
    if (words[0].find('/') != std::string::npos) {
        program = folder && words[0][0] != '/' ? std::string(folder) + "/" + words[0] : words[0];
        if (UINT why = check_path(program))
            return why;
    } else if (UINT why = search_path(words[0], program)) {
        return why;
    }

    std::vector<char *> argv;
    argv.reserve(words.size() + 1);
    for (std::string &w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);

    int out[2] = {-1, -1}, err[2] = {-1, -1};
    bool captured = output_pipes(out, err);
    // Standard input is /dev/null: the terminal kavsh may have been started from is not the
    // program's to read.
    SpawnSetup setup(SpawnSetup::TO_NULL, captured ? out[1] : SpawnSetup::INHERIT,
                     captured ? err[1] : SpawnSetup::INHERIT);
    if (!setup.ok() || (folder && !setup.change_dir(folder))) {
        close_pair(out);
        close_pair(err);
        return LOADER_OUT_OF_MEMORY;
    }
    pid_t pid;
    // glibc's posix_spawn reports a failing exec (its errno) as its own result.
    int failure = ::posix_spawn(&pid, program.c_str(), setup.actions(), setup.attr(),
                                argv.data(), environ);
    for (int *end : {&out[1], &err[1]}) {
        if (*end >= 0)
            ::close(*end);
        *end = -1;
    }
    if (failure != 0) {
        close_pair(out);
        close_pair(err);
        // The program itself was found before the start, so a missing file now is its
        // interpreter (a script's "#!" line): the file is there but cannot run.
        if (failure == ENOENT)
            return LOADER_BAD_FORMAT;
        run.startErrno = failure;
        return code_for_errno(failure);
    }
    run.pid = pid;
    outFd = out[0];
    errFd = err[0];
    return LOADER_STARTED;
}

void (*observer_)(const char *, const char *, UINT) = nullptr;
void (*before_start_)(void) = nullptr;
std::string next_destination_; // SetRunDestination's file for the next start, absolute
std::string failed_start_hint_; // SetFailedStartHint's text
unsigned long next_chain_ = 0;  // SetRunChain's chain and step for the next start
int next_chain_step_ = 0;

}

UINT WinExec(const char *cmdLine, UINT cmdShow)
{
    return WinExecIn(cmdLine, cmdShow, nullptr);
}

UINT WinExecIn(const char *cmdLine, UINT, const char *folder)
{
    if (before_start_)
        before_start_();
    // As a failed change of folder left the current one, a folder that is none starts there.
    struct stat st;
    if (folder && (::stat(folder, &st) != 0 || !S_ISDIR(st.st_mode)))
        folder = nullptr;
    RunInfo run;
    run.cmdLine = cmdLine ? cmdLine : "";
    run.started = std::chrono::system_clock::now();
    char cwd[PATH_MAX];
    if (folder)
        std::snprintf(cwd, sizeof cwd, "%s", folder);
    else if (::getcwd(cwd, sizeof cwd) == nullptr)
        cwd[0] = '\0';
    run.cwd = cwd;
    run.destination.swap(next_destination_);
    run.chain = next_chain_;
    run.chainStep = next_chain_step_;
    next_chain_ = 0;
    next_chain_step_ = 0;
    int outFd = -1, errFd = -1;
    UINT code;
    try {
        code = start_program(run, outFd, errFd, folder);
    } catch (const std::bad_alloc &) {
        code = LOADER_OUT_OF_MEMORY;
    } catch (const std::length_error &) {
        code = LOADER_OUT_OF_MEMORY;
    }
    run.code = code;
    try {
        if (code >= 32)
            runs_add_started(run, outFd, errFd);
        else
            runs_add_failed(run);
    } catch (const std::bad_alloc &) {
        // The run goes unrecorded; it was started (or refused) all the same.
    }
    if (observer_)
        observer_(run.cmdLine.c_str(), cwd, code);
    return code;
}

void SetFailedStartHint(const char *text) { failed_start_hint_ = text ? text : ""; }

std::string loader_failed_start_hint() { return failed_start_hint_; }

void SetRunDestination(const char *dest)
{
    next_destination_ = dest && dest[0] ? runs_absolute(dest) : std::string();
}

BOOL IsDestinationBusy(const char *dest)
{
    return runs_destination_busy(dest) ? TRUE : FALSE;
}

void loader_set_observer(void (*observer)(const char *cmdLine, const char *cwd, UINT code))
{
    observer_ = observer;
}

void loader_set_before_start(void (*hook)(void)) { before_start_ = hook; }

int loader_wait_started(int timeout_ms)
{
    return runs_wait_all(timeout_ms);
}

DWORD GetLastRun(void) { return static_cast<DWORD>(runs_last_id()); }

BOOL NotifyRunEnd(HWND hwnd, DWORD run) { return runs_notify_end(run, hwnd) ? TRUE : FALSE; }

BOOL StopRun(DWORD run) { return runs_stop(run) ? TRUE : FALSE; }

DWORD BeginRunChain(const char *title)
{
    return static_cast<DWORD>(runs_chain_begin(title ? title : ""));
}

void SetRunChain(DWORD chain, int step)
{
    next_chain_ = chain;
    next_chain_step_ = chain ? step : 0;
}

void SetChainNote(DWORD chain, const char *text, BOOL failed, BOOL ended)
{
    runs_chain_note(chain, text ? text : "", failed != 0, ended != 0);
}

void GetRunEndText(LPARAM how, BOOL german, char *text, int size)
{
    if (!text || size <= 0)
        return;
    RunInfo run;
    const int code = LOWORD(how);
    switch (HIWORD(how)) {
    case RUN_END_SIGNALLED: run.state = RunState::Signalled; run.signal = code; break;
    case RUN_END_NOT_STARTED: run.state = RunState::NotStarted; run.code = static_cast<UINT>(code); break;
    default: run.state = RunState::Exited; run.exitCode = code; break;
    }
    std::snprintf(text, static_cast<std::size_t>(size), "%s", run_failure_text(run, german != 0).c_str());
}
