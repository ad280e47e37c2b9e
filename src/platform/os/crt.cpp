// The C run time's drive and directory calls on POSIX: one drive without a letter.
#include "platform/kavsh.h"
#include "platform/os/folders.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace crt {

int getdisk(void) { return NO_DRIVE; }

int setdisk(int)
{
    // No lettered drive exists: the drive without a letter stays current, and there are no
    // lettered drives to count.
    return 0;
}

int getcwd(char *dir, int size)
{
    if (dir == nullptr || size <= 0)
        return 0;
    if (::getcwd(dir, static_cast<std::size_t>(size)) == nullptr) {
        dir[0] = '\0';
        return 0;
    }
    return 1;
}

int getcurdir(int drive, char *dir)
{
    if (dir == nullptr)
        return -1;
    dir[0] = '\0';
    if (drive != 0) // only the current drive (0) exists
        return -1;
    std::string cwd;
    if (!current_folder(cwd))
        return -1;
    const char *rest = cwd.c_str() + (cwd[0] == '/' ? 1 : 0);
    if (std::strlen(rest) >= 256)
        return -1;
    std::memcpy(dir, rest, std::strlen(rest) + 1);
    return 0;
}

int chdir(const char *path) { return path != nullptr && ::chdir(path) == 0 ? 0 : -1; }

int mkdir(const char *path) { return path != nullptr && ::mkdir(path, 0777) == 0 ? 0 : -1; }

}
