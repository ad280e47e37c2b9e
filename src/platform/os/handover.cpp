// The hand-over socket: AF_UNIX stream, owner-only, peers checked by their credentials, read
// by a thread of its own.
#include "platform/os/handover.h"

#include "platform/os/instance.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t kMaxToken = 4096;
constexpr std::size_t kMaxCmdLine = 65536;
constexpr std::size_t kMaxHeader = 64;
constexpr int kReadTimeoutMs = 1000; // a request that dawdles is dropped
constexpr std::size_t kMaxReading = 8;  // connections read at once; more are refused
constexpr std::size_t kMaxWaiting = 4;  // requests read and not yet taken; more are refused

using Clock = std::chrono::steady_clock;

int ms_left(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Waits until fd is ready for events or the deadline passes: true when ready.
bool wait_for(int fd, short events, Clock::time_point deadline)
{
    for (;;) {
        pollfd p = {fd, events, 0};
        const int r = ::poll(&p, 1, ms_left(deadline));
        if (r > 0)
            return true;
        if (r == 0 || errno != EINTR)
            return false;
    }
}

// Reads exactly n bytes before the deadline.
bool read_exact(int fd, char *buf, std::size_t n, Clock::time_point deadline)
{
    std::size_t got = 0;
    while (got < n) {
        if (!wait_for(fd, POLLIN, deadline))
            return false;
        const ssize_t r = ::read(fd, buf + got, n - got);
        if (r > 0)
            got += static_cast<std::size_t>(r);
        else if (r == 0 || (errno != EINTR && errno != EAGAIN))
            return false;
    }
    return true;
}

bool write_all(int fd, const char *buf, std::size_t n, Clock::time_point deadline)
{
    std::size_t put = 0;
    while (put < n) {
        if (!wait_for(fd, POLLOUT, deadline))
            return false;
        const ssize_t r = ::send(fd, buf + put, n - put, MSG_NOSIGNAL);
        if (r > 0)
            put += static_cast<std::size_t>(r);
        else if (r < 0 && errno != EINTR && errno != EAGAIN)
            return false;
    }
    return true;
}

// Whether the process at the other end of fd runs as this user.
bool peer_is_me(int fd)
{
    ucred cred{};
    socklen_t len = sizeof cred;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == ::geteuid();
}

bool make_address(const std::string &path, sockaddr_un &addr)
{
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof addr.sun_path)
        return false;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// Parses the header line "KAVSH-OPEN 1 T C" (without its line break): true with the two lengths.
bool parse_header(const std::string &line, std::size_t &tokenLen, std::size_t &cmdLen)
{
    unsigned long t = 0, c = 0;
    int used = 0;
    if (std::sscanf(line.c_str(), "KAVSH-OPEN 1 %lu %lu%n", &t, &c, &used) != 2 ||
        static_cast<std::size_t>(used) != line.size())
        return false;
    // Digits only: sscanf would also take a sign or blanks.
    for (std::size_t i = 13; i < line.size(); ++i)
        if (!((line[i] >= '0' && line[i] <= '9') || line[i] == ' '))
            return false;
    if (t > kMaxToken || c > kMaxCmdLine)
        return false;
    tokenLen = t;
    cmdLen = c;
    return true;
}

// A token is printable ASCII without blanks, as launchers make them.
bool plausible_token(const std::string &token)
{
    for (char ch : token)
        if (ch <= ' ' || ch > '~')
            return false;
    return true;
}

// One connection being read: its bytes so far, and what the header announced.
struct Reading {
    int fd = -1;
    Clock::time_point deadline;
    std::string bytes;
    bool haveHeader = false;
    std::size_t tokenLen = 0, cmdLen = 0;
};

// Reads what fd has now. 1: the request is whole (in req), 0: more to come, -1: drop it.
int read_some(Reading &r, HandoverRequest &req)
{
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(r.fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN)
            return 0;
        if (n <= 0)
            return -1;
        r.bytes.append(buf, static_cast<std::size_t>(n));
        if (!r.haveHeader) {
            const std::size_t nl = r.bytes.find('\n');
            if (nl == std::string::npos)
                return r.bytes.size() > kMaxHeader ? -1 : 0;
            if (nl > kMaxHeader || !parse_header(r.bytes.substr(0, nl), r.tokenLen, r.cmdLen))
                return -1;
            r.haveHeader = true;
            r.bytes.erase(0, nl + 1);
        }
        const std::size_t want = r.tokenLen + r.cmdLen;
        if (r.bytes.size() > want)
            return -1; // more than announced
        if (r.bytes.size() == want) {
            req.token = r.bytes.substr(0, r.tokenLen);
            req.cmdLine = r.bytes.substr(r.tokenLen);
            if (!plausible_token(req.token) || req.cmdLine.find('\0') != std::string::npos)
                return -1;
            req.fd = r.fd;
            return 1;
        }
    }
}

// The listening socket and the thread that reads its requests, so that a peer that says
// nothing, or connects again and again, never holds the window's thread. Requests that are whole
// wait in a short queue until the front end takes them; a byte in the ready pipe stands for each.
struct Listener {
    int fd = -1;
    std::string path;
    dev_t dev = 0;
    ino_t ino = 0;
    int stopPipe[2] = {-1, -1};
    int readyPipe[2] = {-1, -1};
    std::thread thread;
    std::mutex lock;
    std::deque<HandoverRequest> waiting; // under lock
};

Listener *listener = nullptr;

std::size_t waiting_count(Listener &l)
{
    std::lock_guard<std::mutex> hold(l.lock);
    return l.waiting.size();
}

void serve(Listener &l)
{
    std::vector<Reading> reading;
    std::vector<pollfd> fds;
    for (;;) {
        fds.clear();
        fds.push_back({l.stopPipe[0], POLLIN, 0});
        fds.push_back({l.fd, POLLIN, 0});
        Clock::time_point next = Clock::now() + std::chrono::hours(1);
        for (const Reading &r : reading) {
            fds.push_back({r.fd, POLLIN, 0});
            next = std::min(next, r.deadline);
        }
        const int n = ::poll(fds.data(), fds.size(), reading.empty() ? -1 : ms_left(next));
        if (n < 0 && errno != EINTR)
            break;
        if (fds[0].revents)
            break;
        // Connections read so far, in turn; those done or out of time leave the list.
        const Clock::time_point now = Clock::now();
        std::size_t keep = 0;
        for (std::size_t i = 0; i < reading.size(); ++i) {
            Reading &r = reading[i];
            int state = 0;
            HandoverRequest req;
            if (n > 0 && fds[i + 2].revents)
                state = read_some(r, req);
            if (state == 0 && now >= r.deadline)
                state = -1;
            if (state == 1) {
                std::lock_guard<std::mutex> hold(l.lock);
                l.waiting.push_back(std::move(req));
                [[maybe_unused]] ssize_t put = ::write(l.readyPipe[1], "r", 1);
            } else if (state < 0) {
                ::close(r.fd);
            }
            if (state == 0)
                reading[keep++] = std::move(r);
        }
        reading.resize(keep);
        if (n > 0 && fds[1].revents) {
            // Every waiting connection is taken off the queue: the ones there is no room for
            // are closed at once, so a second start is refused instead of kept hanging.
            for (;;) {
                const int c = ::accept4(l.fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
                if (c < 0)
                    break;
                if (!peer_is_me(c) || reading.size() >= kMaxReading ||
                    waiting_count(l) >= kMaxWaiting) {
                    ::close(c);
                    continue;
                }
                Reading r;
                r.fd = c;
                r.deadline = Clock::now() + std::chrono::milliseconds(kReadTimeoutMs);
                reading.push_back(std::move(r));
            }
        }
    }
    for (Reading &r : reading)
        ::close(r.fd);
}

void close_pair(int p[2])
{
    for (int i = 0; i < 2; ++i)
        if (p[i] >= 0)
            ::close(p[i]);
    p[0] = p[1] = -1;
}

} // namespace

const std::string &handover_launch_token(void)
{
    static const std::string token = [] {
        for (const char *name : {"XDG_ACTIVATION_TOKEN", "DESKTOP_STARTUP_ID"})
            if (const char *v = std::getenv(name); v && *v)
                return std::string(v);
        return std::string();
    }();
    return token;
}

std::string handover_path(const std::string &folder)
{
    if (folder.empty())
        return std::string();
    std::string path = folder + "/kavsh.sock";
    sockaddr_un addr;
    return make_address(path, addr) ? path : std::string();
}

int handover_listen(void)
{
    if (listener)
        return 1;
    const std::string path = handover_path(instance_lock_folder());
    sockaddr_un addr;
    if (!make_address(path, addr))
        return 0;
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0) {
        // This process holds the lock, so a socket of ours there is a crashed instance's.
        // Anything else is not ours to remove.
        if (!S_ISSOCK(st.st_mode) || st.st_uid != ::geteuid() || ::unlink(path.c_str()) != 0)
            return 0;
    }
    auto *l = new Listener;
    l->fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    bool ok = l->fd >= 0 && ::pipe2(l->stopPipe, O_CLOEXEC) == 0 &&
              ::pipe2(l->readyPipe, O_CLOEXEC | O_NONBLOCK) == 0;
    if (ok && (::bind(l->fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) != 0 ||
               ::chmod(path.c_str(), 0600) != 0 || ::listen(l->fd, 8) != 0 ||
               ::stat(path.c_str(), &st) != 0))
        ok = false;
    if (ok) {
        l->path = path;
        l->dev = st.st_dev;
        l->ino = st.st_ino;
        try {
            l->thread = std::thread(serve, std::ref(*l));
        } catch (...) {
            ok = false;
        }
    }
    if (!ok) {
        if (!l->path.empty())
            ::unlink(l->path.c_str());
        if (l->fd >= 0)
            ::close(l->fd);
        close_pair(l->stopPipe);
        close_pair(l->readyPipe);
        delete l;
        return 0;
    }
    listener = l;
    return 1;
}

int handover_fd(void) { return listener ? listener->readyPipe[0] : -1; }

int handover_accept(HandoverRequest &req)
{
    req = HandoverRequest();
    char mark;
    if (!listener || ::read(listener->readyPipe[0], &mark, 1) != 1)
        return 0;
    std::lock_guard<std::mutex> hold(listener->lock);
    if (listener->waiting.empty())
        return 0;
    req = std::move(listener->waiting.front());
    listener->waiting.pop_front();
    return 1;
}

void handover_answer(HandoverRequest &req)
{
    if (req.fd < 0)
        return;
    // The peer has sent all and waits: three bytes go into the empty socket without waiting.
    [[maybe_unused]] ssize_t put = ::send(req.fd, "ok\n", 3, MSG_NOSIGNAL | MSG_DONTWAIT);
    ::close(req.fd);
    req.fd = -1;
}

void handover_stop(void)
{
    if (!listener)
        return;
    Listener *l = listener;
    listener = nullptr;
    [[maybe_unused]] ssize_t put = ::write(l->stopPipe[1], "s", 1);
    l->thread.join();
    ::close(l->fd);
    for (HandoverRequest &req : l->waiting)
        ::close(req.fd);
    close_pair(l->stopPipe);
    close_pair(l->readyPipe);
    // Only the socket this process made: a later kavsh may have replaced it.
    struct stat st;
    if (::lstat(l->path.c_str(), &st) == 0 && st.st_dev == l->dev && st.st_ino == l->ino)
        ::unlink(l->path.c_str());
    delete l;
}

namespace {

// Connects fd to addr before the deadline: a listener whose queue is full is asked again.
bool connect_by(int fd, const sockaddr_un &addr, Clock::time_point deadline)
{
    for (;;) {
        if (::connect(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) == 0)
            return true;
        if (errno == EINPROGRESS) {
            int err = 0;
            socklen_t len = sizeof err;
            return wait_for(fd, POLLOUT, deadline) &&
                   ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0;
        }
        if ((errno != EAGAIN && errno != EINTR) || ms_left(deadline) == 0)
            return false;
        ::poll(nullptr, 0, std::min(20, ms_left(deadline)));
    }
}

} // namespace

int handover_send_to(const std::string &path, const std::string &cmdLine, const std::string &token,
                     int timeoutMs)
{
    sockaddr_un addr;
    struct stat st;
    // Speak only to a socket of this user: another user's could be listening for names.
    if (!make_address(path, addr) || ::lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode) ||
        st.st_uid != ::geteuid() || cmdLine.size() > kMaxCmdLine || token.size() > kMaxToken)
        return 0;
    // One deadline for the connection and the answer: a listener that never takes it off its
    // queue holds this start no longer than one that never answers.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return 0;
    int answered = 0;
    if (connect_by(fd, addr, deadline) && peer_is_me(fd)) {
        // A token that is no token goes as none, so the request stays well-formed.
        const std::string sentToken = plausible_token(token) ? token : std::string();
        char header[kMaxHeader];
        std::snprintf(header, sizeof header, "KAVSH-OPEN 1 %zu %zu\n", sentToken.size(), cmdLine.size());
        const std::string sent = header + sentToken + cmdLine;
        char reply[3];
        answered = write_all(fd, sent.data(), sent.size(), deadline) &&
                   read_exact(fd, reply, sizeof reply, deadline) && std::memcmp(reply, "ok\n", 3) == 0;
    }
    ::close(fd);
    return answered;
}

int handover_send(const std::string &cmdLine, const std::string &token, int timeoutMs)
{
    return handover_send_to(handover_path(instance_lock_folder()), cmdLine, token, timeoutMs);
}
