#include "platform/kavsh.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int same_file(const char *a, const char *b)
{
    struct stat sa, sb;
    if (::stat(a, &sa) != 0 || ::stat(b, &sb) != 0)
        return 0;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

int readable_file(const char *s)
{
    // Only a regular file is opened at all: opening a pipe would wait for a writer, or release
    // one that waits and then break its pipe when we close.
    struct stat before;
    if (::stat(s, &before) != 0 || !S_ISREG(before.st_mode))
        return 0;
    int fd = ::open(s, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return 0;
    struct stat st;
    int regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    return regular;
}
