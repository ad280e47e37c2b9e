// Safe files: a lock file that cannot be turned against its user, and a file replaced whole.
//
// Calling sequence of a read-merge-replace (the profile, the run record):
//
//   LockFile lock;
//   lock.take(lock_path, wait_ms, remove)   open without following links, mode 0600, a regular
//                                           file of the user's, still the file at that name once
//                                           locked; waits up to wait_ms for another holder
//   remove_dead_temporaries(target)         temporaries of killed writers, with the lock held
//   ... read target afresh, merge ...
//   replace_file(target, bytes, &old, mode) temporary beside it, fsync, rename, fsync of folder
//   lock.release()                          (or the destructor); with remove, the lock file goes
//
// A lock kept for the life of the process (the instance lock) takes lock_file_take's descriptor
// and keeps it open.
//
// States of the temporary ".NAME.tmpXXXXXX": created (flock held, mode 0600) -> written -> mode,
// owner, extended attributes set -> fsync -> renamed over NAME. Every failure before the rename
// unlinks it; a writer killed before the rename leaves it behind, and the next writer, holding
// the lock, removes it once no live writer holds its flock.
#pragma once

#include <string>
#include <sys/stat.h>
#include <sys/types.h>

// The folder part of a path ("." when there is none).
std::string folder_of(const std::string &path);

// What taking a lock file came to.
enum class LockTake {
    held,     // locked now
    busy,     // another process held it for all of the wait
    not_ours, // a link, a folder, another user's file: never used
    failed,   // it cannot be made (no folder, no permission) or cannot be locked
};

// Opens (creating it, mode 0600, without following links) and locks the lock file at path,
// retrying up to wait_ms (0: once) while another process holds it. On held, *fd is the open,
// locked, close-on-exec descriptor; closing it drops the lock.
LockTake lock_file_take(const std::string &path, int wait_ms, int *fd);

// What is wrong with the lock file at path (not_ours, busy, failed) and then (what kavsh does
// instead), one line in German and one in English, as a box or standard error shows it.
std::string lock_file_problem(const std::string &path, LockTake why, const char *then_de,
                              const char *then_en);
// lock_file_problem on standard error, each line after "kavsh: ".
void lock_file_warn(const std::string &path, LockTake why, const char *then_de,
                    const char *then_en);

// A lock file held while the object lives (see the calling sequence above).
class LockFile {
public:
    LockFile() = default;
    ~LockFile() { release(); }
    LockFile(const LockFile &) = delete;
    LockFile &operator=(const LockFile &) = delete;

    // remove: the lock file is unlinked at release, while still held, so a writer waiting on it
    // finds its name gone after locking and takes a new one.
    LockTake take(const std::string &path, int wait_ms, bool remove);
    void release();
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
    bool remove_ = false;
    std::string path_;
};

// The mode a new file gets from the process's umask (0666 less the umask), read without
// changing the umask.
mode_t umask_file_mode();

// Replaces target by bytes (see the top of this file). old is the current file's status, whose
// mode, owner and extended attributes (the ACL) the new file keeps, or null: then the new file
// gets mode, and as root in a folder of another user's it is given to that user. 1 when the new
// file is in place, else 0 with the old file whole.
int replace_file(const std::string &target, const std::string &bytes, const struct stat *old,
                 mode_t mode);

// Removes the temporaries of killed writers beside target (".NAME.tmpXXXXXX", regular, the
// user's, not locked by a live writer). Call with target's lock held.
void remove_dead_temporaries(const std::string &target);

// True when this process runs as root and the folder dir (or, where it is missing, the nearest
// folder above it) belongs to another user: what root made there the user could not use.
bool root_in_others_folder(const std::string &dir);

// The calls whose order makes a replace durable, replaceable by tests and benchmarks that
// record them. Each does what the system call of its name does.
struct SafeFileCalls {
    int (*fsync)(int fd);
    int (*rename)(const char *from, const char *to);
};
extern SafeFileCalls safe_file_calls;
