// Safe files: lock files, the atomic replace, the temporaries of killed writers.
#include "platform/os/safe_file.h"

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

SafeFileCalls safe_file_calls = {::fsync, ::rename};

namespace {

std::string name_of(const std::string &path)
{
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

long long now_ns()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000 + t.tv_nsec;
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

std::string folder_of(const std::string &path)
{
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

LockTake lock_file_take(const std::string &path, int wait_ms, int *fd_out)
{
    *fd_out = -1;
    const long long deadline = now_ns() + (wait_ms > 0 ? wait_ms : 0) * 1000000LL;
    // A lock file removed or replaced between our open and our lock locks nothing: take the
    // new one, a bounded number of times.
    for (int replaced = 0; replaced < 64;) {
        int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
        if (fd < 0 && errno != ELOOP && errno != EISDIR)
            return LockTake::failed; // no folder to write into, or not allowed to
        struct stat st;
        if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
            if (fd >= 0)
                close(fd);
            return LockTake::not_ours;
        }
        if (st.st_mode & 077)
            fchmod(fd, 0600);
        int got = flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : errno;
        struct stat now;
        bool same = lstat(path.c_str(), &now) == 0 && now.st_dev == st.st_dev &&
                    now.st_ino == st.st_ino;
        if (!same) {
            close(fd);
            replaced++;
            continue;
        }
        if (got == 0) {
            *fd_out = fd;
            return LockTake::held;
        }
        close(fd);
        if (got != EWOULDBLOCK && got != EINTR)
            return LockTake::failed;
        if (now_ns() >= deadline)
            return LockTake::busy;
        timespec pause{0, 2000000};
        nanosleep(&pause, nullptr);
    }
    return LockTake::busy;
}

std::string lock_file_problem(const std::string &path, LockTake why, const char *then_de,
                              const char *then_en)
{
    const char *de = "ist nicht anzulegen", *en = "cannot be made";
    if (why == LockTake::not_ours) {
        de = "ist keine Datei dieses Benutzers (ein Link, ein Ordner oder die eines anderen)";
        en = "is not a file of this user (a link, a folder or someone else's)";
    } else if (why == LockTake::busy) {
        de = "ist von einem anderen Prozess gesperrt und nicht zu bekommen";
        en = "is held by another process and cannot be had";
    }
    return "Die Sperrdatei " + path + " " + de + "; " + then_de + "\nThe lock file " + path +
           " " + en + "; " + then_en;
}

void lock_file_warn(const std::string &path, LockTake why, const char *then_de,
                    const char *then_en)
{
    std::string text = lock_file_problem(path, why, then_de, then_en);
    std::size_t nl = text.find('\n');
    std::fprintf(stderr, "kavsh: %s\nkavsh: %s\n", text.substr(0, nl).c_str(),
                 text.substr(nl + 1).c_str());
}

LockTake LockFile::take(const std::string &path, int wait_ms, bool remove)
{
    release();
    LockTake got = lock_file_take(path, wait_ms, &fd_);
    if (got == LockTake::held) {
        path_ = path;
        remove_ = remove;
    }
    return got;
}

void LockFile::release()
{
    if (fd_ >= 0) {
        if (remove_)
            unlink(path_.c_str()); // while still held: see take
        close(fd_); // closing the last descriptor drops the flock
        fd_ = -1;
    }
}

mode_t umask_file_mode()
{
    // umask() would set the mask for every thread of the process for a moment.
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
    return 0666 & ~mask;
}

bool root_in_others_folder(const std::string &dir)
{
    if (geteuid() != 0)
        return false;
    std::string at = dir;
    struct stat st;
    while (stat(at.c_str(), &st) != 0) {
        if (at == "/" || at == ".")
            return false;
        at = folder_of(at);
    }
    return st.st_uid != 0;
}

int replace_file(const std::string &target, const std::string &bytes, const struct stat *old,
                 mode_t mode)
{
    const std::string dir = folder_of(target);
    std::string tmp = dir + "/." + name_of(target) + ".tmpXXXXXX";
    int fd = mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0)
        return 0;
    // Held until the descriptor closes: a sweep of dead temporaries skips a live writer's.
    flock(fd, LOCK_EX | LOCK_NB);

    uid_t uid = geteuid();
    gid_t gid = getegid();
    if (old) {
        mode = old->st_mode & 07777;
        uid = old->st_uid;
        gid = old->st_gid;
    } else if (struct stat folder; uid == 0 && stat(dir.c_str(), &folder) == 0 &&
                                   folder.st_uid != 0) {
        // Root writing into another user's folder leaves a file that user can use.
        uid = folder.st_uid;
        gid = folder.st_gid;
    }
    bool ok = write_all(fd, bytes) && fchmod(fd, mode) == 0;
    if (ok && (uid != geteuid() || gid != getegid())) {
        // Keep the owner when we may (as root); a plain user keeps owning what it writes.
        if (fchown(fd, uid, gid) != 0 && errno != EPERM)
            ok = false;
        // A change of owner clears the set-id bits; give them back.
        ok = ok && fchmod(fd, mode) == 0;
    }
    ok = ok && (!old || copy_xattrs(target, fd));
    // The data must be on the disk before the rename can be: else a power loss after the
    // rename could leave an empty file.
    ok = ok && safe_file_calls.fsync(fd) == 0;
    if (close(fd) != 0)
        ok = false;
    if (!ok || safe_file_calls.rename(tmp.c_str(), target.c_str()) != 0) {
        int saved = errno;
        unlink(tmp.c_str());
        errno = saved;
        return 0;
    }
    int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        // The new bytes are in place either way; this only makes the rename survive a crash.
        safe_file_calls.fsync(dfd);
        close(dfd);
    }
    return 1;
}

void remove_dead_temporaries(const std::string &target)
{
    const std::string dir = folder_of(target), base = name_of(target);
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
