// The disk side of a profile: links, the write lock, the atomic replace, leftovers.
#include "platform/profile/profile_disk.h"

#include "platform/os/fd_write.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace profile {

DiskCalls disk_calls = {::fsync, ::rename};

namespace {

// One line in each language on standard error: what is wrong with path and what kavsh does.
void warn(const char *german, const char *english, const std::string &path)
{
    std::fprintf(stderr, "kavsh: %s: %s\nkavsh: %s: %s\n", path.c_str(), german, path.c_str(),
                 english);
}

std::string base_of(const std::string &path)
{
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// True for a folder anyone may write to and only owners may delete from (such as /tmp).
bool shared_sticky(const struct stat &dir)
{
    return (dir.st_mode & S_ISVTX) && (dir.st_mode & S_IWOTH);
}

// The process's umask, read without changing it: umask() would set it for every thread of the
// process for a moment. 022 when the kernel does not say.
mode_t current_umask()
{
    mode_t mask = 022;
    if (std::FILE *f = std::fopen("/proc/self/status", "re")) {
        char line[256];
        unsigned int value;
        while (std::fgets(line, sizeof line, f))
            if (std::sscanf(line, "Umask: %o", &value) == 1) {
                mask = static_cast<mode_t>(value) & 0777;
                break;
            }
        std::fclose(f);
    }
    return mask;
}

// Copies the extended attributes of the file at from (and so its ACL) to fd. Only an ACL that
// the new file cannot take fails the copy; other attributes are carried where they can be.
bool copy_xattrs(const std::string &from, int fd)
{
    ssize_t size = listxattr(from.c_str(), nullptr, 0);
    if (size <= 0)
        return true; // none, or a file system without them
    std::vector<char> names(static_cast<std::size_t>(size));
    size = listxattr(from.c_str(), names.data(), names.size());
    if (size <= 0)
        return true;
    std::vector<char> value;
    for (const char *name = names.data(); name < names.data() + size;
         name += std::strlen(name) + 1) {
        ssize_t n = getxattr(from.c_str(), name, nullptr, 0);
        if (n < 0)
            continue;
        value.resize(static_cast<std::size_t>(n) + 1);
        n = getxattr(from.c_str(), name, value.data(), value.size());
        if (n < 0)
            continue;
        if (fsetxattr(fd, name, value.data(), static_cast<std::size_t>(n), 0) != 0 &&
            std::strcmp(name, "system.posix_acl_access") == 0 && errno != ENOTSUP)
            return false;
    }
    return true;
}

// True when name is one of this module's temporary files for base: ".BASE.tmp" and six
// letters or digits (mkostemp's pattern).
bool is_temporary_of(const char *name, const std::string &base)
{
    std::string prefix = "." + base + ".tmp";
    if (std::strncmp(name, prefix.c_str(), prefix.size()) != 0)
        return false;
    const char *rest = name + prefix.size();
    if (std::strlen(rest) != 6)
        return false;
    for (const char *p = rest; *p; p++)
        if (!((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9')))
            return false;
    return true;
}

} // namespace

std::string dir_of(const std::string &path)
{
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string follow_links(const std::string &path, DiskRefusal *why)
{
    if (why)
        *why = DiskRefusal::ok;
    std::string p = path;
    bool through_shared = false; // a link of a shared sticky folder led here
    for (int hops = 0; hops < 40; hops++) {
        struct stat st;
        if (lstat(p.c_str(), &st) != 0) {
            if (errno != ENOENT)
                return std::string();
            if (through_shared) {
                // A dangling link planted in /tmp and the like would make us create its target.
                if (why)
                    *why = DiskRefusal::link_refused;
                return std::string();
            }
            return p;
        }
        if (!S_ISLNK(st.st_mode))
            return p;
        struct stat dir;
        if (stat(dir_of(p).c_str(), &dir) != 0)
            return std::string();
        if (shared_sticky(dir)) {
            if (st.st_uid != geteuid() && st.st_uid != dir.st_uid) {
                if (why)
                    *why = DiskRefusal::link_refused;
                return std::string();
            }
            through_shared = true;
        }
        std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        ssize_t n = readlink(p.c_str(), target.data(), target.size());
        if (n <= 0 || static_cast<std::size_t>(n) >= target.size())
            return std::string();
        target.resize(static_cast<std::size_t>(n));
        p = target[0] == '/' ? target : dir_of(p) + "/" + target;
    }
    return std::string();
}

DiskRefusal may_replace(const std::string &path, const struct stat &st)
{
    if (!S_ISREG(st.st_mode))
        return DiskRefusal::not_regular;
    if (!(st.st_mode & S_IWUSR) || faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0)
        return DiskRefusal::read_only;
    return DiskRefusal::ok;
}

std::string write_lock_path(const std::string &target)
{
    return dir_of(target) + "/." + base_of(target) + ".lock";
}

bool WriteLock::take(const std::string &target)
{
    release();
    const std::string path = write_lock_path(target);
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
        if (fd < 0 && errno != ELOOP && errno != EISDIR)
            return false; // no folder to write into, or not allowed to: the write fails as such
        struct stat st;
        if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
            if (fd >= 0)
                close(fd);
            warn("keine Sperrdatei des Benutzers (ein Link, ein Ordner oder die eines anderen); "
                 "die Einstellungen werden nicht geschrieben",
                 "not a lock file of this user (a link, a folder or someone else's); the settings "
                 "are not written",
                 path);
            return false;
        }
        if (st.st_mode & 077)
            fchmod(fd, 0600);
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
            // A lock file removed or replaced while we waited locks nothing: take the new one.
            struct stat now;
            if (lstat(path.c_str(), &now) == 0 && now.st_dev == st.st_dev &&
                now.st_ino == st.st_ino) {
                fd_ = fd;
                path_ = path;
                return true;
            }
            close(fd);
            continue;
        }
        int err = errno;
        close(fd);
        timespec t{};
        clock_gettime(CLOCK_MONOTONIC, &t);
        if ((err != EWOULDBLOCK && err != EINTR) || t.tv_sec - start.tv_sec >= 5) {
            warn("die Sperre ist nicht zu bekommen; die Einstellungen werden nicht geschrieben",
                 "the lock cannot be had; the settings are not written", path);
            return false;
        }
        timespec pause{0, 2000000};
        nanosleep(&pause, nullptr);
    }
}

void WriteLock::release()
{
    if (fd_ >= 0) {
        // Removed while still held, so nothing is left beside the profile: a writer waiting on
        // the old file finds its name gone after locking and takes a new one.
        unlink(path_.c_str());
        close(fd_); // closing the last descriptor drops the flock
        fd_ = -1;
    }
}

int replace_file(const std::string &target, const std::string &bytes, const struct stat *old)
{
    const std::string dir = dir_of(target);
    std::string tmp = dir + "/." + base_of(target) + ".tmpXXXXXX";
    int fd = mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0)
        return 0;
    // Held until the descriptor closes: a leftover sweep skips a file that a live writer holds.
    flock(fd, LOCK_EX | LOCK_NB);

    mode_t mode = old ? old->st_mode & 07777 : 0666 & ~current_umask();
    bool ok = write_all(fd, bytes) && fchmod(fd, mode) == 0;
    if (ok && old && (old->st_uid != geteuid() || old->st_gid != getegid())) {
        // Keep the owner when we may (as root); a plain user keeps owning what it writes.
        if (fchown(fd, old->st_uid, old->st_gid) != 0 && errno != EPERM)
            ok = false;
        // A change of owner clears the set-id bits; give them back.
        ok = ok && fchmod(fd, mode) == 0;
    }
    ok = ok && (!old || copy_xattrs(target, fd));
    // The data must be on the disk before the rename can be: else a power loss after the
    // rename could leave an empty profile.
    ok = ok && disk_calls.fsync(fd) == 0;
    if (close(fd) != 0)
        ok = false;
    if (!ok || disk_calls.rename(tmp.c_str(), target.c_str()) != 0) {
        int saved = errno;
        unlink(tmp.c_str());
        errno = saved;
        return 0;
    }
    int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        // The new bytes are in place either way; this only makes the rename survive a crash.
        disk_calls.fsync(dfd);
        close(dfd);
    }
    return 1;
}

void remove_leftovers(const std::string &target)
{
    const std::string dir = dir_of(target), base = base_of(target);
    DIR *d = opendir(dir.c_str());
    if (!d)
        return;
    int dfd = dirfd(d);
    while (dirent *e = readdir(d)) {
        if (!is_temporary_of(e->d_name, base))
            continue;
        int fd = openat(dfd, e->d_name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd < 0)
            continue;
        struct stat st;
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
            flock(fd, LOCK_EX | LOCK_NB) == 0)
            unlinkat(dfd, e->d_name, 0);
        close(fd);
    }
    closedir(d);
}

} // namespace profile
