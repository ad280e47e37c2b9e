// The disk side of a profile: following links safely, the write lock beside the file, and the
// atomic replace.
//
// Calling sequence of one flush (profile_store.cpp drives it):
//
//   WriteLock lock;  lock.take(target)     the lock beside the file; every writer takes it
//   ... read the file afresh, apply the pending writes ...
//   replace_file(target, bytes, &old)      temporary file, fsync, rename, fsync of the folder
//   lock.release()                         (or the destructor): the lock file is removed
//
// States of the temporary file ".NAME.XXXXXX": created (flock held, mode 0600) -> written ->
// mode, owner, extended attributes set -> fsync -> renamed over NAME. Every failure before the
// rename unlinks it; a writer killed before the rename leaves it behind, and the next writer,
// holding the write lock, removes it once no live writer holds its flock.
#pragma once

#include <string>
#include <sys/stat.h>

namespace profile {

// Why a profile cannot be written; ok when it can.
enum class DiskRefusal { ok, link_refused, not_regular, read_only };

// The file a name stands for after all symbolic links, as the kernel's protected-symlinks rule
// allows: a link in a sticky folder that others may write is followed only when it belongs to
// the user or to the folder's owner, and a dangling link there is never followed to create a
// file. "" for a loop, an unreadable or a refused link (why tells which, when given).
std::string follow_links(const std::string &path, DiskRefusal *why = nullptr);

// ok when the existing file st describes may be replaced at path: a regular file the user may
// write (mode, ACL, immutable) and whose owner has write permission on it (the read-only
// attribute, which holds for root too).
DiskRefusal may_replace(const std::string &path, const struct stat &st);

// The folder part of a path ("." when there is none).
std::string dir_of(const std::string &path);


// The write lock's path beside the profile: "DIR/.NAME.lock".
std::string write_lock_path(const std::string &target);

// The exclusive lock every writer of a profile holds while it reads, merges and replaces it.
class WriteLock {
public:
    WriteLock() = default;
    ~WriteLock() { release(); }
    WriteLock(const WriteLock &) = delete;
    WriteLock &operator=(const WriteLock &) = delete;

    // Opens (without following links, mode 0600) and locks the lock beside target, waiting up
    // to a few seconds for another writer. false, with a line on standard error, when the lock
    // file is not a regular file of the user's or cannot be had.
    bool take(const std::string &target);
    void release();

private:
    int fd_ = -1;
    std::string path_;
};

// Replaces target by bytes (see the top of this file). old is the current file's status, or
// null when there is none. 1 when the new file is in place, else 0 with the old file whole.
int replace_file(const std::string &target, const std::string &bytes, const struct stat *old);

// Removes the temporary files of crashed writers beside target (".NAME.XXXXXX", regular, the
// user's, not locked by a live writer). Call with the write lock held.
void remove_leftovers(const std::string &target);

// The calls whose order makes a replace durable, replaceable by tests and benchmarks that
// record them. Each does what the system call of its name does.
struct DiskCalls {
    int (*fsync)(int fd);
    int (*rename)(const char *from, const char *to);
};
extern DiskCalls disk_calls;

} // namespace profile
