// The disk side of a profile: links, the write lock, the atomic replace, leftovers.
#include "platform/profile/profile_disk.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace profile {

DiskCalls &disk_calls = safe_file_calls;

namespace {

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

} // namespace

std::string dir_of(const std::string &path) { return folder_of(path); }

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
    const std::string path = write_lock_path(target);
    LockTake got = lock_.take(path, 5000, true);
    if (got == LockTake::not_ours || got == LockTake::busy)
        lock_file_warn(path, got, "die Einstellungen werden nicht geschrieben.",
                       "the settings are not written.");
    return got == LockTake::held;
}

void WriteLock::release() { lock_.release(); }

int replace_file(const std::string &target, const std::string &bytes, const struct stat *old)
{
    return ::replace_file(target, bytes, old, umask_file_mode());
}

void remove_leftovers(const std::string &target) { remove_dead_temporaries(target); }

} // namespace profile
