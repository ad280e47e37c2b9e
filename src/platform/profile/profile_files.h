// The file work under the profile store, one implementation per system: profile_disk.cpp over
// POSIX, win32/profile.cpp over Win32. The store (profile_store.cpp) holds what is kept in
// memory and decides what a flush writes; these calls only look at, read and replace files.
//
//   home_folder()          where a profile named without a folder lives, "" when nowhere
//   names_folder(name)     whether a profile's name says its own folder
//   in_folder(dir, name)   the path of name in dir
//   real_folder(path)      the folder the file lives in, after its links
//   clock_now()            the real time, as file times count it
//   look(path, stamp)      the name looked at (links followed): a regular file and its stamp,
//                          something else, nothing, or a failure to look
//   read(path, ...)        the whole regular file with the stamp of the bytes read
//   write_target(path)     the file a write to path replaces ("" when it may not be written;
//                          a refused link says so on standard error)
//   may_replace(target)    whether the existing file at target may be replaced
//   Flush                  one flush's hold on a file: its folder made when asked, the write
//                          lock beside it (every writer takes it), the file as found under the
//                          lock, and the one atomic replace that keeps the old file's attributes
#pragma once

#include "platform/profile/profile_store.h"

#include <memory>
#include <string>

namespace profile::files {

using freshness::Stamp;

std::string home_folder();
bool names_folder(const char *name);
std::string in_folder(const std::string &folder, const char *name);
std::string real_folder(const std::string &path);

timespec clock_now();

enum class Look { file, other, missing, failed };
Look look(const std::string &path, Stamp &stamp);

// What read found at a path.
enum class Read {
    ok,
    missing,    // no such file
    not_opened, // the name could not be opened (a folder on the way unreadable, say)
    unusable    // opened, but not a regular file, unreadable or larger than profile::max_size
};
// read_at: the time the read began, for the stamp's freshness (profile_store.h).
Read read(const std::string &path, std::string &bytes, Stamp &stamp, timespec &read_at);

std::string write_target(const std::string &path);
bool may_replace(const std::string &target);

class Flush {
public:
    Flush();
    ~Flush();
    Flush(const Flush &) = delete;
    Flush &operator=(const Flush &) = delete;

    // Makes the file's missing folders when make_folder, follows path's links, takes the write
    // lock, removes what crashed writers left beside the file, and looks at it: true when it
    // may be replaced (or made). The lock is held until the object ends.
    bool begin(const std::string &path, bool make_folder);
    const std::string &target() const; // the file after its links
    bool exists() const;               // the file was there under the lock
    const Stamp &stamp() const;        // its stamp then (exists only)
    // Puts bytes in the file's place in one step: 1 when they are there, else 0 with the old
    // file whole.
    int replace(const std::string &bytes);

private:
    struct Hold; // the system's part
    std::unique_ptr<Hold> hold_;
};

} // namespace profile::files
