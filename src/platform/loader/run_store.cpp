// The run record on disk: runs.jsonl and the output files, trimmed to the newest runs.
#include "platform/loader/run_store.h"

#include "platform/loader/record_line.h"
#include "platform/os/fd_write.h"
#include "platform/os/folders.h"
#include "platform/os/safe_file.h"
#include "platform/utf8.h"

#include <atomic>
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

std::string run_time_text(std::chrono::system_clock::time_point t) { return iso_time(t); }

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

// Removes the "runs.jsonl.tmp-PID" files of stores killed before their rename, as earlier
// versions named their temporaries. Called with the record's lock held, so none is live.
void remove_pid_temporaries(const std::string &folder)
{
    DIR *d = ::opendir(folder.c_str());
    if (!d)
        return;
    const std::string prefix = std::string(RECORD) + ".tmp-";
    while (dirent *e = ::readdir(d)) {
        const char *rest = e->d_name + prefix.size();
        if (std::strncmp(e->d_name, prefix.c_str(), prefix.size()) != 0 || !*rest ||
            std::strspn(rest, "0123456789") != std::strlen(rest))
            continue;
        struct stat st;
        if (::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(st.st_mode) && st.st_uid == ::geteuid())
            ::unlinkat(::dirfd(d), e->d_name, 0);
    }
    ::closedir(d);
}

// Says on standard error, once in the process, why the record is not kept.
void say_once(const std::string &german, const std::string &english)
{
    static std::atomic<bool> said{false};
    if (!said.exchange(true))
        std::fprintf(stderr, "kavsh: %s\nkavsh: %s\n", german.c_str(), english.c_str());
}

long long steady_ms()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Until when a store does not wait for the lock: one that waited in vain shortens the next few,
// so a row of stores (those at exit) cannot add up to a long wait.
std::atomic<long long> busy_until{0};

} // namespace


namespace {

using record_line::string_of;
using record_line::value_at;

// The time run_time_text wrote, back as a time point (the epoch when it cannot be read).
std::chrono::system_clock::time_point time_back(const std::string &text)
{
    std::tm t{};
    int zh = 0, zm = 0;
    char sign = '+';
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c%2d:%2d", &t.tm_year, &t.tm_mon,
                    &t.tm_mday, &t.tm_hour, &t.tm_min, &t.tm_sec, &sign, &zh, &zm) != 9)
        return {};
    t.tm_year -= 1900;
    t.tm_mon -= 1;
    const long zone = (sign == '-' ? -1 : 1) * (zh * 3600L + zm * 60L);
    return std::chrono::system_clock::from_time_t(::timegm(&t) - zone);
}

} // namespace

bool run_store_find(const std::string &folder, const std::string &started, int pid, RunInfo &run)
{
    std::string record;
    if (started.empty() || !read_whole(folder + "/" + RECORD, record))
        return false;
    std::string wanted = "\"started\":";
    json_string(wanted, started);
    wanted += ",\"pid\":" + (pid ? std::to_string(pid) : std::string("null")) + ",";
    const std::size_t hit = record.rfind(wanted);
    if (hit == std::string::npos)
        return false;
    const std::size_t from = record.rfind('\n', hit);
    const std::size_t begin = from == std::string::npos ? 0 : from + 1;
    const std::string line = record.substr(begin, record.find('\n', hit) - begin);
    RunInfo r;
    std::string ended, signal, output, error;
    if (!string_of(line, "program", r.program) || !string_of(line, "cwd", r.cwd) ||
        !string_of(line, "ended", ended) || !string_of(line, "signal", signal) ||
        !string_of(line, "output", output) || !string_of(line, "error", error))
        return false;
    if (!record_line::strings_of(line, "args", r.args))
        return false;
    r.cmdLine = r.program;
    for (const std::string &w : r.args)
        r.cmdLine += " " + w;
    r.pid = pid;
    r.started = time_back(started);
    r.ended = ended.empty() ? r.started : time_back(ended);
    const std::size_t exitAt = value_at(line, "exit"), secondsAt = value_at(line, "seconds");
    if (secondsAt != std::string::npos)
        r.seconds = std::strtod(line.c_str() + secondsAt, nullptr);
    if (!error.empty()) {
        r.state = RunState::NotStarted;
        r.output = error;
    } else if (!signal.empty()) {
        r.state = RunState::Signalled;
        for (int n = 1; n < 65; ++n)
            if (run_signal_name(n) == signal)
                r.signal = n;
    } else if (exitAt != std::string::npos && line.compare(exitAt, 4, "null") != 0) {
        r.state = RunState::Exited;
        r.exitCode = std::atoi(line.c_str() + exitAt);
    } else {
        r.state = RunState::LeftRunning;
    }
    if (!output.empty()) {
        r.outputFile = output;
        r.captured = run_output_read(output, r.output, r.outputSpans);
    }
    run = std::move(r);
    return true;
}

bool run_store_prepare_folder(const std::string &folder)
{
    if (folder.empty())
        return false;
    if (root_in_others_folder(folder)) {
        say_once("kavsh läuft als root mit dem Ordner eines anderen Benutzers (" + folder +
                     ") und legt dort nichts an; die Läufe werden nur im Fenster gezeigt, "
                     "nicht aufgezeichnet.",
                 "kavsh runs as root with another user's folder (" + folder +
                     ") and makes nothing there; runs are shown in the window only, not "
                     "recorded.");
        return false;
    }
    struct stat st;
    if (!make_folders(folder) || ::stat(folder.c_str(), &st) != 0 || st.st_uid != ::geteuid() ||
        ::access(folder.c_str(), W_OK | X_OK) != 0) {
        say_once("Der Protokollordner " + folder + " ist nicht anzulegen, nicht des Benutzers "
                     "oder nicht zu beschreiben; die Läufe werden nicht aufgezeichnet.",
                 "The record folder " + folder + " cannot be made, is not this user's or "
                     "cannot be written to; runs are not recorded.");
        return false;
    }
    // Private whoever made it (a file manager, an earlier "mkdir"): the record names every file
    // the user converted.
    if ((st.st_mode & 077) && ::chmod(folder.c_str(), st.st_mode & 0700) != 0)
        return false;
    return true;
}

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
    if (!run_store_prepare_folder(folder))
        return false;
    const std::string record = folder + "/" + RECORD, lockPath = folder + "/runs.lock";
    // One store at a time, also across kavsh processes sharing the folder; never an endless
    // wait, as the reaper and kavsh's exit wait for the store.
    LockFile lock;
    LockTake got = lock.take(lockPath, steady_ms() < busy_until ? 0 : RUN_STORE_WAIT_MS, false);
    if (got != LockTake::held) {
        if (got == LockTake::busy)
            busy_until = steady_ms() + 10 * RUN_STORE_WAIT_MS;
        lock_file_warn(lockPath, got, "dieser Lauf wird nicht aufgezeichnet.",
                       "this run is not recorded.");
        return false;
    }
    remove_dead_temporaries(record);
    remove_pid_temporaries(folder);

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
        ok = write_new_file(outputFile, run_output_encode(run.output, run.outputSpans));
    }

    // A record that is there but cannot be read (a link, a pipe, a read error) is left as it is:
    // replacing it would drop every run it holds. Only this run goes unrecorded.
    std::string old;
    if (ok)
        ok = read_whole(record, old);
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
        ok = replace_file(record, text, nullptr, 0600) == 1;
        if (ok)
            delete_unnamed_outputs(folder, kept);
    }
    if (!ok && !outputFile.empty())
        ::unlink(outputFile.c_str());
    if (ok)
        run.outputFile = outputFile;
    return ok;
}

bool run_output_read(const std::string &path, std::string &text, std::vector<OutputSpan> &spans)
{
    std::string file;
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !read_whole(path, file))
        return false;
    run_output_decode(file, text, spans);
    return true;
}
