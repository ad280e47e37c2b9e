// The hand-over socket: AF_UNIX stream, owner-only, peers checked by their credentials.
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

namespace {

constexpr std::size_t kMaxToken = 4096;
constexpr std::size_t kMaxCmdLine = 65536;
constexpr std::size_t kMaxHeader = 64;
constexpr int kReadTimeoutMs = 1000; // a request that dawdles is dropped: the window waits on it

int listen_fd = -1;
std::string listen_path;
dev_t listen_dev = 0;
ino_t listen_ino = 0;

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

// Reads the header "KAVSH-OPEN 1 T C\n": true with the two lengths.
bool read_header(int fd, std::size_t &tokenLen, std::size_t &cmdLen, Clock::time_point deadline)
{
    char line[kMaxHeader + 1];
    std::size_t n = 0;
    for (;;) {
        if (n == kMaxHeader || !read_exact(fd, line + n, 1, deadline))
            return false;
        if (line[n] == '\n')
            break;
        ++n;
    }
    line[n] = '\0';
    unsigned long t = 0, c = 0;
    int used = 0;
    if (std::sscanf(line, "KAVSH-OPEN 1 %lu %lu%n", &t, &c, &used) != 2 || line[used] != '\0')
        return false;
    // Digits only: sscanf would also take a sign or blanks.
    for (const char *p = line + 13; *p; ++p)
        if (!((*p >= '0' && *p <= '9') || *p == ' '))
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
    if (listen_fd >= 0)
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
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return 0;
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) != 0 ||
        ::chmod(path.c_str(), 0600) != 0 || ::listen(fd, 8) != 0 || ::stat(path.c_str(), &st) != 0) {
        ::close(fd);
        return 0;
    }
    listen_fd = fd;
    listen_path = path;
    listen_dev = st.st_dev;
    listen_ino = st.st_ino;
    return 1;
}

int handover_fd(void) { return listen_fd; }

int handover_accept(HandoverRequest &req)
{
    req = HandoverRequest();
    if (listen_fd < 0)
        return 0;
    const int fd = ::accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0)
        return 0;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kReadTimeoutMs);
    std::size_t tokenLen = 0, cmdLen = 0;
    bool ok = peer_is_me(fd) && read_header(fd, tokenLen, cmdLen, deadline);
    if (ok) {
        req.token.resize(tokenLen);
        req.cmdLine.resize(cmdLen);
        ok = read_exact(fd, req.token.data(), tokenLen, deadline) &&
             read_exact(fd, req.cmdLine.data(), cmdLen, deadline) && plausible_token(req.token) &&
             req.cmdLine.find('\0') == std::string::npos;
    }
    if (!ok) {
        ::close(fd);
        req = HandoverRequest();
        return 0;
    }
    req.fd = fd;
    return 1;
}

void handover_answer(HandoverRequest &req)
{
    if (req.fd < 0)
        return;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kReadTimeoutMs);
    write_all(req.fd, "ok\n", 3, deadline);
    ::close(req.fd);
    req.fd = -1;
}

void handover_stop(void)
{
    if (listen_fd < 0)
        return;
    ::close(listen_fd);
    listen_fd = -1;
    // Only the socket this process made: a later kavsh may have replaced it.
    struct stat st;
    if (::lstat(listen_path.c_str(), &st) == 0 && st.st_dev == listen_dev && st.st_ino == listen_ino)
        ::unlink(listen_path.c_str());
    listen_path.clear();
}

int handover_send_to(const std::string &path, const std::string &cmdLine, const std::string &token,
                     int timeoutMs)
{
    sockaddr_un addr;
    struct stat st;
    // Speak only to a socket of this user: another user's could be listening for names.
    if (!make_address(path, addr) || ::lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode) ||
        st.st_uid != ::geteuid() || cmdLine.size() > kMaxCmdLine || token.size() > kMaxToken)
        return 0;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return 0;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    int answered = 0;
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) == 0 && peer_is_me(fd)) {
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
