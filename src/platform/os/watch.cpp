// The document watcher: inotify on the document's folder, or polling, on a thread of its own.
//
// Events on the document's name move it through these states (all under one mutex):
//
//     IN_CREATE, IN_MODIFY          -> dirty: a writer is at work; nothing counts yet
//     IN_CLOSE_WRITE, IN_MOVED_TO   -> pending (not dirty): a save, once the name is still
//     IN_DELETE, IN_MOVED_FROM      -> gone: perhaps a save by rename under way
//     still for SETTLE_MS (or pending for MAX_WAIT_MS while saves keep coming):
//         pending and the file there  -> WM_DOCSAVED
//         the file not there          -> waiting, until it comes back (a save then)
#include "platform/os/watch.h"

#include "platform/os/notices.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// File systems whose folders send no inotify events for changes made elsewhere.
struct NoEventsFs {
    unsigned long magic;
    const char *name;
};
const NoEventsFs no_event_filesystems[] = {
    {0x6969, "nfs"},           {0x65735546, "fuse"},   {0x517B, "smb"},
    {0xFF534D42, "cifs"},      {0xFE534D42, "smb2"},   {0x73757245, "coda"},
    {0x5346414F, "afs"},       {0x01021997, "9p"},     {0x00C36400, "ceph"},
    {0x47504653, "gpfs"},      {0x0BD00BD0, "lustre"},
};

// What polling compares: whether the file is there, its identity, size and time stamp.
struct Signature {
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    long long mtimeNs = 0;
    bool operator==(const Signature &) const = default;
};

Signature signature_of(const std::string &path)
{
    Signature s;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return s;
    s.exists = true;
    s.dev = st.st_dev;
    s.ino = st.st_ino;
    s.size = st.st_size;
    s.mtimeNs = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    return s;
}

// FNV-1a over the file's bytes (0 when it cannot be read).
std::uint64_t content_hash(const std::string &path)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return 0;
    std::uint64_t h = 1469598103934665603ULL;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        for (ssize_t i = 0; i < n; i++)
            h = (h ^ static_cast<unsigned char>(buf[i])) * 1099511628211ULL;
    }
    ::close(fd);
    return h;
}

bool env_on(const char *name)
{
    const char *v = std::getenv(name);
    return v && v[0] && std::strcmp(v, "0") != 0;
}

std::string absolute(const char *doc)
{
    std::string path = doc;
    if (path[0] != '/') {
        char cwd[PATH_MAX];
        path = std::string(::getcwd(cwd, sizeof cwd) ? cwd : "") + "/" + path;
    }
    return path;
}

long ms_between(Clock::time_point from, Clock::time_point to)
{
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count());
}

class Watcher {
public:
    ~Watcher() = delete; // lives as long as the process: its thread may run until exit

    bool start(HWND hwnd, const char *doc)
    {
        stop();
        if (!doc || !doc[0])
            return false;
        std::unique_lock<std::mutex> lock(mutex_);
        hwnd_ = hwnd;
        status_ = WatchStatus{};
        status_.doc = absolute(doc);
        const std::size_t slash = status_.doc.rfind('/');
        folder_ = slash == 0 ? std::string("/") : status_.doc.substr(0, slash);
        name_ = status_.doc.substr(slash + 1);
        pending_ = dirty_ = gone_ = noted_ = false;
        set_up_locked();
        status_.waiting = !signature_of(status_.doc).exists;
        ++version_;
        if (wake_ < 0)
            wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        quit_ = false;
        try {
            thread_ = std::thread([this] { loop(); });
        } catch (...) {
            close_inotify_locked();
            status_.mode = WatchStatus::Off;
            return false;
        }
        return true;
    }

    void stop()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!thread_.joinable())
            return;
        quit_ = true;
        wake_locked();
        lock.unlock();
        thread_.join();
        lock.lock();
        close_inotify_locked();
        status_ = WatchStatus{};
        pending_ = dirty_ = gone_ = noted_ = false;
        ++version_;
    }

    WatchStatus status()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return status_;
    }

    unsigned long version()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return version_;
    }

    bool idle()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (status_.mode == WatchStatus::Off)
            return true;
        if (pending_ || gone_ || candidate_ || noted_)
            return false;
        if (fd_ >= 0) {
            pollfd p = {fd_, POLLIN, 0};
            if (::poll(&p, 1, 0) > 0)
                return false; // events the thread has not read yet
        }
        return true;
    }

    void note_write()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (status_.mode != WatchStatus::Polling)
            return; // with events, the kernel has queued them already: idle() sees them
        noted_ = true;
        notedAt_ = Clock::now();
        wake_locked();
    }

private:
    // Sets up inotify on the folder, or polling and why.
    void set_up_locked()
    {
        struct statfs fs;
        if (env_on("KAVSH_WATCH_POLL")) {
            start_polling_locked(WatchStatus::Asked);
            return;
        }
        if (::statfs(folder_.c_str(), &fs) == 0) {
            for (const NoEventsFs &f : no_event_filesystems)
                if (static_cast<unsigned long>(fs.f_type) == f.magic) {
                    status_.fsType = f.name;
                    start_polling_locked(WatchStatus::NoEvents);
                    return;
                }
        }
        fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd_ < 0) {
            start_polling_locked(errno == EMFILE ? WatchStatus::Limit : WatchStatus::Failed);
            return;
        }
        const uint32_t mask = IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO |
                              IN_MOVED_FROM | IN_DELETE | IN_DELETE_SELF | IN_MOVE_SELF |
                              IN_ONLYDIR;
        int wd = env_on("KAVSH_WATCH_LIMIT") ? (errno = ENOSPC, -1)
                                              : ::inotify_add_watch(fd_, folder_.c_str(), mask);
        if (wd < 0) {
            const int err = errno;
            close_inotify_locked();
            start_polling_locked(err == ENOSPC ? WatchStatus::Limit : WatchStatus::Failed);
            return;
        }
        status_.mode = WatchStatus::Events;
    }

    void start_polling_locked(WatchStatus::Reason why)
    {
        status_.mode = WatchStatus::Polling;
        status_.reason = why;
        seen_ = signature_of(status_.doc);
        hash_ = seen_.exists ? content_hash(status_.doc) : 0;
        candidate_ = false;
        nextPoll_ = Clock::now() + std::chrono::milliseconds(POLL_MS_WATCH);
        ++version_;
    }

    void close_inotify_locked()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

    void wake_locked()
    {
        if (wake_ >= 0) {
            const eventfd_t one = 1;
            [[maybe_unused]] ssize_t w = ::write(wake_, &one, sizeof one);
        }
    }

    // How long the thread may sleep before something falls due (-1: until an event).
    int timeout_locked(Clock::time_point now) const
    {
        long t = -1;
        auto until = [&](Clock::time_point due) {
            long ms = std::max(0L, ms_between(now, due) + 1);
            t = t < 0 ? ms : std::min(t, ms);
        };
        if (pending_ && !dirty_) {
            until(lastEvent_ + std::chrono::milliseconds(SETTLE_MS));
            until(firstPending_ + std::chrono::milliseconds(MAX_WAIT_MS));
        }
        if (gone_)
            until(lastEvent_ + std::chrono::milliseconds(SETTLE_MS));
        if (status_.mode == WatchStatus::Polling) {
            until(nextPoll_);
            if (candidate_)
                until(candidateAt_ + std::chrono::milliseconds(SETTLE_MS));
        }
        return static_cast<int>(t);
    }

    void loop()
    {
        for (;;) {
            pollfd fds[2] = {{wake_, POLLIN, 0}, {-1, POLLIN, 0}};
            int timeout;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (quit_)
                    return;
                fds[1].fd = fd_;
                timeout = timeout_locked(Clock::now());
            }
            ::poll(fds, fd_ >= 0 ? 2 : 1, timeout);
            std::lock_guard<std::mutex> lock(mutex_);
            if (quit_)
                return;
            if (fds[0].revents & POLLIN) {
                eventfd_t n;
                [[maybe_unused]] ssize_t r = ::read(wake_, &n, sizeof n);
            }
            if (fd_ >= 0)
                read_events_locked();
            const Clock::time_point now = Clock::now();
            if (status_.mode == WatchStatus::Polling)
                poll_locked(now);
            settle_locked(now);
        }
    }

    // Reads every queued event and moves the document's state along.
    void read_events_locked()
    {
        alignas(inotify_event) char buf[16384];
        for (;;) {
            ssize_t n = ::read(fd_, buf, sizeof buf);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return;
            const Clock::time_point now = Clock::now();
            for (char *p = buf; p < buf + n;) {
                const inotify_event *ev = reinterpret_cast<const inotify_event *>(p);
                p += sizeof(inotify_event) + ev->len;
                if (ev->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_Q_OVERFLOW)) {
                    // The folder went (or events were lost): the document is polled from now on,
                    // and a lost event may have been a save.
                    close_inotify_locked();
                    start_polling_locked(WatchStatus::Failed);
                    seen_ = Signature{};
                    return;
                }
                if (ev->len == 0 || name_ != ev->name)
                    continue; // another name: a backup, a lock, a temporary
                lastEvent_ = now;
                if (ev->mask & (IN_CREATE | IN_MODIFY)) {
                    dirty_ = true;
                } else if (ev->mask & (IN_CLOSE_WRITE | IN_MOVED_TO)) {
                    dirty_ = false;
                    gone_ = false;
                    if (!pending_)
                        firstPending_ = now;
                    pending_ = true;
                } else if (ev->mask & (IN_DELETE | IN_MOVED_FROM)) {
                    gone_ = true;
                    dirty_ = false;
                }
            }
        }
    }

    // Counts a settled save, or finds the document gone.
    void settle_locked(Clock::time_point now)
    {
        const bool still = ms_between(lastEvent_, now) >= SETTLE_MS;
        if (pending_ && !dirty_ && (still || ms_between(firstPending_, now) >= MAX_WAIT_MS)) {
            pending_ = false;
            if (signature_of(status_.doc).exists)
                saved_locked();
            else
                set_waiting_locked(true);
        }
        if (gone_ && !pending_ && still) {
            gone_ = false;
            if (!signature_of(status_.doc).exists)
                set_waiting_locked(true);
        }
    }

    // One round of polling: a change starts the settle time; a change still standing after it
    // is a save (or the document gone).
    void poll_locked(Clock::time_point now)
    {
        if (candidate_ && ms_between(candidateAt_, now) >= SETTLE_MS) {
            const Signature again = signature_of(status_.doc);
            if (again == candidateSig_) {
                candidate_ = false;
                seen_ = again;
                if (!again.exists) {
                    hash_ = 0;
                    set_waiting_locked(true);
                } else {
                    hash_ = content_hash(status_.doc);
                    saved_locked();
                }
            } else {
                candidateSig_ = again; // still being written: wait again
                candidateAt_ = now;
            }
        }
        if (now < nextPoll_)
            return;
        const Clock::time_point round = now;
        nextPoll_ = now + std::chrono::milliseconds(POLL_MS_WATCH);
        if (!candidate_) {
            const Signature sig = signature_of(status_.doc);
            // The hash finds a change the time stamp misses (a coarse clock, the same size).
            const bool changed = !(sig == seen_) ||
                                 (sig.exists && content_hash(status_.doc) != hash_);
            if (changed) {
                candidate_ = true;
                candidateSig_ = sig;
                candidateAt_ = now;
            }
        }
        if (noted_ && round > notedAt_ && !candidate_)
            noted_ = false;
    }

    void saved_locked()
    {
        set_waiting_locked(false);
        notice_post(hwnd_, WM_DOCSAVED, 0, 0);
    }

    void set_waiting_locked(bool waiting)
    {
        if (status_.waiting != waiting) {
            status_.waiting = waiting;
            ++version_; // the status line looks a few times a second
        }
        if (noted_ && status_.mode == WatchStatus::Polling && !candidate_)
            noted_ = false;
    }

    std::mutex mutex_;
    std::thread thread_;
    bool quit_ = false;
    int wake_ = -1;
    int fd_ = -1;               // inotify, -1 while polling
    HWND hwnd_ = nullptr;
    WatchStatus status_;
    unsigned long version_ = 0;
    std::string folder_, name_;
    // Events.
    bool pending_ = false, dirty_ = false, gone_ = false;
    Clock::time_point firstPending_, lastEvent_;
    // Polling.
    Signature seen_, candidateSig_;
    std::uint64_t hash_ = 0;
    bool candidate_ = false;
    Clock::time_point candidateAt_, nextPoll_;
    bool noted_ = false;        // watch_note_write: idle only once a poll round has looked
    Clock::time_point notedAt_;
};

Watcher &watcher()
{
    static Watcher *w = new Watcher;
    return *w;
}

} // namespace

BOOL WatchDocument(HWND hwnd, const char *doc)
{
    if (!doc || !doc[0]) {
        watcher().stop();
        return FALSE;
    }
    return watcher().start(hwnd, doc) ? TRUE : FALSE;
}

WatchStatus watch_status() { return watcher().status(); }
unsigned long watch_version() { return watcher().version(); }
bool watch_idle() { return watcher().idle(); }
void watch_note_write() { watcher().note_write(); }
