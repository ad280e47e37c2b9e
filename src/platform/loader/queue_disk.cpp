// The queue's file work on POSIX: the safe files' lock and replace, fsync and fdatasync.
#include "platform/loader/queue_disk.h"

#include "platform/loader/queue_file.h"
#include "platform/os/fd_write.h"
#include "platform/os/safe_file.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Does the queue's file work on POSIX: takes the lock and owner files, reads a file whole,
// replaces or renames it, and appends to an open one. Descriptors leave here as std::intptr_t with
// -1 for none, and the caller gives an append descriptor back to queue_disk_close. The owner
// file's descriptor stays in statics of queue_disk_own, so one queue at a time is owned by the
// process.
constexpr std::size_t MAX_FILE = 64u << 20; // a queue file is never near this

} // namespace

std::string queue_disk_beside(const std::string &path, const char *name)
{
    return folder_of(path) + "/" + name;
}

QueueDiskLock::QueueDiskLock(const std::string &path)
{
    int fd = -1;
    if (lock_file_take(queue_disk_beside(path, "queue.lock"), QUEUE_LOCK_WAIT_MS, &fd) == LockTake::held)
        handle_ = fd;
}

QueueDiskLock::~QueueDiskLock()
{
    if (handle_ >= 0)
        ::close(static_cast<int>(handle_)); // closing the descriptor drops the flock
}

bool queue_disk_own(const std::string &path)
{
    static std::string owned; // the owner file held, by its descriptor
    static int fd = -1;
    const std::string owner = queue_disk_beside(path, "queue.owner");
    if (fd >= 0 && owner == owned)
        return true;
    // The owner held before goes first, so a failed take below leaves the process owning neither
    // path.
    if (fd >= 0)
        ::close(fd);
    fd = -1;
    owned.clear();
    // A wait of 0: another holder is answered with false at once.
    if (lock_file_take(owner, 0, &fd) != LockTake::held) {
        fd = -1;
        return false;
    }
    owned = owner;
    return true;
}

void queue_disk_tidy(const std::string &target) { remove_dead_temporaries(target); }

int queue_disk_replace(const std::string &target, const std::string &bytes)
{
    return replace_file(target, bytes, nullptr, 0600);
}

int queue_read_text(const std::string &path, std::string &text, bool *missing)
{
    text.clear();
    *missing = false;
    // O_NONBLOCK keeps the open from hanging on a FIFO without a writer; S_ISREG below then turns
    // it away.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0 && errno == ENOENT) {
        *missing = true;
        return 0;
    }
    bool readable = false;
    struct stat st;
    if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
        static_cast<std::size_t>(st.st_size) <= MAX_FILE) {
        char buf[65536];
        ssize_t n;
        // The size is tested again here because the file can grow after fstat. Leaving the loop on
        // that test has n above 0, so the text counts as unreadable.
        while ((n = ::read(fd, buf, sizeof buf)) > 0 && text.size() <= MAX_FILE)
            text.append(buf, static_cast<std::size_t>(n));
        readable = n == 0;
    }
    if (fd >= 0)
        ::close(fd);
    return readable;
}

bool queue_disk_exists(const std::string &path)
{
    struct stat seen;
    return ::lstat(path.c_str(), &seen) == 0;
}

bool queue_disk_rename(const std::string &from, const std::string &to)
{
    return ::rename(from.c_str(), to.c_str()) == 0;
}

std::intptr_t queue_disk_open_append(const std::string &path, std::size_t size)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return -1;
    struct stat st;
    // The length must match what the caller just wrote, so appended lines follow exactly that
    // text. Root may open another user's file.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<std::size_t>(st.st_size) != size ||
        (st.st_uid != ::geteuid() && ::geteuid() != 0)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

int queue_disk_append(std::intptr_t file, const std::string &bytes)
{
    const int fd = static_cast<int>(file);
    // A failure of either call answers 0, though part of the bytes may already be in the file.
    return write_all(fd, bytes) && ::fdatasync(fd) == 0;
}

void queue_disk_close(std::intptr_t file)
{
    if (file >= 0)
        ::close(static_cast<int>(file));
}
