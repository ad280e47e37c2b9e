// The run record on disk: runs.jsonl and the output files, trimmed to the newest runs.
#include "platform/loader/run_store.h"

#include "platform/os/fd_write.h"
#include "platform/os/folders.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char RECORD[] = "runs.jsonl";

// Appends s to out as a JSON string. A byte that is no part of UTF-8 becomes the escape of the
// lone surrogate U+DC80 + (byte - 0x80), "\udce9" for 0xe9, so that the bytes can be had back
// (Python: json.loads(line)["cwd"].encode("utf-8", "surrogateescape")).
void json_string(std::string &out, const std::string &s)
{
    out += '"';
    const unsigned char *p = reinterpret_cast<const unsigned char *>(s.data());
    const unsigned char *end = p + s.size();
    while (p < end) {
        unsigned char c = *p;
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
            ++p;
        } else if (c < 0x20 || c == 0x7f) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
            ++p;
        } else if (c < 0x80) {
            out += static_cast<char>(c);
            ++p;
        } else {
            // A whole, shortest-form UTF-8 sequence is copied; anything else is one bad byte.
            int len = c >= 0xc2 && c <= 0xdf ? 2 : c >= 0xe0 && c <= 0xef ? 3
                    : c >= 0xf0 && c <= 0xf4 ? 4 : 0;
            bool ok = len > 0 && end - p >= len;
            for (int i = 1; ok && i < len; ++i)
                ok = (p[i] & 0xc0) == 0x80;
            if (ok && len == 3)
                ok = !(c == 0xe0 && p[1] < 0xa0) && !(c == 0xed && p[1] >= 0xa0);
            if (ok && len == 4)
                ok = !(c == 0xf0 && p[1] < 0x90) && !(c == 0xf4 && p[1] >= 0x90);
            if (ok) {
                out.append(reinterpret_cast<const char *>(p), len);
                p += len;
            } else {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\udc%02x", c);
                out += buf;
                ++p;
            }
        }
    }
    out += '"';
}

// ISO 8601 local time with its zone: 2026-12-22T11:05:03+01:00.
std::string iso_time(std::chrono::system_clock::time_point t)
{
    std::time_t secs = std::chrono::system_clock::to_time_t(t);
    std::tm local{};
    localtime_r(&secs, &local);
    char buf[40];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S%z", &local);
    std::string s = buf;
    if (s.size() >= 5)
        s.insert(s.size() - 2, ":"); // +0100 -> +01:00
    return s;
}

} // namespace

namespace {

// Writes bytes to a new file path (never over an existing one or through a link).
bool write_new_file(const std::string &path, const std::string &bytes)
{
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    bool ok = write_all(fd, bytes);
    ok = ::close(fd) == 0 && ok;
    if (!ok)
        ::unlink(path.c_str());
    return ok;
}

// Reads the regular file at path into text; a missing file reads as empty. false when it is
// there and cannot be read whole.
bool read_whole(const std::string &path, std::string &text)
{
    text.clear();
    // Never blocks on something planted in the record's place (a pipe opens at once here and is
    // then refused as no regular file).
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT;
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    char buf[65536];
    ssize_t n = 0;
    while (ok && ((n = ::read(fd, buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR)))
        if (n > 0)
            text.append(buf, static_cast<std::size_t>(n));
    ::close(fd);
    return ok && n == 0;
}

// The output file a record line names, as a bare file name ("" when none).
std::string output_name_of(const std::string &line)
{
    static const char key[] = "\"output\":\"";
    std::size_t at = line.rfind(key);
    if (at == std::string::npos)
        return "";
    at += sizeof key - 1;
    std::size_t end = line.find('"', at);
    std::string path = line.substr(at, end == std::string::npos ? 0 : end - at);
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Output files are named by the store: digits, '-', ".out".
bool is_output_name(const char *name)
{
    std::size_t n = std::strlen(name);
    if (n < 5 || std::strcmp(name + n - 4, ".out") != 0)
        return false;
    for (std::size_t i = 0; i + 4 < n; ++i)
        if (!(name[i] >= '0' && name[i] <= '9') && name[i] != '-')
            return false;
    return true;
}

// Removes the output files of the folder that no kept line names.
void delete_unnamed_outputs(const std::string &folder, const std::set<std::string> &kept)
{
    DIR *d = ::opendir(folder.c_str());
    if (!d)
        return;
    while (dirent *e = ::readdir(d))
        if (is_output_name(e->d_name) && !kept.count(e->d_name))
            ::unlinkat(::dirfd(d), e->d_name, 0);
    ::closedir(d);
}

} // namespace

std::string run_store_folder()
{
    const char *state = std::getenv("XDG_STATE_HOME");
    if (state && state[0] == '/')
        return std::string(state) + "/kavsh";
    const char *home = std::getenv("HOME");
    if (home && home[0] == '/')
        return std::string(home) + "/.local/state/kavsh";
    return "";
}

std::string run_json_line(const RunInfo &run, const std::string &outputFile)
{
    const bool started = run.state != RunState::NotStarted;
    const bool ended = run.state == RunState::Exited || run.state == RunState::Signalled;
    std::string line = "{\"program\":";
    json_string(line, run.program);
    line += ",\"args\":[";
    for (std::size_t i = 0; i < run.args.size(); ++i) {
        if (i)
            line += ',';
        json_string(line, run.args[i]);
    }
    line += "],\"cwd\":";
    json_string(line, run.cwd);
    line += ",\"started\":";
    json_string(line, iso_time(run.started));
    line += ",\"pid\":" + (started ? std::to_string(run.pid) : std::string("null"));
    line += ",\"ended\":";
    if (ended)
        json_string(line, iso_time(run.ended));
    else
        line += "null";
    line += ",\"exit\":" +
            (run.state == RunState::Exited ? std::to_string(run.exitCode) : std::string("null"));
    line += ",\"signal\":";
    if (run.state == RunState::Signalled)
        json_string(line, run_signal_name(run.signal));
    else
        line += "null";
    line += ",\"seconds\":";
    if (ended) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.3f", std::isfinite(run.seconds) ? run.seconds : 0.0);
        line += buf;
    } else {
        line += "null";
    }
    line += ",\"output\":";
    if (outputFile.empty())
        line += "null";
    else
        json_string(line, outputFile);
    line += ",\"error\":";
    if (started)
        line += "null";
    else
        json_string(line, run_failure_text(run, false));
    return line + "}";
}

bool run_store(const std::string &folder, RunInfo &run)
{
    if (folder.empty() || !make_folders(folder))
        return false;
    // One store at a time, also across kavsh processes sharing the folder.
    int lock = ::open((folder + "/runs.lock").c_str(),
                      O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (lock < 0)
        return false;
    while (::flock(lock, LOCK_EX) != 0 && errno == EINTR) {
    }

    bool ok = true;
    std::string outputFile;
    if (run.state != RunState::NotStarted) {
        std::time_t secs = std::chrono::system_clock::to_time_t(run.started);
        std::tm local{};
        localtime_r(&secs, &local);
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
        outputFile = folder + "/" + stamp + "-" + std::to_string(run.pid) + "-" +
                     std::to_string(::getpid()) + "-" + std::to_string(run.id) + ".out";
        ok = write_new_file(outputFile, run.output);
    }

    // A record that is there but cannot be read (a link, a pipe, a read error) is left as it is:
    // replacing it would drop every run it holds. Only this run goes unrecorded.
    std::string old;
    if (ok)
        ok = read_whole(folder + "/" + RECORD, old);
    if (ok) {
        // The kept lines, the new one last; then one replace.
        std::vector<std::string> lines;
        for (std::size_t at = 0; at < old.size();) {
            std::size_t nl = old.find('\n', at);
            std::size_t end = nl == std::string::npos ? old.size() : nl;
            if (end > at)
                lines.push_back(old.substr(at, end - at));
            at = end + 1;
        }
        lines.push_back(run_json_line(run, outputFile));
        std::size_t first = lines.size() > RUNS_KEPT ? lines.size() - RUNS_KEPT : 0;
        std::string text;
        std::set<std::string> kept;
        for (std::size_t i = first; i < lines.size(); ++i) {
            text += lines[i] + "\n";
            kept.insert(output_name_of(lines[i]));
        }
        std::string tmp = folder + "/" + RECORD + ".tmp-" + std::to_string(::getpid());
        ::unlink(tmp.c_str());
        ok = write_new_file(tmp, text) &&
             ::rename(tmp.c_str(), (folder + "/" + RECORD).c_str()) == 0;
        if (!ok) {
            ::unlink(tmp.c_str());
        } else {
            delete_unnamed_outputs(folder, kept);
        }
    }
    if (!ok && !outputFile.empty())
        ::unlink(outputFile.c_str());
    ::close(lock);
    if (ok)
        run.outputFile = outputFile;
    return ok;
}
