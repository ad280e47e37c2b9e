// The instance check, one running kavsh per profile.
//
// The running kavsh holds a file lock on "kavsh.lock" beside its profile (in the folder of
// kavsh.ini, after its links; the folder is created if missing) and a lock on that folder
// itself, so neither a different environment nor a lock file deleted or replaced while it runs
// lets a second kavsh share the profile. As before, it also holds "kavsh.lock" in an absolute,
// writable $XDG_RUNTIME_DIR: one kavsh per desktop session (a runtime folder that is the
// profile's folder gives one lock file, taken once: a process never finds itself holding it).
// A lock file is opened without following links, with mode 0600, and must be a regular file of
// the user's; one that is not is never used, and instance_problem says so. The locks die with
// the process, so a killed instance never blocks the next start.
#pragma once

#include <string>

// profile_folder is the folder of the profile the instance guards, after its links ("" when the
// profile has no place); the entry names it.
//
// 1 when this process now holds the lock (kept for the life of the process, or until
// instance_release), 0 when another running kavsh holds it. When no lock can be had at all,
// answers 1 as well: a missing guard must not keep the user from working.
int instance_acquire(const std::string &profile_folder);

// The process holding the lock when instance_acquire answered 0 (from /proc/locks: a process of
// this user); 0 when it is not known.
long instance_holder(void);

// Gives the lock up (for tests); harmless when not held.
void instance_release(void);

// The lock file's path beside the profile in profile_folder ("" when there is no profile
// folder). A hand-over between instances may live beside it.
std::string instance_lock_path(const std::string &profile_folder);

// The folder of the lock that instance_acquire last took or found held by another kavsh (the
// runtime folder's when that one is in use, else the profile's); "" when it found no place for
// one. The hand-over between instances lives there.
const char *instance_lock_folder(void);

// What was wrong with the lock at the last instance_acquire and what kavsh did instead, one
// line in German and one in English; "" when nothing was. Already said on standard error.
const std::string &instance_problem(void);
