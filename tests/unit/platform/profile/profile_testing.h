// Helpers for the profile tests: a private temporary folder and whole-file reads and writes.
#pragma once

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/profile/profile_disk.h"

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace profile_testing {

// A fresh folder under $TMPDIR (or /tmp), removed with everything in it at the end.
class TempDir {
public:
    TempDir()
    {
        const char *tmp = std::getenv("TMPDIR");
        std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/kavsh-test-XXXXXX";
        if (!mkdtemp(tmpl.data()))
            ADD_FAILURE() << "mkdtemp failed";
        path_ = tmpl;
    }
    ~TempDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    const std::string &path() const { return path_; }
    std::string file(const std::string &name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

inline bool exists(const std::string &path)
{
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

inline std::string slurp(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void spit(const std::string &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A test name from a case's description: letters and digits kept, everything else '_'.
struct CaseName {
    template <class P> std::string operator()(const ::testing::TestParamInfo<P> &info) const
    {
        std::string out;
        for (const char *p = info.param.name; *p; p++)
            out += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return out;
    }
};

// Records the durability calls of a replace, in order, and makes them.
inline std::vector<std::string> *calls = nullptr;
inline int recording_fsync(int fd)
{
    struct stat st;
    fstat(fd, &st);
    calls->push_back(S_ISDIR(st.st_mode) ? "fsync folder" : "fsync file");
    return ::fsync(fd);
}
inline int recording_rename(const char *from, const char *to)
{
    calls->push_back("rename");
    return ::rename(from, to);
}

class Recorder {
public:
    Recorder() : saved_(profile::disk_calls)
    {
        calls = &log;
        profile::disk_calls = {recording_fsync, recording_rename};
    }
    ~Recorder()
    {
        profile::disk_calls = saved_;
        calls = nullptr;
    }
    int renames() const { return static_cast<int>(std::count(log.begin(), log.end(), "rename")); }
    std::vector<std::string> log;

private:
    profile::DiskCalls saved_;
};

} // namespace profile_testing
