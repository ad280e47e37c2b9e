// Helpers for the loader tests: a private temporary folder, files, the stand-in's record.
#pragma once

#include "platform/loader/queue_file.h"

#include <string>
#include <vector>

struct TempDir {
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    std::string path;
    std::string operator/(const std::string &name) const { return path + "/" + name; }
};

void write_file(const std::string &path, const std::string &text, unsigned mode = 0644);
std::string read_file(const std::string &path);
bool exists(const std::string &path);

// The stand-in program built beside the tests, or "" when it has not been built.
std::string stand_in();

// The pids of this process's children that /proc still lists (zombies included).
std::vector<int> own_children();

// Waits up to a few seconds until /proc lists exactly these children of ours (in /proc order),
// without reaping any itself.
bool children_are(const std::vector<int> &expected);
inline bool children_gone() { return children_are({}); }

// Restores the current directory and an environment variable when it goes out of scope.
struct KeepCwd {
    KeepCwd();
    ~KeepCwd();
    std::string saved;
};
struct KeepEnv {
    explicit KeepEnv(const char *name);
    ~KeepEnv();
    std::string name, value;
    bool was_set;
};

// The queue kept in folder as the next start reads it: queue.json whole and its journal applied
// (of its generation, every line but a torn last one) or superseded by it. false when either is
// not so.
bool queue_on_disk(const std::string &folder, QueueFile &q);
