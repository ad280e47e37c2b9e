/*
 * Maps DOS-style drive and directory calls onto POSIX, where no drive letters exist; getcwd
 * answers 1 on success, but getcurdir, chdir and mkdir answer 0.
 */
#include "platform/crt.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace crt {

int getdisk(void) { return NO_DRIVE; }

int setdisk(int)
{
    // No lettered drive exists: the current drive stays the one without a letter.
    return 0;
}

int getcwd(char *dir, int size)
{
    if (size <= 0 || ::getcwd(dir, static_cast<std::size_t>(size)) == nullptr) {
        if (size > 0)
            dir[0] = '\0';
        return 0;
    }
    return 1;
}

int getcurdir(int drive, char *dir)
{
    dir[0] = '\0';
    if (drive != 0)
        return -1;
    char cwd[PATH_MAX];
    if (::getcwd(cwd, sizeof cwd) == nullptr)
        return -1;
    // The leading slash is dropped: /home/x gives home/x, the root an empty string.
    const char *rest = cwd[0] == '/' ? cwd + 1 : cwd;
    // At most 255 characters plus the terminator are copied; a longer path fails with dir left
    // empty.
    if (std::strlen(rest) >= 256)
        return -1;
    std::strcpy(dir, rest);
    return 0;
}

int chdir(const char *path) { return ::chdir(path) == 0 ? 0 : -1; }

int mkdir(const char *path) { return ::mkdir(path, 0777) == 0 ? 0 : -1; }

}
