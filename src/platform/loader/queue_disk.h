// The queue's file work, one implementation per system: loader/queue_disk.cpp over POSIX (the
// safe files of os/safe_file.h, fsync), win32/queue_disk.cpp over Win32 (the profile's atomic
// replace, FlushFileBuffers). The queue file and its journal (queue_file.h, queue_journal.h)
// decide what is written; these calls only replace, rename and append (and, for each system,
// queue_read_text of queue_file.h reads).
#pragma once

#include <cstdint>
#include <string>

// The path of the file name in the folder of the file at path.
std::string queue_disk_beside(const std::string &path, const char *name);

// The lock of the queue's files beside the queue file at path ("queue.lock"), held while the
// object lives; waits up to QUEUE_LOCK_WAIT_MS for another holder.
class QueueDiskLock {
public:
    explicit QueueDiskLock(const std::string &path);
    ~QueueDiskLock();
    QueueDiskLock(const QueueDiskLock &) = delete;
    QueueDiskLock &operator=(const QueueDiskLock &) = delete;
    bool held() const { return handle_ != -1; }

private:
    std::intptr_t handle_ = -1;
};

// Takes the queue file at path for this process while it runs ("queue.owner" beside it, held
// open): false when another process keeps it (two kavsh on two profiles with one state folder),
// or the owner file cannot be used. Taking another path lets the one before go.
bool queue_disk_own(const std::string &path);

// Removes what writers killed before their replace left beside target. Call with the lock held.
void queue_disk_tidy(const std::string &target);
// Replaces target by bytes in one step (a temporary beside it, on disk, then put in its place):
// 1 when the new file is in place, else 0 with the old file whole. Only the user may read it.
int queue_disk_replace(const std::string &target, const std::string &bytes);
// Whether anything is at path (a link is not followed).
bool queue_disk_exists(const std::string &path);
// Renames from to the free name to: false when it cannot.
bool queue_disk_rename(const std::string &from, const std::string &to);

// Opens the regular file of the user's at path for appending; -1 (not open) unless its length
// is size.
std::intptr_t queue_disk_open_append(const std::string &path, std::size_t size);
// Appends bytes, on disk before it answers 1.
int queue_disk_append(std::intptr_t file, const std::string &bytes);
void queue_disk_close(std::intptr_t file);
