// WinExec on POSIX: word splitting, program lookup, posix_spawn, and reaping of started programs.
//
// Started programs are direct children so that loader_wait_started can wait for them. A reaper
// thread watches each child through a pidfd and reaps it the moment it ends, so no zombie stays
// behind while kavsh runs on. Where pidfds are missing the thread polls instead.
#include "platform/loader/loader.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <new>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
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

// A name without '/', looked up on PATH as execvp does: an empty entry is the current folder;
// entries where the name is no executable file are skipped. Answers 0 and the path found, or 11
// when only unrunnable files of that name were seen, else 2.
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
        std::string candidate = len == 0 ? "./" : std::string(entry, len) + "/";
        candidate += name;
        UINT why = check_runnable(candidate);
        if (why == 0) {
            found = std::move(candidate);
            return 0;
        }
        if (why == LOADER_BAD_FORMAT)
            seen_unrunnable = true;
        if (end == nullptr)
            break;
        entry = end + 1;
    }
    return seen_unrunnable ? LOADER_BAD_FORMAT : LOADER_FILE_NOT_FOUND;
}

// ---- Started programs ------------------------------------------------------------------------

struct Child {
    pid_t pid;
    int pidfd; // -1 when this system has no pidfds: polled instead
};

class Reaper {
public:
    void add(pid_t pid)
    {
        int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); // always close-on-exec
        std::lock_guard<std::mutex> lock(mutex_);
        children_.push_back({pid, pidfd < 0 ? -1 : pidfd});
        start_locked();
        wake();
    }

    // Reaps every child that has ended; answers whether none is left.
    bool reap()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        reap_locked();
        return children_.empty();
    }

    int wait_all(int timeout_ms)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::milliseconds(timeout_ms < 0 ? 0 : timeout_ms);
        for (;;) {
            reap_locked();
            if (children_.empty())
                return 1;
            if (std::chrono::steady_clock::now() >= deadline)
                return 0;
            // The thread signals each reap; the short step also covers children without pidfd.
            ended_.wait_until(lock, std::min(deadline, std::chrono::steady_clock::now() +
                                                           std::chrono::milliseconds(20)));
        }
    }

private:
    void start_locked()
    {
        if (started_)
            return;
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
            return; // no thread: children are then reaped at each start and wait
        wake_read_ = fds[0];
        wake_write_ = fds[1];
        try {
            std::thread(&Reaper::run, this).detach();
            started_ = true;
        } catch (...) {
            ::close(wake_read_);
            ::close(wake_write_);
            wake_read_ = wake_write_ = -1;
        }
    }

    void wake()
    {
        if (wake_write_ >= 0) {
            char byte = 1;
            [[maybe_unused]] ssize_t n = ::write(wake_write_, &byte, 1);
        }
    }

    void reap_locked()
    {
        bool any = false;
        for (std::size_t i = 0; i < children_.size();) {
            int status;
            pid_t r = ::waitpid(children_[i].pid, &status, WNOHANG);
            if (r == children_[i].pid || (r < 0 && errno == ECHILD)) {
                if (children_[i].pidfd >= 0)
                    ::close(children_[i].pidfd);
                children_[i] = children_.back();
                children_.pop_back();
                any = true;
            } else {
                ++i;
            }
        }
        if (any)
            ended_.notify_all();
    }

    void run()
    {
        std::vector<pollfd> fds;
        for (;;) {
            bool polled = false;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                reap_locked();
                fds.assign(1, pollfd{wake_read_, POLLIN, 0});
                for (const Child &c : children_) {
                    if (c.pidfd >= 0)
                        fds.push_back(pollfd{c.pidfd, POLLIN, 0});
                    else
                        polled = true;
                }
            }
            int n = ::poll(fds.data(), fds.size(), polled ? 50 : -1);
            if (n > 0 && (fds[0].revents & POLLIN)) {
                char buf[64];
                while (::read(wake_read_, buf, sizeof buf) > 0) {
                }
            }
        }
    }

    std::mutex mutex_;
    std::condition_variable ended_;
    std::vector<Child> children_;
    bool started_ = false;
    int wake_read_ = -1;
    int wake_write_ = -1;
};

// Never destroyed: the detached reaper thread uses it until the process ends.
Reaper &reaper()
{
    static Reaper *instance = [] {
        Reaper *r = new Reaper;
        std::atexit([] { reaper().reap(); });
        return r;
    }();
    return *instance;
}

// ---- Spawning --------------------------------------------------------------------------------

class SpawnSetup {
public:
    SpawnSetup()
    {
        ok_ = ::posix_spawn_file_actions_init(&actions_) == 0;
        if (!ok_)
            return;
        if (::posix_spawnattr_init(&attr_) != 0) {
            ::posix_spawn_file_actions_destroy(&actions_);
            ok_ = false;
            return;
        }
        // Every descriptor of ours is close-on-exec; stray ones are closed in the child too.
        ::posix_spawn_file_actions_addclosefrom_np(&actions_, 3);
        // The program starts with no signal blocked and default handling for all of them,
        // whatever the front end has set up for itself.
        sigset_t none, all;
        sigemptyset(&none);
        sigfillset(&all);
        ::posix_spawnattr_setsigmask(&attr_, &none);
        ::posix_spawnattr_setsigdefault(&attr_, &all);
        ::posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
    ~SpawnSetup()
    {
        if (ok_) {
            ::posix_spawnattr_destroy(&attr_);
            ::posix_spawn_file_actions_destroy(&actions_);
        }
    }
    SpawnSetup(const SpawnSetup &) = delete;
    SpawnSetup &operator=(const SpawnSetup &) = delete;

    bool ok() const { return ok_; }
    const posix_spawn_file_actions_t *actions() const { return &actions_; }
    const posix_spawnattr_t *attr() const { return &attr_; }

private:
    posix_spawn_file_actions_t actions_;
    posix_spawnattr_t attr_;
    bool ok_;
};

UINT start_program(const char *cmdLine)
{
    std::vector<std::string> words;
    if (split_command_line(cmdLine, words) == 0 || words[0].empty())
        return LOADER_FILE_NOT_FOUND;

    std::string program;
    if (words[0].find('/') != std::string::npos) {
        if (UINT why = check_path(words[0]))
            return why;
        program = words[0];
    } else if (UINT why = search_path(words[0], program)) {
        return why;
    }

    std::vector<char *> argv;
    argv.reserve(words.size() + 1);
    for (std::string &w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);

    SpawnSetup setup;
    if (!setup.ok())
        return LOADER_OUT_OF_MEMORY;
    pid_t pid;
    // glibc's posix_spawn reports a failing exec (its errno) as its own result.
    int err = ::posix_spawn(&pid, program.c_str(), setup.actions(), setup.attr(), argv.data(),
                            environ);
    // The program itself was found before the start, so a missing file now is its interpreter
    // (a script's "#!" line): the file is there but cannot run.
    if (err == ENOENT)
        return LOADER_BAD_FORMAT;
    if (err != 0)
        return code_for_errno(err);
    reaper().add(pid);
    return LOADER_STARTED;
}

void (*observer_)(const char *, const char *, UINT) = nullptr;

}

UINT WinExec(const char *cmdLine, UINT)
{
    UINT code;
    try {
        reaper().reap();
        code = start_program(cmdLine);
    } catch (const std::bad_alloc &) {
        code = LOADER_OUT_OF_MEMORY;
    } catch (const std::length_error &) {
        code = LOADER_OUT_OF_MEMORY;
    }
    if (observer_) {
        char cwd[PATH_MAX];
        if (::getcwd(cwd, sizeof cwd) == nullptr)
            cwd[0] = '\0';
        observer_(cmdLine ? cmdLine : "", cwd, code);
    }
    return code;
}

void loader_set_observer(void (*observer)(const char *cmdLine, const char *cwd, UINT code))
{
    observer_ = observer;
}

int loader_wait_started(int timeout_ms)
{
    return reaper().wait_all(timeout_ms);
}
