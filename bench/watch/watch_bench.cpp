// bench_watch: how soon a save is counted, per editor's save style, beside entr on the same
// saves; and the chain's overhead between steps.
//
// Each round saves the document in one style (platform/script/saves.h) and takes the time until
// kavsh's watcher has posted WM_DOCSAVED (the program starts the converter from that message at
// once) and, where entr is installed, until entr has run its command for that save. Both watch
// the same file at the same time. Then a chain of four steps of /bin/true: from the moment the
// reaper has seen a step end to the start of the next, as the program starts it from
// WM_RUNENDED.
#include "platform/loader/loader.h"
#include "platform/kavsh.h"
#include "platform/loader/runs.h"
#include "platform/os/notices.h"
#include "platform/os/watch.h"
#include "platform/script/saves.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

struct Figures {
    double median, p95;
    int count;
};

Figures figures(std::vector<double> v)
{
    if (v.empty())
        return {0, 0, 0};
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v[std::min(v.size() - 1, v.size() * 95 / 100)], int(v.size())};
}

// The messages are only counted here: none is posted.
void drop(HWND, UINT, WPARAM, LPARAM) {}

// Waits up to ms for a message from the watcher; the time it took, or -1.
double wait_saved(Clock::time_point since, int ms)
{
    pollfd p = {notice_fd(), POLLIN, 0};
    while (ms_since(since) < ms) {
        if (notices_pending()) {
            const double t = ms_since(since);
            notices_deliver(drop);
            return t;
        }
        ::poll(&p, 1, 5);
    }
    return -1;
}

// entr on the document, writing a line to a pipe each time it runs; its pid and the pipe's read end.
struct Entr {
    pid_t pid = -1;
    int out = -1;
};

Entr start_entr(const std::string &doc)
{
    Entr e;
    if (::access("/usr/bin/entr", X_OK) != 0)
        return e;
    int in[2], out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0)
        return e;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_addclose(&fa, in[1]);
    posix_spawn_file_actions_addclose(&fa, out[0]);
    char entr[] = "entr", n[] = "-n", p[] = "-p", echo[] = "/bin/echo", x[] = "x";
    char *argv[] = {entr, n, p, echo, x, nullptr};
    if (posix_spawn(&e.pid, "/usr/bin/entr", &fa, nullptr, argv, environ) != 0)
        e.pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    ::close(in[0]);
    ::close(out[1]);
    const std::string list = doc + "\n";
    [[maybe_unused]] ssize_t w = ::write(in[1], list.data(), list.size());
    ::close(in[1]);
    e.out = out[0];
    ::fcntl(e.out, F_SETFL, O_NONBLOCK);
    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // entr sets its watches
    return e;
}

// Waits up to ms for entr's next run; the time since `since`, or -1.
double wait_entr(const Entr &e, Clock::time_point since, int ms)
{
    if (e.out < 0)
        return -1;
    pollfd p = {e.out, POLLIN, 0};
    while (ms_since(since) < ms) {
        if (::poll(&p, 1, 5) > 0) {
            char buf[256];
            if (::read(e.out, buf, sizeof buf) > 0)
                return ms_since(since);
        }
    }
    return -1;
}

void stop_entr(Entr &e)
{
    if (e.pid > 0) {
        ::kill(e.pid, SIGTERM);
        ::waitpid(e.pid, nullptr, 0);
    }
    if (e.out >= 0)
        ::close(e.out);
}

// Drops what entr wrote so far.
void drain(const Entr &e)
{
    char buf[256];
    while (e.out >= 0 && ::read(e.out, buf, sizeof buf) > 0) {
    }
}

// This process's resident memory in KiB (VmRSS), 0 when it cannot be read.
long resident_kib()
{
    std::FILE *f = std::fopen("/proc/self/status", "r");
    if (!f)
        return 0;
    char line[256];
    long kib = 0;
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "VmRSS: %ld kB", &kib) == 1)
            break;
    std::fclose(f);
    return kib;
}

} // namespace

int main(int argc, char **argv)
{
    int saves = 100;
    const char *only = nullptr;
    for (int i = 1; i + 1 < argc; i++) {
        if (std::strcmp(argv[i], "--saves") == 0)
            saves = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--style") == 0)
            only = argv[++i];
    }
    char dir[] = "/tmp/kavsh-bench-watch-XXXXXX";
    if (!::mkdtemp(dir))
        return 1;
    const std::string doc = std::string(dir) + "/doc.k";
    script::save_in_style("plain", doc, "start");

    std::printf("save to counted save, %d saves a style (ms; targets: median <= 50, p95 <= 100)\n", saves);
    std::printf("%-10s %8s %8s %6s %6s | %8s %8s %6s %6s   %s\n", "style", "kavsh", "p95", "runs",
                "missed", "entr", "p95", "runs", "missed", "kavsh's memory over the style's saves");
    const char *const styles[] = {"vim", "gedit", "emacs", "jetbrains", "chunks", "sed", "plain"};
    HWND window = reinterpret_cast<HWND>(0x1);
    for (const char *style : styles) {
        if (only && std::strcmp(only, style) != 0)
            continue;
        WatchDocument(window, doc.c_str());
        Entr entr = start_entr(doc);
        const long rssBefore = resident_kib();
        std::vector<double> kavsh, other;
        int kavshRuns = 0, entrRuns = 0;
        for (int i = 0; i < saves; i++) {
            drain(entr);
            notices_deliver(drop);
            const Clock::time_point t0 = Clock::now();
            script::save_in_style(style, doc, "save " + std::to_string(i));
            // The chunks style takes 80 ms to write: both are timed from the save's end.
            const Clock::time_point saved = Clock::now();
            const double k = wait_saved(saved, 1000);
            const double e = wait_entr(entr, saved, 1000);
            (void)t0;
            if (k >= 0) {
                kavsh.push_back(k);
                kavshRuns++;
            }
            if (e >= 0) {
                other.push_back(e);
                entrRuns++;
            }
            // A second message for the same save would be a doubled run.
            std::this_thread::sleep_for(std::chrono::milliseconds(MAX_WAIT_MS + 20));
            if (notices_pending()) {
                kavshRuns++;
                notices_deliver(drop);
            }
            drain(entr);
            // entr needs a moment after a rename to watch the new file.
            std::this_thread::sleep_for(std::chrono::milliseconds(120));
        }
        const long rssAfter = resident_kib();
        stop_entr(entr);
        WatchDocument(nullptr, nullptr);
        const Figures kf = figures(kavsh), ef = figures(other);
        std::printf("%-10s %8.1f %8.1f %6d %6d | %8.1f %8.1f %6d %6d   memory %+ld KiB\n", style,
                    kf.median, kf.p95, kavshRuns, saves - kf.count, ef.median, ef.p95, entrRuns,
                    saves - ef.count, rssAfter - rssBefore);
        std::fflush(stdout);
    }

    // The chain's overhead: from a step's end, as the reaper sees it, to the next step's start.
    std::vector<double> gaps;
    for (int round = 0; round < 50; round++) {
        for (int step = 0; step < 4; step++) {
            const Clock::time_point start = Clock::now();
            WinExec("/bin/true", SW_SHOW);
            NotifyRunEnd(window, GetLastRun());
            (void)start;
            pollfd p = {notice_fd(), POLLIN, 0};
            while (!notices_pending())
                ::poll(&p, 1, 100);
            // The message is there: the next step starts from it.
            std::vector<RunInfo> runs = runs_snapshot(false);
            const auto ended = runs.back().ended;
            notices_deliver(drop);
            if (step > 0 || round > 0)
                gaps.push_back(std::chrono::duration<double, std::milli>(std::chrono::system_clock::now() -
                                                                         ended).count());
        }
    }
    const Figures g = figures(gaps);
    std::printf("chain: a step's end recorded to its WM_RUNENDED taken (the next step starts there): median %.2f ms, p95 %.2f ms (target <= 2 ms)\n",
                g.median, g.p95);
    loader_wait_started(5000);
    std::string rm = std::string("rm -rf ") + dir;
    return std::system(rm.c_str()) == 0 ? 0 : 1;
}
