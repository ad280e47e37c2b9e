// The run record in memory and the reaper thread that keeps it.
//
// One thread watches every started program: it polls the output pipes, two a program (and a wake
// pipe), reads
// whatever arrived, reaps each child as it ends and writes the ended run to the record on disk.
// A child is found ended when its output closes, else by waitpid every POLL_MS while any runs
// (a daemon may hold the pipe; an uncaptured child has none). The dialog's thread only
// registers runs and reads snapshots, under the one mutex.
#include "platform/loader/runs.h"

#include "platform/kavsh.h"
#include "platform/loader/run_store.h"
#include "platform/os/notices.h"
#include "platform/os/fd_write.h"
#include "platform/loader/spawn.h"
#include "resource.h"
#include "string_table.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace {

enum { POLL_MS = 100, DESCRIPTOR_RESERVE = 128, CAPTURE_MAX = 256, KILL_AFTER_MS = 2000 };
constexpr std::size_t TEE_MAX = 64 * 1024; // bytes copied to the terminal a round at most

struct Run {
    RunInfo info;
    RunOutput output;
    int fd = -1;                   // the standard output pipe's read end, -1 when closed or not captured
    int errFd = -1;                // the standard error pipe's read end, likewise
    bool live = false;             // the child has not been reaped yet
    bool tee = false;              // kavsh's standard error is a terminal: copy the output there
    HWND notify = nullptr;         // told with WM_RUNENDED when it ends
    std::chrono::steady_clock::time_point clock; // for seconds
};

// The descriptor runs_end_fd offers, made at first use (-1 when it cannot be had).
int end_fd()
{
    static const int fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    return fd;
}

// Makes end_fd readable: a run has ended.
void signal_end()
{
    if (end_fd() >= 0) {
        [[maybe_unused]] const int put = ::eventfd_write(end_fd(), 1);
    }
}

class Reaper {
public:
    void add(RunInfo info, int fd, int errFd)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        Run run;
        run.info = std::move(info);
        run.info.id = ++lastId_;
        run.info.state = RunState::Running;
        run.info.captured = fd >= 0 || errFd >= 0;
        run.fd = fd;
        run.errFd = errFd;
        run.live = true;
        run.tee = run.info.captured && ::isatty(2);
        run.clock = std::chrono::steady_clock::now();
        runs_.push_back(std::move(run));
        if (runs_.back().info.captured)
            ++captured_;
        registered(lock);
    }

    unsigned long recall(RunInfo info)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        Run run;
        run.info = std::move(info);
        run.info.id = ++lastId_;
        run.info.chain = 0;
        run.info.chainStep = 0;
        const unsigned long id = run.info.id;
        runs_.push_back(std::move(run));
        registered(lock);
        return id;
    }

    void add_failed(RunInfo info)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        Run run;
        run.info = std::move(info);
        run.info.id = ++lastId_;
        run.info.state = RunState::NotStarted;
        run.info.ended = run.info.started;
        runs_.push_back(std::move(run));
        pending_.push_back(runs_.back().info);
        registered(lock);
    }

    unsigned long last_id()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return lastId_;
    }

    bool notify_end(unsigned long id, HWND hwnd)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (Run &r : runs_) {
            if (r.info.id != id)
                continue;
            if (r.live)
                r.notify = hwnd;
            else
                notice_post(hwnd, WM_RUNENDED, static_cast<WPARAM>(id), end_how(r.info));
            return true;
        }
        return false;
    }

    bool stop(unsigned long id)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        for (Run &r : runs_) {
            if (r.info.id != id || !r.live || r.info.pid <= 0)
                continue;
            // Every program starts in a session (and so a process group) of its own.
            ::kill(-r.info.pid, SIGTERM);
            kills_.push_back(Kill{r.info.pid, std::chrono::steady_clock::now() +
                                                  std::chrono::milliseconds(KILL_AFTER_MS)});
            wake();
            lock.unlock();
            if (!threadRunning_)
                pump(0);
            return true;
        }
        return false;
    }

    unsigned long chain_begin(const std::string &title)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ChainInfo c;
        c.id = ++lastChain_;
        c.title = title;
        c.lastRun = lastId_;
        chains_.push_back(std::move(c));
        if (chains_.size() > RUNS_KEPT)
            chains_.pop_front();
        changed_locked();
        return lastChain_;
    }

    void chain_note(unsigned long id, const std::string &note, bool failed, bool ended)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (ChainInfo &c : chains_)
            if (c.id == id) {
                c.note = note;
                c.failed = failed;
                c.ended = ended;
                c.lastRun = lastId_;
            }
        changed_locked();
    }

    std::vector<ChainInfo> chains()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return std::vector<ChainInfo>(chains_.begin(), chains_.end());
    }

    bool may_capture()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return captured_ < runs_capture_limit();
    }

    std::vector<RunInfo> snapshot(bool withOutput)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<RunInfo> out;
        out.reserve(runs_.size());
        auto now = std::chrono::steady_clock::now();
        for (Run &r : runs_) {
            if (withOutput) {
                out.push_back(r.info);
            } else {
                // Copied without its output, which stays where it is.
                std::string output;
                std::vector<OutputSpan> spans;
                output.swap(r.info.output);
                spans.swap(r.info.outputSpans);
                out.push_back(r.info);
                output.swap(r.info.output);
                spans.swap(r.info.outputSpans);
            }
            if (r.info.state == RunState::Running) {
                out.back().seconds = std::chrono::duration<double>(now - r.clock).count();
                if (withOutput)
                    r.output.kept(out.back().output, out.back().outputSpans);
            }
        }
        return out;
    }

    unsigned long version()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return version_;
    }

    int wait_all(int timeout_ms)
    {
        auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::milliseconds(timeout_ms < 0 ? 0 : timeout_ms);
        for (;;) {
            if (!threadRunning_)
                pump(0);
            std::unique_lock<std::mutex> lock(mutex_);
            // Ended also means written: a caller may read the record right after.
            if (live_count_locked() == 0 && pending_.empty() && !writing_)
                return 1;
            if (std::chrono::steady_clock::now() >= deadline)
                return 0;
            ended_.wait_until(lock, std::min(deadline, std::chrono::steady_clock::now() +
                                                           std::chrono::milliseconds(20)));
        }
    }

    bool destination_busy(const std::string &dest)
    {
        struct stat want;
        bool wantExists = ::stat(dest.c_str(), &want) == 0;
        std::lock_guard<std::mutex> lock(mutex_);
        for (Run &r : runs_) {
            if (!r.live || r.info.destination.empty())
                continue;
            if (r.info.destination == dest)
                return true;
            struct stat st;
            if (wantExists && ::stat(r.info.destination.c_str(), &st) == 0 &&
                st.st_dev == want.st_dev && st.st_ino == want.st_ino)
                return true;
        }
        return false;
    }

    void shutdown()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // A forked copy of the process (a test's death test) ends without a word: the runs are
        // its parent's, not its children.
        if (shutDown_ || (threadOwner_ != 0 && threadOwner_ != ::getpid()))
            return;
        shutDown_ = true;
        // A stop asked for is carried out before kavsh goes.
        for (const Kill &k : kills_)
            ::kill(-k.group, SIGKILL);
        kills_.clear();
        wake();
        lock.unlock();
        if (thread_.joinable())
            thread_.join();
        threadRunning_ = false;
        pump(0);
        lock.lock();
        std::vector<RunInfo> left;
        for (Run &r : runs_) {
            if (!r.live && r.fd < 0 && r.errFd < 0)
                continue;
            if (r.live) {
                r.info.state = RunState::LeftRunning;
                r.info.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() -
                                                               r.clock).count();
                r.output.kept(r.info.output, r.info.outputSpans);
                left.push_back(r.info);
            }
            for (int *fd : {&r.fd, &r.errFd}) {
                if (*fd >= 0) {
                    hand_to_sink(*fd);
                    ::close(*fd);
                    *fd = -1;
                }
            }
        }
        lock.unlock();
        std::string folder = run_store_folder();
        for (RunInfo &info : left)
            run_store(folder, info);
        if (wakeRead_ >= 0) {
            ::close(wakeRead_);
            ::close(wakeWrite_);
            wakeRead_ = wakeWrite_ = -1;
        }
    }

private:
    // After a run was added: tells the front ends and the reaper (which it starts the first
    // time), or does the reaper's work at once where it has no thread.
    void registered(std::unique_lock<std::mutex> &lock)
    {
        changed_locked();
        start_locked();
        wake();
        lock.unlock();
        if (!threadRunning_)
            pump(0);
    }

    void changed_locked()
    {
        ++version_;
        ended_.notify_all();
    }

    std::size_t live_count_locked() const
    {
        std::size_t n = 0;
        for (const Run &r : runs_)
            n += r.live;
        return n;
    }

    void start_locked()
    {
        if (threadRunning_ || shutDown_ || threadFailed_)
            return;
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
            threadFailed_ = true; // the dialog's thread then does the reaper's work at each call
            return;
        }
        wakeRead_ = fds[0];
        wakeWrite_ = fds[1];
        try {
            threadOwner_ = ::getpid();
            threadRunning_ = true;
            thread_ = std::thread([this] {
                // The thread takes no signal meant for the process (the front ends' handlers).
                sigset_t all;
                sigfillset(&all);
                ::pthread_sigmask(SIG_BLOCK, &all, nullptr);
                while (pump(-1)) {
                }
            });
            static bool registered = false;
            if (!registered) {
                registered = true;
                std::atexit(runs_shutdown);
            }
        } catch (...) {
            threadRunning_ = false;
            threadFailed_ = true;
            ::close(wakeRead_);
            ::close(wakeWrite_);
            wakeRead_ = wakeWrite_ = -1;
        }
    }

    void wake()
    {
        if (wakeWrite_ >= 0) {
            char byte = 1;
            [[maybe_unused]] ssize_t n = ::write(wakeWrite_, &byte, 1);
        }
    }

    // Reads what run's pipes have now into run, standard output first, and what is to be copied
    // to the terminal into tee (up to TEE_MAX bytes a round); closes each at its end.
    void drain(Run &run, std::string &tee)
    {
        const bool open = run.fd >= 0 || run.errFd >= 0;
        if (run.fd >= 0)
            drain(run, run.fd, OutputStream::Out, tee);
        if (run.errFd >= 0)
            drain(run, run.errFd, OutputStream::Err, tee);
        if (open && run.fd < 0 && run.errFd < 0)
            --captured_;
    }

    // Reads what fd (one of run's pipes, of stream) has now; closes it at its end.
    static void drain(Run &run, int &fd, OutputStream stream, std::string &tee)
    {
        char buf[65536];
        for (;;) {
            ssize_t n = ::read(fd, buf, sizeof buf);
            if (n > 0) {
                if (run.live)
                    run.output.add(stream, buf, static_cast<std::size_t>(n));
                if (run.tee && tee.size() < TEE_MAX)
                    tee.append(buf, std::min(static_cast<std::size_t>(n), TEE_MAX - tee.size()));
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno == EAGAIN)
                return;
            ::close(fd); // the end of the output, or an error that will not go away
            fd = -1;
            return;
        }
    }

    // Copies bytes to the terminal that is kavsh's standard error, called with no lock held. The
    // terminal is opened anew without blocking: a terminal that takes no more, its reader
    // stopped or held by Ctrl-S, drops the copy instead of holding the reaper, and with it the
    // program and the dialog. A terminal kavsh may not open again (another user's, after su) is
    // reached through /dev/tty where it is kavsh's controlling terminal, else not at all: a
    // blocking write to standard error could wait for as long as that user likes.
    static void copy_to_terminal(const std::string &bytes)
    {
        const int flags = O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
        int terminal = ::open("/proc/self/fd/2", flags);
        if (terminal < 0) {
            int tty = ::open("/dev/tty", flags);
            struct stat mine, err;
            if (tty >= 0 && ::fstat(tty, &mine) == 0 && ::fstat(2, &err) == 0 &&
                S_ISCHR(mine.st_mode) && S_ISCHR(err.st_mode) && mine.st_rdev == err.st_rdev)
                terminal = tty;
            else if (tty >= 0)
                ::close(tty);
        }
        if (terminal < 0)
            return;
        write_all(terminal, bytes);
        ::close(terminal);
    }

    // One round: poll (timeout_ms, -1 for as long as needed), read, reap, write the record.
    // Answers false once the reaper is to stop.
    bool pump(int timeout_ms)
    {
        std::vector<pollfd> fds;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (threadRunning_ && shutDown_ && std::this_thread::get_id() == thread_.get_id())
                return false;
            if (wakeRead_ >= 0 && std::this_thread::get_id() == thread_.get_id())
                fds.push_back(pollfd{wakeRead_, POLLIN, 0});
            bool anyLive = false;
            for (const Run &r : runs_) {
                for (int fd : {r.fd, r.errFd})
                    if (fd >= 0)
                        fds.push_back(pollfd{fd, POLLIN, 0});
                anyLive = anyLive || r.live;
            }
            if (anyLive && (timeout_ms < 0 || timeout_ms > POLL_MS))
                timeout_ms = POLL_MS;
            if (!pending_.empty())
                timeout_ms = 0;
            if (!kills_.empty()) {
                // Woken for the next SIGKILL that falls due (and every POLL_MS for a group gone).
                auto now = std::chrono::steady_clock::now();
                long soonest = POLL_MS;
                for (const Kill &k : kills_)
                    soonest = std::min<long>(
                        soonest,
                        std::chrono::duration_cast<std::chrono::milliseconds>(k.due - now).count() + 1);
                soonest = std::max(soonest, 0L);
                if (timeout_ms < 0 || timeout_ms > soonest)
                    timeout_ms = static_cast<int>(soonest);
            }
        }
        if (!fds.empty() || timeout_ms > 0) {
            int n = ::poll(fds.data(), fds.size(), timeout_ms);
            if (n > 0 && !fds.empty() && fds[0].fd == wakeRead_ && (fds[0].revents & POLLIN)) {
                char buf[64];
                while (::read(wakeRead_, buf, sizeof buf) > 0) {
                }
            }
        }

        std::deque<RunInfo> toWrite;
        std::string tee; // for the terminal, written once the lock is let go
        {
            std::lock_guard<std::mutex> lock(mutex_);
            bool any = false;
            for (Run &r : runs_) {
                drain(r, tee);
                if (!r.live)
                    continue;
                int status;
                pid_t got = ::waitpid(r.info.pid, &status, WNOHANG);
                if (got == 0 || (got < 0 && errno == EINTR))
                    continue;
                // Ended (or, ECHILD, reaped by someone else: then how is unknown). Whatever it
                // wrote between the read above and its end is read while it still counts as live,
                // so it is kept; what a program it left behind writes later is not.
                drain(r, tee);
                r.live = false;
                r.info.ended = std::chrono::system_clock::now();
                r.info.seconds =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - r.clock).count();
                if (got == r.info.pid && WIFSIGNALED(status)) {
                    r.info.state = RunState::Signalled;
                    r.info.signal = WTERMSIG(status);
                } else {
                    r.info.state = RunState::Exited;
                    r.info.exitCode = got == r.info.pid && WIFEXITED(status) ? WEXITSTATUS(status) : 0;
                }
                r.output.kept(r.info.output, r.info.outputSpans);
                r.output = RunOutput{};
                pending_.push_back(r.info);
                if (r.notify) {
                    // Before anyone can see the run ended, so a waiter finds the message queued.
                    notice_post(r.notify, WM_RUNENDED, static_cast<WPARAM>(r.info.id),
                                end_how(r.info));
                    r.notify = nullptr;
                }
                any = true;
            }
            kill_due_locked();
            trim_locked();
            toWrite.swap(pending_);
            writing_ = !toWrite.empty();
            if (any) {
                changed_locked();
                signal_end();
            }
        }
        if (!tee.empty())
            copy_to_terminal(tee);
        if (!toWrite.empty()) {
            std::string folder = run_store_folder();
            for (RunInfo &info : toWrite) {
                if (run_store(folder, info)) {
                    std::lock_guard<std::mutex> lock(mutex_);
                    for (Run &r : runs_)
                        if (r.info.id == info.id)
                            r.info.outputFile = info.outputFile;
                }
            }
            std::lock_guard<std::mutex> lock(mutex_);
            writing_ = false;
            changed_locked();
        }
        return true;
    }

    // How a run ended, as WM_RUNENDED's lParam.
    static LPARAM end_how(const RunInfo &info)
    {
        switch (info.state) {
        case RunState::Signalled: return MAKELONG(info.signal, RUN_END_SIGNALLED);
        case RunState::NotStarted: return MAKELONG(info.code, RUN_END_NOT_STARTED);
        default: return MAKELONG(info.exitCode, RUN_END_EXITED);
        }
    }

    // SIGKILL to every stopped run's process group whose time is up; a group that is gone
    // (ESRCH) is forgotten as well.
    void kill_due_locked()
    {
        auto now = std::chrono::steady_clock::now();
        std::erase_if(kills_, [now](const Kill &k) {
            if (::kill(-k.group, 0) != 0 && errno == ESRCH)
                return true;
            if (now < k.due)
                return false;
            ::kill(-k.group, SIGKILL);
            return true;
        });
    }

    // Forgets the oldest ended runs beyond RUNS_KEPT (running ones stay until they end).
    void trim_locked()
    {
        std::size_t excess = runs_.size() > RUNS_KEPT ? runs_.size() - RUNS_KEPT : 0;
        for (auto it = runs_.begin(); excess > 0 && it != runs_.end();) {
            if (!it->live && it->fd < 0 && it->errFd < 0) {
                it = runs_.erase(it);
                --excess;
            } else {
                ++it;
            }
        }
    }

    // Gives the read end of a pipe whose program goes on after kavsh to "cat", which reads and
    // drops what it writes from then on, so its writes never fail for want of a reader.
    static void hand_to_sink(int fd)
    {
        SpawnSetup setup(fd, SpawnSetup::TO_NULL);
        if (!setup.ok())
            return;
        // Blocking reads for cat: the pipe was non-blocking for the reaper.
        int flags = ::fcntl(fd, F_GETFL);
        if (flags >= 0)
            ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
        char cat[] = "cat";
        char *argv[] = {cat, nullptr};
        pid_t pid;
        // Not waited for: kavsh is ending, and cat's parent becomes init, which reaps it.
        if (::posix_spawn(&pid, "/bin/cat", setup.actions(), setup.attr(), argv, environ) != 0)
            ::posix_spawn(&pid, "/usr/bin/cat", setup.actions(), setup.attr(), argv, environ);
    }

    // A stopped run's process group and when it gets SIGKILL.
    struct Kill {
        pid_t group;
        std::chrono::steady_clock::time_point due;
    };

    std::mutex mutex_;
    std::condition_variable ended_;
    std::vector<Kill> kills_;
    std::deque<ChainInfo> chains_;
    unsigned long lastChain_ = 0;
    std::deque<Run> runs_;
    std::deque<RunInfo> pending_;  // ended or failed, not yet written
    bool writing_ = false;
    unsigned long lastId_ = 0;
    unsigned long version_ = 0;
    std::size_t captured_ = 0;
    std::thread thread_;
    pid_t threadOwner_ = 0;
    bool threadRunning_ = false;
    bool threadFailed_ = false;
    bool shutDown_ = false;
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
};

// Never destroyed: the reaper thread may use it until runs_shutdown at exit.
Reaper &reaper()
{
    static Reaper *instance = new Reaper;
    return *instance;
}

} // namespace

void runs_add_started(RunInfo info, int outFd, int errFd)
{
    reaper().add(std::move(info), outFd, errFd);
}
void runs_add_failed(RunInfo info) { reaper().add_failed(std::move(info)); }
unsigned long runs_last_id() { return reaper().last_id(); }
bool runs_notify_end(unsigned long run, HWND hwnd) { return reaper().notify_end(run, hwnd); }

int runs_end_fd() { return end_fd(); }

void runs_end_seen()
{
    eventfd_t count;
    if (end_fd() >= 0) {
        [[maybe_unused]] const int got = ::eventfd_read(end_fd(), &count);
    }
}
bool runs_stop(unsigned long run) { return reaper().stop(run); }
unsigned long runs_recall(RunInfo run) { return reaper().recall(std::move(run)); }
unsigned long runs_chain_begin(const std::string &title) { return reaper().chain_begin(title); }
void runs_chain_note(unsigned long chain, const std::string &note, bool failed, bool ended)
{
    reaper().chain_note(chain, note, failed, ended);
}
std::vector<ChainInfo> runs_chains() { return reaper().chains(); }
bool runs_may_capture() { return reaper().may_capture(); }
std::vector<RunInfo> runs_snapshot(bool withOutput) { return reaper().snapshot(withOutput); }
unsigned long runs_version() { return reaper().version(); }
int runs_wait_all(int timeout_ms) { return reaper().wait_all(timeout_ms); }
void runs_shutdown() { reaper().shutdown(); }

std::size_t runs_capture_limit()
{
    struct rlimit rl;
    if (::getrlimit(RLIMIT_NOFILE, &rl) != 0 || rl.rlim_cur == RLIM_INFINITY)
        return CAPTURE_MAX;
    // Two descriptors for each output read.
    return rl.rlim_cur <= DESCRIPTOR_RESERVE
               ? 0
               : std::min<std::size_t>(CAPTURE_MAX, (rl.rlim_cur - DESCRIPTOR_RESERVE) / 2);
}

std::string runs_absolute(const std::string &name)
{
    std::string path = name;
    if (path.empty() || path[0] != '/') {
        char cwd[PATH_MAX];
        path = std::string(::getcwd(cwd, sizeof cwd) ? cwd : "") + "/" + path;
    }
    std::vector<std::string> parts;
    for (std::size_t at = 0; at <= path.size();) {
        std::size_t slash = path.find('/', at);
        std::size_t end = slash == std::string::npos ? path.size() : slash;
        std::string part = path.substr(at, end - at);
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        at = end + 1;
    }
    std::string out;
    for (const std::string &p : parts)
        out += "/" + p;
    return out.empty() ? "/" : out;
}

bool runs_destination_busy(const char *dest)
{
    return dest && dest[0] && reaper().destination_busy(runs_absolute(dest));
}

std::string run_signal_name(int signal)
{
    const char *name = ::sigabbrev_np(signal);
    return name ? name : std::to_string(signal);
}

std::string run_failure_text(const RunInfo &run, bool german)
{
    const auto text = [german](unsigned id) { return std::string(string_in_language(id, german)); };
    switch (run.state) {
    case RunState::Exited:
        return text(IDS_REASON_EXIT_CODE) + std::to_string(run.exitCode);
    case RunState::Signalled:
        return text(IDS_REASON_SIGNAL) + run_signal_name(run.signal);
    case RunState::Running:
    case RunState::LeftRunning:
        return "";
    case RunState::NotStarted:
        break;
    }
    switch (run.startErrno) {
    case EAGAIN: return text(IDS_REASON_TOO_MANY_PROCESSES);
    case ENOMEM: return text(IDS_REASON_NO_MEMORY);
    case EMFILE:
    case ENFILE: return text(IDS_REASON_TOO_MANY_FILES);
    case EACCES:
    case EPERM: return text(IDS_REASON_NOT_ALLOWED);
    case E2BIG: return text(IDS_REASON_TOO_LONG);
    case ETXTBSY: return text(IDS_REASON_BEING_WRITTEN);
    default: break;
    }
    switch (run.code) {
    case 2: return text(IDS_REASON_FILE_NOT_FOUND);
    case 3: return text(IDS_REASON_PATH_NOT_FOUND);
    case 0: return text(IDS_REASON_NO_MEMORY);
    default: return text(IDS_REASON_NOT_A_PROGRAM);
    }
}
