/*
 * Repeats write(2) from where the last call stopped until the whole buffer is out.
 */
#include "platform/os/fd_write.h"

#include <cerrno>
#include <unistd.h>

bool write_all(int fd, const char *bytes, std::size_t n)
{
    std::size_t done = 0;
    while (done < n) {
        ssize_t put = ::write(fd, bytes + done, n - done);
        if (put < 0 && errno == EINTR)
            continue;
        // Zero ends the loop too, since retrying without progress could spin forever.
        if (put <= 0)
            return false;
        done += static_cast<std::size_t>(put);
    }
    return true;
}

bool write_all(int fd, const std::string &bytes)
{
    return write_all(fd, bytes.data(), bytes.size());
}
