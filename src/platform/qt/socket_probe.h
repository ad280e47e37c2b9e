// Asking a local service whether it is there, without waiting on it for long: a non-blocking
// Unix socket connected within a time limit, and a request whose first answering byte must come
// within one.
//
//   connect_within(fd, addr, len, ms)   connects a non-blocking socket in time
//   probe_connect(path, abstract, ms)   a connected Unix socket (close it), or -1
//   probe_answers(fd, request, size, ms)   whether a byte came back
#pragma once

#include <cstddef>
#include <string>
#include <sys/socket.h>

namespace kavsh_qt {

// Connects the non-blocking socket fd to addr within ms milliseconds.
bool connect_within(int fd, const sockaddr *addr, socklen_t len, int ms);

// A non-blocking Unix stream socket connected to path (in the abstract namespace when abstract)
// within ms milliseconds, or -1.
int probe_connect(const std::string &path, bool abstract, int ms);

// Sends request and answers true when the peer sends at least one byte back within ms
// milliseconds; a peer that hangs up has not answered.
bool probe_answers(int fd, const void *request, std::size_t size, int ms);

} // namespace kavsh_qt
