// Writing a profile: the calling sequence of one write.
//
//   - Check the section, key and value alone (profile_doc's check_write); a refusal touches
//     nothing.
//   - Follow the name through symbolic links to the file itself, so that the link stays a link.
//   - Load the current bytes through the cache (re-read when the file changed on disk). A file
//     that exists but cannot be read, is not a regular file, or holds a NUL byte is not
//     rewritten: the write answers 0.
//   - Build the new bytes in memory (profile_doc's edit). When they equal the old ones, the
//     write is done without touching the disk.
//   - Create ".NAME.XXXXXX" beside the file (close-on-exec, mode 0600), write all bytes, give it
//     the old file's mode and owner (a new file: 0666 less the umask), fsync it, close it.
//   - rename() it over the file, then fsync the folder so that the rename itself is durable.
//   - Keep the new bytes as the cached parse (an in-place value change shifts the offsets of
//     the lines after it; an added line means a new parse), stamped with the new file's stat.
//   - Any failure before the rename unlinks the temporary file and answers 0: the old file is
//     whole. A crash before the rename leaves the old file (and perhaps a stray temporary);
//     after it, the new one. There is no moment at which the file is partly written.
//
// Reading: the parse of a file is kept with the file's stamp (device, inode, size, modification
// and change times with nanoseconds) and reused while a stat() of the name shows the same stamp.
// Timestamps only advance in clock ticks, so a rewrite of the same size soon after our read can
// carry the very same stamp; a parse taken within a short window of the file's modification
// time is therefore "racy" and checked against the file's bytes on its next use, until the
// window has passed.
#include "platform/profile/profile_store.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace profile {

namespace {

struct Stamp {
    dev_t dev;
    ino_t ino;
    off_t size;
    timespec mtim, ctim;
};

Stamp stamp_of(const struct stat &st)
{
    return {st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
}

bool same_time(const timespec &a, const timespec &b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool same(const Stamp &a, const Stamp &b)
{
    return a.dev == b.dev && a.ino == b.ino && a.size == b.size && same_time(a.mtim, b.mtim) &&
           same_time(a.ctim, b.ctim);
}

// True while a same-size rewrite could still carry the stamp of the bytes read at read_at:
// within 50 ms of the modification time (a clock tick is at most 10 ms), or 2 s when the file
// system keeps whole seconds only.
bool is_racy(const Stamp &s, const timespec &read_at)
{
    long long window = s.mtim.tv_nsec == 0 ? 2000000000LL : 50000000LL;
    long long diff = (static_cast<long long>(read_at.tv_sec) - s.mtim.tv_sec) * 1000000000LL +
                     (read_at.tv_nsec - s.mtim.tv_nsec);
    return diff < window;
}

timespec now()
{
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    return t;
}

struct Entry {
    std::string path;
    Stamp stamp{};
    bool racy = false;
    Doc doc;
};

constexpr std::size_t cache_capacity = 8;

std::mutex cache_lock;
std::vector<std::unique_ptr<Entry>> cache; // most recently used first

Entry *find_entry(const std::string &path)
{
    for (std::size_t i = 0; i < cache.size(); i++) {
        if (cache[i]->path == path) {
            if (i != 0)
                std::swap(cache[0], cache[i]);
            return cache[0].get();
        }
    }
    return nullptr;
}

Entry *new_entry(const std::string &path)
{
    if (cache.size() >= cache_capacity)
        cache.pop_back();
    auto e = std::make_unique<Entry>();
    e->path = path;
    cache.insert(cache.begin(), std::move(e));
    return cache[0].get();
}

void drop_entry(const std::string &path)
{
    for (std::size_t i = 0; i < cache.size(); i++)
        if (cache[i]->path == path) {
            cache.erase(cache.begin() + static_cast<long>(i));
            return;
        }
}

// Reads the whole regular file at path into bytes, with the stamp those bytes belong to and the
// time the read began. Answers false when it is missing, not a regular file, unreadable or
// too large.
bool read_file(const std::string &path, std::string &bytes, Stamp &stamp, timespec &read_at)
{
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return false;
    bool ok = false;
    for (int attempt = 0; attempt < 3; attempt++) {
        struct stat before, after;
        if (fstat(fd, &before) != 0 || !S_ISREG(before.st_mode) ||
            static_cast<std::size_t>(before.st_size) > max_size)
            break;
        read_at = now();
        // One byte beyond the size sees a file that grew since the fstat.
        bytes.resize(static_cast<std::size_t>(before.st_size) + 1);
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
        }
        if (failed)
            break;
        bytes.resize(have);
        if (fstat(fd, &after) != 0)
            break;
        stamp = stamp_of(after);
        ok = true;
        // Someone wrote while we read: take it again, so the bytes match their stamp.
        if (same(stamp_of(before), stamp) && static_cast<off_t>(have) == after.st_size)
            break;
    }
    close(fd);
    return ok;
}

// The cached parse of path, brought up to date; null when there is no readable file.
const Doc *load_locked(const std::string &path)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return nullptr;
    Entry *e = find_entry(path);
    if (e && same(e->stamp, stamp_of(st)) && !e->racy)
        return &e->doc;

    std::string bytes;
    Stamp stamp{};
    timespec read_at{};
    if (!read_file(path, bytes, stamp, read_at))
        return nullptr;
    if (e && same(e->stamp, stamp) && e->doc.data == bytes) {
        e->racy = is_racy(stamp, read_at);
        return &e->doc;
    }
    if (!e)
        e = new_entry(path);
    parse(e->doc, std::move(bytes));
    e->stamp = stamp;
    e->racy = is_racy(stamp, read_at);
    return &e->doc;
}

std::string dir_of(const std::string &path)
{
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The file a name stands for after all symbolic links; "" for a loop or an unreadable link.
// A dangling link answers its target, which a write then creates.
std::string follow_links(const std::string &path)
{
    std::string p = path;
    for (int hops = 0; hops < 40; hops++) {
        struct stat st;
        if (lstat(p.c_str(), &st) != 0)
            return errno == ENOENT ? p : std::string();
        if (!S_ISLNK(st.st_mode))
            return p;
        std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        ssize_t n = readlink(p.c_str(), target.data(), target.size());
        if (n <= 0 || static_cast<std::size_t>(n) >= target.size())
            return std::string();
        target.resize(static_cast<std::size_t>(n));
        p = target[0] == '/' ? target : dir_of(p) + "/" + target;
    }
    return std::string();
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

// Writes all of bytes to fd; false on any failure (errno tells).
bool write_all(int fd, const std::string &bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Replaces the file target by bytes through a temporary file beside it (see the top of this
// file). old is the current file's status, or null when there is none. Answers 1 or 0.
int replace_file(const std::string &target, const std::string &bytes, const struct stat *old)
{
    std::string dir = dir_of(target);
    std::string base = target.substr(target.rfind('/') == std::string::npos ? 0
                                                                            : target.rfind('/') + 1);
    std::string tmp = dir + "/." + base + ".XXXXXX";
    int fd = mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0)
        return 0;

    mode_t mode;
    if (old) {
        mode = old->st_mode & 07777;
    } else {
        mode = 0666 & ~current_umask();
    }
    bool ok = write_all(fd, bytes) && fchmod(fd, mode) == 0;
    if (ok && old && (old->st_uid != geteuid() || old->st_gid != getegid())) {
        // Keep the owner when we may (as root); a plain user keeps owning what it writes.
        if (fchown(fd, old->st_uid, old->st_gid) != 0 && errno != EPERM)
            ok = false;
    }
    ok = ok && fsync(fd) == 0;
    if (close(fd) != 0)
        ok = false;
    if (!ok || rename(tmp.c_str(), target.c_str()) != 0) {
        int saved = errno;
        unlink(tmp.c_str());
        errno = saved;
        return 0;
    }
    int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        // The new bytes are in place either way; this only makes the rename survive a crash.
        fsync(dfd);
        close(dfd);
    }
    return 1;
}

// Creates dir and the folders above it that are missing, private to the user (0700).
void make_folders(const std::string &dir)
{
    struct stat st;
    if (dir.empty() || stat(dir.c_str(), &st) == 0)
        return;
    make_folders(dir_of(dir) == dir ? std::string() : dir_of(dir));
    mkdir(dir.c_str(), 0700);
}

} // namespace

std::string resolve(const char *name)
{
    if (!name || !*name)
        return std::string();
    if (std::strchr(name, '/'))
        return name;
    std::string base;
    const char *xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/') {
        base = xdg;
    } else {
        const char *home = std::getenv("HOME");
        if (!home || !*home) {
            const passwd *pw = getpwuid(getuid());
            home = pw ? pw->pw_dir : nullptr;
        }
        if (!home || !*home)
            return std::string();
        base = std::string(home) + "/.config";
    }
    return base + "/" + name;
}

const Doc *load(const std::string &path)
{
    std::lock_guard<std::mutex> guard(cache_lock);
    return load_locked(path);
}

int copy_value(const std::string &path, const char *section, const char *key, char *out,
               std::size_t cap)
{
    std::lock_guard<std::mutex> guard(cache_lock);
    const Doc *doc = load_locked(path);
    const Line *line = doc ? find_key(*doc, section, key) : nullptr;
    if (!line)
        return -1;
    std::string_view v = value_of(*doc, *line);
    std::size_t n = v.size() < cap - 1 ? v.size() : cap - 1;
    std::memcpy(out, v.data(), n);
    out[n] = '\0';
    return static_cast<int>(n);
}

int store(const std::string &path, const char *section, const char *key, const char *value,
          bool make_folder)
{
    if (check_write(section, key, value) != Refusal::ok)
        return 0;
    std::lock_guard<std::mutex> guard(cache_lock);
    if (make_folder)
        make_folders(dir_of(path));
    std::string target = follow_links(path);
    if (target.empty())
        return 0;

    struct stat st;
    bool exists = lstat(target.c_str(), &st) == 0;
    if (!exists && errno != ENOENT)
        return 0;
    if (exists && !S_ISREG(st.st_mode))
        return 0;

    Doc empty;
    const Doc *doc = &empty;
    if (exists) {
        doc = load_locked(path);
        if (!doc)
            return 0;
    }
    std::string out;
    Change change;
    if (edit(*doc, section, key, value, out, &change) != Refusal::ok)
        return 0;
    if (exists && out == doc->data)
        return 1;
    if (!replace_file(target, out, exists ? &st : nullptr)) {
        drop_entry(path);
        return 0;
    }

    // Keep the parse of what we just wrote, so the next call need not read it back.
    struct stat now_st;
    if (stat(path.c_str(), &now_st) != 0) {
        drop_entry(path);
        return 1;
    }
    timespec written_at = now();
    Entry *e = find_entry(path);
    if (!e || &e->doc != doc) {
        // The parse we edited is not the cached one (a new file): start from its bytes.
        if (!e)
            e = new_entry(path);
        change.in_place = false;
    }
    follow_edit(e->doc, std::move(out), change);
    e->stamp = stamp_of(now_st);
    e->racy = is_racy(e->stamp, written_at);
    return 1;
}

void clear_cache()
{
    std::lock_guard<std::mutex> guard(cache_lock);
    cache.clear();
}

} // namespace profile
