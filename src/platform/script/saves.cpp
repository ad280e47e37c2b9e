// The editors' save styles.
#include "platform/script/saves.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace script {
namespace {

// Writes bytes to fd whole; false on an error.
bool write_whole(int fd, const std::string &bytes)
{
    std::size_t done = 0;
    // write() may take fewer bytes than asked, so each pass resumes at done until the whole string
    // is out. An empty string makes no call and counts as success.
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Creates or truncates path and writes bytes in one write.
bool write_file(const std::string &path, const std::string &bytes)
{
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    bool ok = write_whole(fd, bytes);
    // close() stands first so that fd is closed even after a failed write; an error from either
    // makes the result false.
    return ::close(fd) == 0 && ok;
}

// A temporary beside path from a mkstemp pattern's leading part, written with bytes; its name.
bool write_temporary(const std::string &path, const char *prefix, const std::string &bytes,
                     std::string &name)
{
    const std::size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    // The temporary shares path's directory, so the later rename() stays within one directory. For
    // "a/b.txt" and "sed" the pattern is "a/sedXXXXXX"; without a slash it is relative to the
    // working directory.
    name = dir + prefix + "XXXXXX";
    // mkstemp() fills in the X's inside name itself, which is how the caller learns what to
    // rename.
    int fd = ::mkstemp(name.data());
    if (fd < 0)
        return false;
    // mkstemp() creates the file readable by its owner alone; fchmod() widens that before the file
    // takes path's place.
    bool ok = write_whole(fd, bytes) && ::fchmod(fd, 0644) == 0;
    return ::close(fd) == 0 && ok;
}

std::string folder_of(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string name_of(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

bool save_in_style(const std::string &style, const std::string &path, const std::string &text)
{
    const std::string bytes = text + "\n";
    std::string temp;
    if (style == "plain")
        return write_file(path, bytes);
    if (style == "vim") {
        // Moving the old file aside makes write_file create a new inode at path. The rename's
        // result is ignored, so a first save with no old file still works.
        const std::string backup = path + "~";
        ::rename(path.c_str(), backup.c_str());
        bool ok = write_file(path, bytes);
        ::unlink(backup.c_str());
        return ok;
    }
    // rename() swaps the finished file in atomically: a reader of path sees the old text or the
    // new, never a part.
    if (style == "gedit")
        return write_temporary(path, ".goutputstream-", bytes, temp) &&
               ::rename(temp.c_str(), path.c_str()) == 0;
    if (style == "sed")
        return write_temporary(path, "sed", bytes, temp) &&
               ::rename(temp.c_str(), path.c_str()) == 0;
    if (style == "jetbrains") {
        const std::string tilde = path + "~";
        return write_file(tilde, bytes) && ::rename(tilde.c_str(), path.c_str()) == 0;
    }
    if (style == "emacs") {
        const std::string lock = folder_of(path) + ".#" + name_of(path);
        const std::string autosave = folder_of(path) + "#" + name_of(path) + "#";
        const std::string backup = path + "~";
        // The lock is a symlink whose target is just text. symlink() fails if the name exists; the
        // result is then false, but the remaining steps still run.
        bool ok = ::symlink("user@host.1234:1700000000", lock.c_str()) == 0;
        ok = write_file(autosave, bytes) && ok;
        ::rename(path.c_str(), backup.c_str());
        ok = write_file(path, bytes) && ok;
        ::unlink(autosave.c_str());
        ::unlink(lock.c_str());
        return ok;
    }
    if (style == "chunks") {
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0)
            return false;
        bool ok = true;
        // The + 1 rounds up, giving at most three pieces and a step that is never 0: 10 bytes go
        // out as 4, 4 and 2.
        const std::size_t third = bytes.size() / 3 + 1;
        for (std::size_t at = 0; at < bytes.size(); at += third) {
            if (at > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(40));
            ok = write_whole(fd, bytes.substr(at, third)) && ok;
        }
        return ::close(fd) == 0 && ok;
    }
    return false;
}

bool save_burst(const std::string &path, int count, int ms)
{
    const auto start = std::chrono::steady_clock::now();
    bool ok = true;
    for (int i = 0; i < count; i++) {
        // Each time is counted from start, so slow writes don't add up. With count 4 and ms 1000
        // the saves fall due at 0, 250, 500 and 750 ms.
        std::this_thread::sleep_until(start + std::chrono::microseconds(
                                                  static_cast<long long>(ms) * 1000 * i / count));
        ok = write_file(path, "save " + std::to_string(i + 1) + "\n") && ok;
    }
    return ok;
}

} // namespace script
