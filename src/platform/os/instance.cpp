// The per-user instance lock: flock on kavsh.lock, on a close-on-exec descriptor kept open.
#include "platform/os/instance.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int lock_fd = -1;
// The folder of the lock last taken or found held. A plain array: it is constant-initialised,
// so instance_acquire may run before this file's dynamic initialisation.
char lock_dir[4096];

void set_lock_dir(const std::string &dir)
{
    if (dir.size() >= sizeof lock_dir) {
        lock_dir[0] = '\0';
        return;
    }
    std::memcpy(lock_dir, dir.c_str(), dir.size() + 1);
}

// Only an absolute folder counts, as a relative one would move with the current directory.
bool usable_dir(const std::string &dir)
{
    struct stat st;
    return !dir.empty() && dir[0] == '/' && ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
           ::access(dir.c_str(), W_OK | X_OK) == 0;
}

// The profile's folder, as the profile files find it: an absolute $XDG_CONFIG_HOME, else
// ~/.config.
std::string config_dir()
{
    const char *xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg != nullptr && xdg[0] == '/')
        return xdg;
    const char *home = std::getenv("HOME");
    if (home == nullptr || *home == '\0') {
        const passwd *pw = ::getpwuid(::getuid());
        home = pw ? pw->pw_dir : nullptr;
    }
    if (home == nullptr || *home == '\0')
        return std::string();
    return std::string(home) + "/.config";
}

// Creates dir and its missing parents, private to the user as a profile folder should be.
bool make_dirs(const std::string &dir)
{
    if (usable_dir(dir))
        return true;
    for (std::size_t slash = dir.find('/', 1); ; slash = dir.find('/', slash + 1)) {
        std::string part = dir.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            break;
    }
    return usable_dir(dir);
}

// Opens and locks dir/kavsh.lock: the descriptor, -2 when another process holds the lock, -1
// when the file cannot be opened or locked here.
int lock_in(const std::string &dir)
{
    std::string path = dir + "/kavsh.lock";
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd < 0)
        return -1;
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int err = errno;
        if (err == EINTR)
            continue;
        ::close(fd);
        return err == EWOULDBLOCK ? -2 : -1;
    }
    return fd;
}

}

int instance_acquire(void)
{
    if (lock_fd >= 0)
        return 1;
    int fd = -1;
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && usable_dir(runtime)) {
        fd = lock_in(runtime);
        set_lock_dir(runtime);
    }
    if (fd == -1) {
        set_lock_dir(std::string());
        std::string dir = config_dir();
        if (!dir.empty() && make_dirs(dir)) {
            fd = lock_in(dir);
            set_lock_dir(fd == -1 ? std::string() : dir);
        }
    }
    if (fd == -2)
        return 0;
    lock_fd = fd; // -1: nowhere to lock, run unguarded
    return 1;
}

void instance_release(void)
{
    if (lock_fd >= 0) {
        ::close(lock_fd);
        lock_fd = -1;
    }
}

const char *instance_lock_folder(void)
{
    return lock_dir;
}
