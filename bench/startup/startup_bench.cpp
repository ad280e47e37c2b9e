// Start-up benchmark: kavsh (its instrumented copy kavsh-bench, the same program with the
// benchmark's ready hook compiled in) against the text window, a minimal Qt 6 Widgets program
// that shows one line of text in a window of kavsh's size. Each run lasts from fork until the program's
// window is first shown and its paint flushed (the programs' benchmark hook reports that through
// KAVSH_BENCH_READY_FD and then ends the process); peak memory is the run's maximum resident set.
// The programs run in interleaved rounds (each round runs every program once, who goes first
// turning round by round), on a private Xvfb display and on a private headless weston
// compositor, each where it is installed. For each display it prints every program's median and
// interquartile range, and kavsh's ratios to the text window: the ratio of the medians and the
// per-round ratios' median and interquartile range.
//
//   bench_startup [--runs N] [--display x|wayland|both] [--kavsh PATH] [--text PATH]
//                 [--compare PATH] [--desktop NAME] [--limit RATIO]
//
// --compare (repeatable) runs another kavsh (an earlier build, say) in the same rounds, labelled
// by its file name, so a change is measured before and after side by side. --desktop sets XDG_CURRENT_DESKTOP for every program
// (GNOME: the desktop whose platform theme plugin Qt would load).
// Exit status 0 when kavsh's two ratios of medians are within the limit (default 1.03) on every
// display measured, 1 when not, 2 on error.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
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

using Clock = std::chrono::steady_clock;

struct Sample {
    double ms;
    double rss_kib;
};

struct Program {
    std::string label;
    std::string path;
    std::vector<Sample> samples;
};

pid_t server_pid = -1;
std::string temp_root;

void stop_server()
{
    if (server_pid > 0) {
        kill(server_pid, SIGTERM);
        waitpid(server_pid, nullptr, 0);
        server_pid = -1;
    }
}

void cleanup()
{
    stop_server();
    if (!temp_root.empty()) {
        const std::string cmd = "rm -rf '" + temp_root + "'";
        if (std::system(cmd.c_str()) != 0)
            std::fprintf(stderr, "bench_startup: could not remove %s\n", temp_root.c_str());
        temp_root.clear();
    }
}

[[noreturn]] void fail(const std::string &what)
{
    std::fprintf(stderr, "bench_startup: %s\n", what.c_str());
    cleanup();
    std::exit(2);
}

bool on_path(const char *tool)
{
    const char *path = std::getenv("PATH");
    std::string dirs = path ? path : "";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        const std::string file = dirs.substr(start, end - start) + "/" + tool;
        if (end > start && access(file.c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

// Forks a display server with its output to /dev/null; the child runs prepare, then execs argv.
template <class Prepare> void fork_server(const std::vector<std::string> &argv, Prepare prepare)
{
    server_pid = fork();
    if (server_pid < 0)
        fail("fork failed");
    if (server_pid == 0) {
        prepare();
        const int devnull = open("/dev/null", O_WRONLY);
        if (devnull >= 0) {
            dup2(devnull, 1);
            dup2(devnull, 2);
        }
        std::vector<char *> args;
        for (const std::string &a : argv)
            args.push_back(const_cast<char *>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
}

// Starts Xvfb on a display number of its own choosing and answers ":N".
std::string start_xvfb()
{
    int p[2];
    if (pipe(p) != 0)
        fail("pipe failed");
    fork_server({"Xvfb", "-displayfd", std::to_string(p[1]), "-screen", "0", "1280x1024x24",
                 "-nolisten", "tcp", "-noreset"},
                [&] { close(p[0]); });
    close(p[1]);
    std::string number;
    char c;
    pollfd pfd{p[0], POLLIN, 0};
    while (poll(&pfd, 1, 10000) > 0 && read(p[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(p[0]);
    if (number.empty())
        fail("Xvfb did not start");
    return ":" + number;
}

// Starts weston's headless backend with its socket in runtime and answers the socket's path.
std::string start_weston(const std::string &runtime)
{
    const std::string name = "bench-wayland";
    fork_server({"weston", "--backend=headless-backend.so", "--socket=" + name, "--idle-time=0"},
                [&] { setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1); });
    const std::string socket = runtime + "/" + name;
    for (int i = 0; i < 200; ++i) {
        struct stat st;
        if (stat(socket.c_str(), &st) == 0 && S_ISSOCK(st.st_mode))
            return socket;
        usleep(50000);
    }
    fail("weston did not start");
}

// Runs program once; false when it did not report a painted window within 20 s.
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
        // Quiet: a theme plugin's warnings would flood the table. A program that does not show
        // its window is best run by hand to see why.
        const int devnull = open("/dev/null", O_WRONLY);
        if (devnull >= 0) {
            dup2(devnull, 1);
            dup2(devnull, 2);
        }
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
    out->rss_kib = double(ru.ru_maxrss);
    return true;
}

// The p-quantile of v (0 <= p <= 1), interpolated between neighbours.
double quantile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    const double at = p * double(v.size() - 1);
    const size_t lo = size_t(at);
    const size_t hi = std::min(lo + 1, v.size() - 1);
    return v[lo] + (v[hi] - v[lo]) * (at - double(lo));
}

struct Spread {
    double median, q1, q3;
};

Spread spread_of(const std::vector<double> &v)
{
    return {quantile(v, 0.5), quantile(v, 0.25), quantile(v, 0.75)};
}

std::vector<double> column(const Program &p, double Sample::*field)
{
    std::vector<double> out;
    for (const Sample &s : p.samples)
        out.push_back(s.*field);
    return out;
}

// Per-round ratios of a's samples to b's.
std::vector<double> ratios(const Program &a, const Program &b, double Sample::*field)
{
    std::vector<double> out;
    for (size_t i = 0; i < a.samples.size() && i < b.samples.size(); ++i)
        out.push_back(a.samples[i].*field / b.samples[i].*field);
    return out;
}

void print_ratio_line(const Program &p, const Program &text, double limit, bool *ok)
{
    const double tm = spread_of(column(p, &Sample::ms)).median / spread_of(column(text, &Sample::ms)).median;
    const double mm =
        spread_of(column(p, &Sample::rss_kib)).median / spread_of(column(text, &Sample::rss_kib)).median;
    const Spread tr = spread_of(ratios(p, text, &Sample::ms));
    const Spread mr = spread_of(ratios(p, text, &Sample::rss_kib));
    std::printf("  %-14s / text window: time %.3f (per round %.3f, IQR %.3f-%.3f), memory %.3f "
                "(per round %.3f, IQR %.3f-%.3f)%s\n",
                p.label.c_str(), tm, tr.median, tr.q1, tr.q3, mm, mr.median, mr.q1, mr.q3,
                ok && (tm > limit || mm > limit) ? "  OVER LIMIT" : "");
    if (ok && (tm > limit || mm > limit))
        *ok = false;
}

// Measures every program on one display (already in the environment); false when kavsh is over
// the limit there.
bool measure(const char *displayName, std::vector<Program> &programs, int runs, double limit)
{
    Sample s{};
    for (Program &p : programs)
        p.samples.clear();
    // Two warm-up rounds fill the page cache and the server's caches for every program.
    for (int i = 0; i < 2; ++i)
        for (Program &p : programs)
            if (!run_once(p.path, &s))
                fail(p.label + " did not show its window on " + displayName);
    const size_t n = programs.size();
    for (int i = 0; i < runs; ++i) {
        for (size_t k = 0; k < n; ++k) {
            Program &p = programs[(size_t(i) + k) % n];
            if (!run_once(p.path, &s))
                fail(p.label + " did not show its window on " + displayName);
            p.samples.push_back(s);
        }
    }
    const char *desktop = std::getenv("XDG_CURRENT_DESKTOP");
    std::printf("%s, %d interleaved rounds, XDG_CURRENT_DESKTOP %s\n", displayName, runs,
                desktop ? desktop : "unset");
    std::printf("  %-14s   first paint, ms: median (IQR)   peak memory, KiB: median (IQR)\n", "");
    for (const Program &p : programs) {
        const Spread t = spread_of(column(p, &Sample::ms)), m = spread_of(column(p, &Sample::rss_kib));
        std::printf("  %-14s   %6.1f (%.1f-%.1f)             %7.0f (%.0f-%.0f)\n", p.label.c_str(), t.median,
                    t.q1, t.q3, m.median, m.q1, m.q3);
    }
    bool ok = true;
    print_ratio_line(programs[1], programs[0], limit, &ok);
    for (size_t k = 2; k < n; ++k)
        print_ratio_line(programs[k], programs[0], limit, nullptr);
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    int runs = 41;
    double limit = 1.03;
    std::string displays = "both";
    std::string kavsh = KAVSH_PROGRAM, text = MINIMAL_PROGRAM, desktop;
    std::vector<std::string> compare;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool value = i + 1 < argc;
        if (a == "--runs" && value)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (a == "--display" && value)
            displays = argv[++i];
        else if (a == "--kavsh" && value)
            kavsh = argv[++i];
        else if (a == "--text" && value)
            text = argv[++i];
        else if (a == "--compare" && value)
            compare.push_back(argv[++i]);
        else if (a == "--desktop" && value)
            desktop = argv[++i];
        else if (a == "--limit" && value)
            limit = std::atof(argv[++i]);
        else {
            std::fprintf(stderr,
                         "usage: %s [--runs N] [--display x|wayland|both] [--kavsh PATH] [--text PATH]\n"
                         "       [--compare PATH] [--desktop NAME] [--limit RATIO]\n",
                         argv[0]);
            return 2;
        }
    }
    if (displays != "x" && displays != "wayland" && displays != "both")
        fail("--display takes x, wayland or both");
    std::vector<Program> programs = {{"text window", text, {}}, {"kavsh", kavsh, {}}};
    for (const std::string &c : compare)
        programs.push_back({c.substr(c.find_last_of('/') + 1), c, {}});
    for (const Program &p : programs)
        if (p.path.empty() || access(p.path.c_str(), X_OK) != 0)
            fail(p.label + " program not found; pass its path");

    // Folders of the benchmark's own: no user's settings are read, nothing is left behind.
    char tmpl[] = "/tmp/kavsh-bench-XXXXXX";
    if (!mkdtemp(tmpl))
        fail("mkdtemp failed");
    temp_root = tmpl;
    const std::string config = temp_root + "/config", runtime = temp_root + "/runtime";
    mkdir(config.c_str(), 0700);
    mkdir(runtime.c_str(), 0700);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    if (desktop.empty())
        unsetenv("XDG_CURRENT_DESKTOP");
    else
        setenv("XDG_CURRENT_DESKTOP", desktop.c_str(), 1);

    // Each display server where it is installed; one named with --display must be there.
    struct Target {
        const char *option, *server, *title;
        std::function<void()> connect; // starts the server and points the programs at it
    };
    const Target targets[] = {
        {"x", "Xvfb", "X (Xvfb)",
         [] {
             unsetenv("WAYLAND_DISPLAY");
             setenv("QT_QPA_PLATFORM", "xcb", 1);
             setenv("DISPLAY", start_xvfb().c_str(), 1);
         }},
        {"wayland", "weston", "Wayland (weston, headless)",
         [&] {
             unsetenv("DISPLAY");
             setenv("QT_QPA_PLATFORM", "wayland", 1);
             setenv("WAYLAND_DISPLAY", start_weston(runtime).c_str(), 1);
         }},
    };
    bool ok = true, measured = false;
    for (const Target &t : targets) {
        if (displays != "both" && displays != t.option)
            continue;
        if (!on_path(t.server)) {
            if (displays == t.option)
                fail(std::string(t.server) + " is not installed");
            std::printf("%s: %s is not installed, not measured\n", t.title, t.server);
            continue;
        }
        t.connect();
        ok = measure(t.title, programs, runs, limit) && ok;
        measured = true;
        stop_server();
    }
    cleanup();
    if (!measured)
        return 2;
    std::printf("%s (limit %.2f for kavsh's ratios of medians)\n", ok ? "within limit" : "OVER LIMIT",
                limit);
    return ok ? 0 : 1;
}
