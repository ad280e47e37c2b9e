// Start-up benchmark: kavsh (its instrumented copy kavsh-bench, the same program with the
// benchmark's ready hook compiled in) against a minimal Qt 6 Widgets program showing one empty
// dialog of the same size. Both run in turns on one private Xvfb display; each run lasts from fork until
// the program's window is first shown and painted (the programs' benchmark hook reports that
// through KAVSH_BENCH_READY_FD and then ends the process). Prints the median time to a visible
// window and the median peak resident memory of each, and their ratios.
//
//   bench_startup [--runs N] [--kavsh PATH] [--minimal PATH] [--limit RATIO]
//
// Exit status 0 when both ratios are within the limit (default 1.15), 1 when not, 2 on error.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#ifndef KAVSH_PROGRAM
#define KAVSH_PROGRAM ""
#endif

namespace {

struct Sample {
    double ms;
    long maxrss_kb;
};

using Clock = std::chrono::steady_clock;

pid_t xvfb_pid = -1;
std::string temp_root;

void cleanup()
{
    if (xvfb_pid > 0) {
        kill(xvfb_pid, SIGTERM);
        waitpid(xvfb_pid, nullptr, 0);
        xvfb_pid = -1;
    }
    if (!temp_root.empty()) {
        const std::string cmd = "rm -rf '" + temp_root + "'";
        if (std::system(cmd.c_str()) != 0)
            std::fprintf(stderr, "bench_startup: could not remove %s\n", temp_root.c_str());
    }
}

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "bench_startup: %s\n", what);
    cleanup();
    std::exit(2);
}

// Starts Xvfb on a display number of its own choosing and answers ":N".
std::string start_xvfb()
{
    int p[2];
    if (pipe(p) != 0)
        fail("pipe failed");
    xvfb_pid = fork();
    if (xvfb_pid < 0)
        fail("fork failed");
    if (xvfb_pid == 0) {
        close(p[0]);
        const std::string fd = std::to_string(p[1]);
        int devnull = open("/dev/null", O_WRONLY);
        if (devnull >= 0) {
            dup2(devnull, 1);
            dup2(devnull, 2);
        }
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24",
               "-nolisten", "tcp", "-noreset", (char *)nullptr);
        _exit(127);
    }
    close(p[1]);
    std::string number;
    char c;
    pollfd pfd{p[0], POLLIN, 0};
    while (poll(&pfd, 1, 10000) > 0 && read(p[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(p[0]);
    if (number.empty())
        fail("Xvfb did not start (is it installed?)");
    return ":" + number;
}

bool run_once(const std::string &program, Sample *out)
{
    int p[2];
    if (pipe(p) != 0)
        return false;
    const auto t0 = Clock::now();
    const pid_t pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        close(p[0]);
        setenv("KAVSH_BENCH_READY_FD", std::to_string(p[1]).c_str(), 1);
        int devnull = open("/dev/null", O_WRONLY);
        if (devnull >= 0)
            dup2(devnull, 1);
        execl(program.c_str(), program.c_str(), (char *)nullptr);
        _exit(127);
    }
    close(p[1]);
    pollfd pfd{p[0], POLLIN, 0};
    char byte = 0;
    const bool ready = poll(&pfd, 1, 20000) > 0 && read(p[0], &byte, 1) == 1;
    const auto t1 = Clock::now();
    close(p[0]);
    if (!ready)
        kill(pid, SIGKILL);
    int status = 0;
    rusage ru{};
    while (wait4(pid, &status, 0, &ru) < 0 && errno == EINTR) {
    }
    if (!ready)
        return false;
    out->ms = std::chrono::duration<double, std::milli>(t1 - t0).count();
    out->maxrss_kb = ru.ru_maxrss;
    return true;
}

template <class T> T median(std::vector<T> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

} // namespace

int main(int argc, char **argv)
{
    int runs = 41;
    double limit = 1.15;
    std::string kavsh = KAVSH_PROGRAM;
    std::string minimal = MINIMAL_PROGRAM;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--runs" && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (a == "--kavsh" && i + 1 < argc)
            kavsh = argv[++i];
        else if (a == "--minimal" && i + 1 < argc)
            minimal = argv[++i];
        else if (a == "--limit" && i + 1 < argc)
            limit = std::atof(argv[++i]);
        else {
            std::fprintf(stderr, "usage: %s [--runs N] [--kavsh PATH] [--minimal PATH] [--limit R]\n",
                         argv[0]);
            return 2;
        }
    }
    if (kavsh.empty() || access(kavsh.c_str(), X_OK) != 0)
        fail("kavsh-bench program not found; pass --kavsh PATH");
    if (access(minimal.c_str(), X_OK) != 0)
        fail("minimal program not found; pass --minimal PATH");

    // A profile folder and runtime folder of the benchmark's own: no user's settings are read.
    char tmpl[] = "/tmp/kavsh-bench-XXXXXX";
    if (!mkdtemp(tmpl))
        fail("mkdtemp failed");
    temp_root = tmpl;
    const std::string config = temp_root + "/config", runtime = temp_root + "/runtime";
    mkdir(config.c_str(), 0700);
    mkdir(runtime.c_str(), 0700);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    unsetenv("QT_QPA_PLATFORM");
    unsetenv("WAYLAND_DISPLAY");
    setenv("DISPLAY", start_xvfb().c_str(), 1);

    std::vector<double> kt, mt;
    std::vector<long> km, mm;
    Sample s{};
    // Two warm-up pairs fill the page cache and the X server's font caches for both.
    for (int i = 0; i < 2; ++i)
        if (!run_once(minimal, &s) || !run_once(kavsh, &s))
            fail("a warm-up run did not show its window");
    for (int i = 0; i < runs; ++i) {
        // Alternate who goes first, so neither always profits from the other's warm caches.
        const bool kavshFirst = i % 2;
        for (int k = 0; k < 2; ++k) {
            const bool isKavsh = (k == 0) == kavshFirst;
            if (!run_once(isKavsh ? kavsh : minimal, &s))
                fail(isKavsh ? "kavsh did not show its window" : "minimal program did not show its window");
            (isKavsh ? kt : mt).push_back(s.ms);
            (isKavsh ? km : mm).push_back(s.maxrss_kb);
        }
    }
    cleanup();

    const double ktm = median(kt), mtm = median(mt);
    const long kmm = median(km), mmm = median(mm);
    const double timeRatio = ktm / mtm, memRatio = double(kmm) / double(mmm);
    std::printf("runs: %d pairs\n", runs);
    std::printf("time to visible window, median: kavsh %.1f ms, minimal %.1f ms, ratio %.3f\n",
                ktm, mtm, timeRatio);
    std::printf("peak resident memory, median:   kavsh %ld KiB, minimal %ld KiB, ratio %.3f\n",
                kmm, mmm, memRatio);
    const bool ok = timeRatio <= limit && memRatio <= limit;
    std::printf("%s (limit %.2f for both ratios)\n", ok ? "within limit" : "OVER LIMIT", limit);
    return ok ? 0 : 1;
}
