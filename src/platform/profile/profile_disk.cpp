// The disk side of a profile on POSIX systems: links, the write lock, the atomic replace,
// leftovers; and the store's file work (profile_files.h) over them.
#include "platform/profile/profile_disk.h"

#include "platform/os/folders.h"
#include "platform/profile/profile_files.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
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

namespace freshness {

int (*stat_call)(const char *, struct stat *) = nullptr;

Stamp stamp_of(const struct stat &st)
{
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
            static_cast<std::int64_t>(st.st_size), st.st_mtim, st.st_ctim};
}

} // namespace freshness

namespace files {

namespace {

// Reads the whole regular file at path into bytes, with the stamp those bytes belong to (the
// fstat after the read) and the time the read began.
Read read_file(const std::string &path, std::string &bytes, Stamp &stamp, timespec &read_at)
{
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return errno == ENOENT ? Read::missing : Read::not_opened;
    Read result = Read::unusable;
    for (int attempt = 0; attempt < 3; attempt++) {
        struct stat before, after;
        if (fstat(fd, &before) != 0 || !S_ISREG(before.st_mode) ||
            static_cast<std::size_t>(before.st_size) > max_size)
            break;
        read_at = freshness::now();
        // One byte beyond the size sees a file that grew since the fstat.
        const std::size_t expected = static_cast<std::size_t>(before.st_size);
        bytes.resize(expected + 1);
        std::size_t have = 0;
        bool failed = false;
        for (;;) {
            if (have == bytes.size())
                bytes.resize(have + 4096 > max_size + 1 ? max_size + 1 : have + 4096);
            ssize_t n = pread(fd, bytes.data() + have, bytes.size() - have,
                              static_cast<off_t>(have));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                failed = true;
                break;
            }
            if (n == 0)
                break;
            have += static_cast<std::size_t>(n);
            if (have > max_size) {
                failed = true;
                break;
            }
            // Short of the buffer with all the fstat promised: the end of a regular file, no
            // second read needed; the fstat after the read still sees a file that grew.
            if (have >= expected && have < bytes.size())
                break;
        }
        if (failed)
            break;
        bytes.resize(have);
        if (fstat(fd, &after) != 0)
            break;
        stamp = freshness::stamp_of(after);
        result = Read::ok;
        // Someone wrote while we read: take it again, so the bytes match their stamp.
        if (freshness::same(freshness::stamp_of(before), stamp) &&
            static_cast<off_t>(have) == after.st_size)
            break;
    }
    close(fd);
    return result;
}

// Says once per file why a link is not followed.
void warn_link(const std::string &path)
{
    std::fprintf(stderr,
                 "kavsh: %s: ein Link in einem gemeinsamen Ordner, der nicht dem Benutzer gehört; "
                 "er wird nicht verfolgt, die Einstellungen werden nicht geschrieben\n"
                 "kavsh: %s: a link in a shared folder that does not belong to this user; it is "
                 "not followed and the settings are not written\n",
                 path.c_str(), path.c_str());
}

// The folder of the profiles named without a folder: an absolute $XDG_CONFIG_HOME, else
// ~/.config. A relative value would move with the current folder and counts as unset.
std::string config_base()
{
    const char *xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/')
        return xdg;
    const char *home = std::getenv("HOME");
    if (!home || home[0] != '/') {
        const passwd *pw = getpwuid(getuid());
        home = pw ? pw->pw_dir : nullptr;
    }
    if (!home || home[0] != '/')
        return std::string();
    return std::string(home) + "/.config";
}

} // namespace

std::string home_folder() { return config_base(); }

bool names_folder(const char *name) { return std::strchr(name, '/') != nullptr; }

std::string in_folder(const std::string &folder, const char *name) { return folder + "/" + name; }

std::string real_folder(const std::string &path)
{
    std::string real = follow_links(path);
    return dir_of(real.empty() ? path : real);
}

timespec clock_now()
{
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    return t;
}

Look look(const std::string &path, Stamp &stamp)
{
    struct stat st;
    if ((freshness::stat_call ? freshness::stat_call : ::stat)(path.c_str(), &st) != 0)
        return errno == ENOENT ? Look::missing : Look::failed;
    if (!S_ISREG(st.st_mode))
        return Look::other;
    stamp = freshness::stamp_of(st);
    return Look::file;
}

Read read(const std::string &path, std::string &bytes, Stamp &stamp, timespec &read_at)
{
    return read_file(path, bytes, stamp, read_at);
}

std::string write_target(const std::string &path)
{
    DiskRefusal why;
    std::string target = follow_links(path, &why);
    if (target.empty() && why == DiskRefusal::link_refused)
        warn_link(path);
    return target;
}

bool may_replace(const std::string &target)
{
    struct stat st;
    return lstat(target.c_str(), &st) == 0 && profile::may_replace(target, st) == DiskRefusal::ok;
}

struct Flush::Hold {
    WriteLock lock;
    std::string target;
    struct stat st {};
    bool exists = false;
    Stamp stamp{};
};

Flush::Flush() : hold_(std::make_unique<Hold>()) {}
Flush::~Flush() = default;

bool Flush::begin(const std::string &path, bool make_folder)
{
    if (make_folder)
        make_folders(dir_of(path));
    Hold &h = *hold_;
    h.target = write_target(path);
    if (h.target.empty())
        return false;
    if (!h.lock.take(h.target))
        return false;
    remove_leftovers(h.target);
    h.exists = lstat(h.target.c_str(), &h.st) == 0;
    if (!h.exists && errno != ENOENT)
        return false;
    if (h.exists && profile::may_replace(h.target, h.st) != DiskRefusal::ok)
        return false;
    if (h.exists)
        h.stamp = freshness::stamp_of(h.st);
    return true;
}

const std::string &Flush::target() const { return hold_->target; }
bool Flush::exists() const { return hold_->exists; }
const Stamp &Flush::stamp() const { return hold_->stamp; }

int Flush::replace(const std::string &bytes)
{
    return replace_file(hold_->target, bytes, hold_->exists ? &hold_->st : nullptr);
}

} // namespace files

} // namespace profile
