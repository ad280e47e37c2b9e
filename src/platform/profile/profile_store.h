// Profile files on disk: where a name lives, the parse cache, and the atomic replace.
//
//   resolve(name)        the path of a profile name: a name without '/' lives in
//                        $XDG_CONFIG_HOME (default ~/.config); "" when there is none
//   load(path)           the parse of the file, reused while the file is unchanged on disk;
//                        null when it is missing, not a regular file or unreadable
//   copy_value(...)      the value of a key cut to cap - 1 bytes and terminated, answering its
//                        length; -1 when the file, the section or the key is missing
//   store(path, s, k, v) one write: 1 when the file now holds it, 0 when refused or failed
//                        (the file then is exactly as it was); make_folder creates the
//                        file's missing folders first
//   clear_cache()        forgets every parse (for tests and benchmarks)
//
// Not thread-safe beyond its own lock: one process, one caller at a time per file.
#pragma once

#include "platform/profile/profile_doc.h"

#include <string>

namespace profile {

std::string resolve(const char *name);

// The returned document stays valid until the next call into this module.
const Doc *load(const std::string &path);

// section and key must not be null; cap must be at least 1.
int copy_value(const std::string &path, const char *section, const char *key, char *out,
               std::size_t cap);

int store(const std::string &path, const char *section, const char *key, const char *value,
          bool make_folder);

void clear_cache();

} // namespace profile
