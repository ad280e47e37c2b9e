// The disk side of a profile on POSIX systems: following links safely, the write lock beside
// the file, and the atomic replace. profile_disk.cpp also answers profile_files.h with them.
//
// Calling sequence of one flush (profile_store.cpp drives it):
//
//   WriteLock lock;  lock.take(target)     the lock beside the file; every writer takes it
//   ... read the file afresh, apply the pending writes ...
//   replace_file(target, bytes, &old)      temporary file, fsync, rename, fsync of the folder
//   lock.release()                         (or the destructor): the lock file is removed
//
// The lock and the replace are the safe-file module's (os/safe_file.h), whose top comment tells
// the states of the temporary file; the lock file is removed at release.
#pragma once

#include "platform/os/safe_file.h"
#include "platform/profile/profile_store.h"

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
    // Takes the lock file beside target (safe_file.h), waiting up to five seconds for another
    // writer; it is removed at release. false, with a line on standard error, when the lock
    // file is not a regular file of the user's or cannot be had.
    bool take(const std::string &target);
    void release();

private:
    LockFile lock_;
};

// Replaces target by bytes (see the top of this file), keeping old's mode, owner and attributes;
// old is the current file's status, or null when there is none (then the umask's mode). 1 when the new file is in place, else 0 with the old file whole.
int replace_file(const std::string &target, const std::string &bytes, const struct stat *old);

// Removes the temporary files of crashed writers beside target (".NAME.XXXXXX", regular, the
// user's, not locked by a live writer). Call with the write lock held.
void remove_leftovers(const std::string &target);

// The calls whose order makes a replace durable, replaceable by tests and benchmarks that
// record them. Each does what the system call of its name does.
using DiskCalls = SafeFileCalls;
extern DiskCalls &disk_calls; // safe_file_calls

namespace freshness {

Stamp stamp_of(const struct stat &st);

// The stat() a file is looked at with before a parse of it is reused; tests may set their own
// (null: the real one).
extern int (*stat_call)(const char *path, struct stat *st);

} // namespace freshness

} // namespace profile
