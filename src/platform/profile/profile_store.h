// Profile files on disk: where a name lives, the parse cache, pending writes and the flush.
// The same on every system: the file work under it is profile_files.h's.
//
//   resolve(name)        the path of a profile name: a name without a folder lives in the
//                        profile folder (POSIX: $XDG_CONFIG_HOME, default ~/.config, a relative
//                        value counting as unset; Windows: %APPDATA%\kavsh); "" when there is
//                        none. Fixed for a whole session.
//   real_folder(name)    the folder the profile lives in, after its links ("" when it has no
//                        place): the instance lock is taken there
//   load(path)           the parse of the file with this process's pending writes applied;
//                        null when there is neither a readable file nor a pending write
//   copy_value(name,...) the value of a key in the profile named name (placed as resolve_fixed
//                        places it) cut to cap - 1 bytes and terminated, answering its length;
//                        -1 when the place, the file, the section or the key is missing
//   store(path, s, k, v) one write: 1 when it is taken, 0 when refused (the file then is exactly
//                        as it was); make_folder creates the file's missing folders at the flush
//   flush(path)          brings the pending writes of path to the disk as one replace: 1 when
//                        nothing of it is pending any more
//   begin_full_save(path) the writes to path that follow, up to end_full_save(path), are the
//                        program's whole save: in a session they take the place of the
//                        previous whole save's writes, made anew on the file as it was before
//                        the session (or as another writer left it), after the session's other
//                        writes. So a save repeated after every change leaves the file a single
//                        save would. 0 when the file is unusable
//   clear_cache()        forgets every parse and every pending write (for tests and benchmarks)
//
// A flush whose result is the file's bytes as they are replaces nothing.
// Outside a session every store is flushed at once. Inside one (begin_session .. end_session,
// the run of the program), writes stay in memory until the next flush: after the message being
// handled (message_handled, unless the entry's policy defers it), before a program starts (flush_all), and at the end. Reads then
// check the file for outside changes once per message, not per call.
//
// Not thread-safe beyond its own lock: one process, one caller at a time per file.
#pragma once

#include "platform/profile/profile_doc.h"

#include <cstdint>
#include <ctime>
#include <string>

namespace profile {

std::string resolve(const char *name);
// The same, kept for the last name while a session fixes the place (valid until the next call).
const std::string &resolve_fixed(const char *name);
std::string real_folder(const char *name);

// The returned document stays valid until the next call into this module.
const Doc *load(const std::string &path);

// section and key must not be null; cap must be at least 1.
int copy_value(const char *name, const char *section, const char *key, char *out,
               std::size_t cap);

int store(const std::string &path, const char *section, const char *key, const char *value,
          bool make_folder);

int begin_full_save(const std::string &path);
void end_full_save(const std::string &path);
int flush(const std::string &path);
int flush_all(); // every profile of this process; 1 when nothing is pending any more

void begin_session();
int end_session(); // flushes; answers like flush_all
// A message has been handled: the file is looked at afresh from here on; flush: the writes
// reach the disk now (else they wait for a later flush).
void message_handled(bool flush = true);

void clear_cache();

// The mechanism behind the cache's freshness, open to tests: a file system with coarse
// timestamps cannot be had on demand, so they check the decision itself.
namespace freshness {

// What tells one state of a file from another without reading it: the file's identity, size
// and modification and change times.
struct Stamp {
    std::uint64_t dev;
    std::uint64_t ino;
    std::int64_t size;
    timespec mtim, ctim;
};

bool same(const Stamp &a, const Stamp &b);
timespec now(); // now_clock's answer, or the real time

// True while a same-size rewrite could still carry the stamp of bytes read at read_at: within
// 50 ms of the modification time, or 2 s when the file system keeps whole seconds only.
bool is_racy(const Stamp &s, const timespec &read_at);

// True when a parse stamped cached (racy: it was taken within that window) may answer for a
// file that now shows current, without reading its bytes again.
bool may_reuse(const Stamp &cached, bool racy, const Stamp &current);

// The clock the cache stamps its reads with; tests may set their own (null: the real one).
extern timespec (*now_clock)();

} // namespace freshness

} // namespace profile
