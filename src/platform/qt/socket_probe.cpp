/*
 * Probes a local socket under time limits: probe_connect builds the address and hands a
 * non-blocking socket to connect_within, and the caller passes the descriptor to probe_answers,
 * then closes it.
 */
#include "platform/qt/socket_probe.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace kavsh_qt {

bool connect_within(int fd, const sockaddr *addr, socklen_t len, int ms)
{
    if (::connect(fd, addr, len) == 0)
        return true;
    if (errno != EINPROGRESS && errno != EAGAIN)
        return false;
    pollfd p{fd, POLLOUT, 0};
    if (::poll(&p, 1, ms) != 1)
        return false;
    int err = 0;
    socklen_t n = sizeof err;
    // For a connect in progress, writability only means the attempt ended; SO_ERROR tells how.
    return ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &n) == 0 && err == 0;
}

int probe_connect(const std::string &path, bool abstract, int ms)
{
    sockaddr_un addr = {};
    addr.sun_family = AF_UNIX;
    const std::size_t room = sizeof addr.sun_path - (abstract ? 1 : 0) - 1;
    if (path.empty() || path.size() > room)
        return -1;
    std::memcpy(addr.sun_path + (abstract ? 1 : 0), path.data(), path.size());
    // An abstract name is all the bytes counted here, so padding zeros must stay out: "bus" counts
    // 1 + 3 after the family.
    const socklen_t len = socklen_t(offsetof(sockaddr_un, sun_path) + (abstract ? 1 : 0) + path.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    if (!connect_within(fd, reinterpret_cast<const sockaddr *>(&addr), len, ms)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool probe_answers(int fd, const void *request, std::size_t size, int ms)
{
    if (::send(fd, request, size, MSG_NOSIGNAL) != ssize_t(size))
        return false;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, ms) != 1)
        return false;
    char byte;
    // A hang-up also wakes poll, but recv then returns 0.
    return ::recv(fd, &byte, 1, 0) == 1;
}

} // namespace kavsh_qt
