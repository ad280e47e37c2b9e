// The per-user instance check.
//
// The running kavsh of a user holds a file lock on "kavsh.lock" in $XDG_RUNTIME_DIR, or, when
// that is unset, relative, missing, not a directory or not writable, in the profile's folder
// ($XDG_CONFIG_HOME when absolute, else ~/.config; created if missing). The lock dies with the process, so
// a killed instance never blocks the next start.
#pragma once

// 1 when this process now holds the lock (kept for the life of the process, or until
// instance_release), 0 when another running kavsh holds it. When no lock file can be made at
// all, answers 1 as well: a missing guard must not keep the user from working.
int instance_acquire(void);

// Gives the lock up (for tests); harmless when not held.
void instance_release(void);

// The folder of the lock that instance_acquire last took or found held by another kavsh; ""
// when it found no place for one.
const char *instance_lock_folder(void);
