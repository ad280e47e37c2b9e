// kavsh as a process: without a display (or with one that is stale, silent or unusable),
// ended by SIGTERM / SIGHUP / SIGINT, under nohup, writing to a closed pipe, losing its X
// server, armed for the start-up benchmark, and clicked with a real mouse on an X server (Xvfb
// and xdotool, where the machine has them).
#include "harness.h"
#include "platform/qt/activation.h"
#include "platform/qt/qt_frontend.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <functional>
#include <sys/socket.h>
#include <sys/un.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

using Env = std::map<std::string, std::optional<std::string>>; // nullopt: unset

struct Child {
    pid_t pid = -1;
    int err = -1; // its standard error
};

// Starts args[0] with the environment changed as given, standard input and output on
// /dev/null, standard error on a pipe; inChild runs in the child just before the program.
Child spawn(const std::vector<std::string> &args, const Env &changes,
            const std::function<void()> &inChild = {})
{
    std::vector<std::string> env;
    for (char **e = environ; *e; ++e) {
        std::string kv = *e;
        if (!changes.count(kv.substr(0, kv.find('='))))
            env.push_back(kv);
    }
    for (const auto &[k, v] : changes)
        if (v)
            env.push_back(k + "=" + *v);
    int p[2];
    if (pipe(p) != 0)
        return {};
    Child c;
    c.pid = fork();
    if (c.pid == 0) {
        dup2(p[1], 2);
        close(p[0]);
        close(p[1]);
        int devnull = open("/dev/null", O_RDWR);
        dup2(devnull, 0);
        dup2(devnull, 1);
        std::vector<char *> argv, envp;
        for (const auto &a : args)
            argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        for (const auto &e : env)
            envp.push_back(const_cast<char *>(e.c_str()));
        envp.push_back(nullptr);
        if (inChild)
            inChild();
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    close(p[1]);
    c.err = p[0];
    return c;
}

// Waits up to timeout for the child; answers its wait status, or -1 (the child is then killed).
int wait_for(pid_t pid, std::chrono::milliseconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    while (std::chrono::steady_clock::now() < end) {
        if (waitpid(pid, &status, WNOHANG) == pid)
            return status;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

std::string read_all(int fd)
{
    std::string out;
    char buf[512];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0)
        out.append(buf, std::size_t(n));
    close(fd);
    return out;
}

bool wait_for_file(const std::string &path, std::chrono::milliseconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    struct stat st;
    while (std::chrono::steady_clock::now() < end) {
        if (stat(path.c_str(), &st) == 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

using qt_test::on_path;
using qt_test::run_capture;
using qt_test::slurp;
using qt_test::write_file;

// An environment for kavsh with its own profile and runtime folders.
Env private_env(const std::string &config, const std::string &runtime)
{
    return Env{{"XDG_CONFIG_HOME", config}, {"XDG_RUNTIME_DIR", runtime}};
}

std::string runtime_dir()
{
    std::string d = qt_test::fresh_dir("runtime");
    chmod(d.c_str(), 0700);
    return d;
}

// A Unix socket at path that takes connections and never answers (silent), or whose listener
// is gone (stale: the file stays, connecting is refused). Answers the listening descriptor,
// -1 for a stale one.
int make_socket(const std::string &path, bool silent)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr = {};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || listen(fd, 4) != 0) {
        ADD_FAILURE() << "could not make the socket " << path;
        return -1;
    }
    if (silent)
        return fd;
    close(fd);
    return -1;
}

// A silent socket in the abstract namespace (where X clients look first); -1 when the name is
// taken.
int make_abstract_socket(const std::string &name)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr = {};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path + 1, name.data(), name.size());
    const socklen_t len = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr *>(&addr), len) == 0 && listen(fd, 4) == 0)
        return fd;
    if (fd >= 0)
        close(fd);
    return -1;
}

// Settings that differ from a fresh start, so that a save shows they were read back.
void write_used_settings(const std::string &config)
{
    write_file(config + "/kavsh.ini", "[Shell]\nFormat=HTML\nLanguage=Deutsch\n");
}

// The settings of write_used_settings were saved, the whole [Shell] section once.
void expect_saved_once(const std::string &config)
{
    const std::string ini = slurp(config + "/kavsh.ini");
    EXPECT_NE(ini.find("Format=HTML"), std::string::npos) << ini;
    EXPECT_NE(ini.find("Language=Deutsch"), std::string::npos) << ini;
    EXPECT_NE(ini.find("Logfile=FALSE"), std::string::npos) << "the whole [Shell] section was written: " << ini;
    EXPECT_EQ(ini.find("Logfile="), ini.rfind("Logfile=")) << "written once: " << ini;
}

// Env values may name "@silent" (a socket that never answers) or "@stale" (a socket file
// without a listener), made fresh for the case; "@xsilent" names an X display whose socket
// never answers.
struct NoDisplayCase {
    const char *name;
    Env env;
};

class NoDisplay : public ::testing::TestWithParam<NoDisplayCase> {};

} // namespace

TEST_P(NoDisplay, PrintsOneClearLineAndExitsOne)
{
    struct stat st;
    if (stat("/tmp/.X11-unix/X4711", &st) == 0)
        GTEST_SKIP() << "display :4711 exists on this machine";
    const std::string config = qt_test::fresh_dir("config");
    Env env = private_env(config, runtime_dir());
    env["DISPLAY"] = std::nullopt;
    env["WAYLAND_DISPLAY"] = std::nullopt;
    env["QT_QPA_PLATFORM"] = std::nullopt;
    const std::string sockets = qt_test::fresh_dir("sockets");
    const int silent = make_socket(sockets + "/silent", true);
    make_socket(sockets + "/stale", false);
    int silentX = -1;
    for (auto [k, v] : GetParam().env) {
        for (const char *mark : {"@silent", "@stale"})
            if (v && v->find(mark) != std::string::npos)
                v->replace(v->find(mark), std::strlen(mark), sockets + "/" + (mark + 1));
        if (v && *v == "@xsilent")
            for (int n = 4712; n < 4800 && silentX < 0; ++n) {
                silentX = make_abstract_socket("/tmp/.X11-unix/X" + std::to_string(n));
                v = ":" + std::to_string(n);
            }
        env[k] = v;
    }
    Child c = spawn({KAVSH_PROGRAM}, env);
    ASSERT_GT(c.pid, 0);
    const int status = wait_for(c.pid, std::chrono::seconds(20)); // its few lines fit the pipe
    const std::string err = read_all(c.err);
    for (int fd : {silent, silentX})
        if (fd >= 0)
            close(fd);
    ASSERT_NE(status, -1) << "kavsh hung: " << err;
    ASSERT_TRUE(WIFEXITED(status)) << "ended by a signal (an abort?): " << err;
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(err.find("graphical desktop"), std::string::npos) << err;
    EXPECT_NE(err.find("kavsh-script"), std::string::npos) << err;
    EXPECT_EQ(err.find('\n'), err.size() - 1) << "exactly one line: " << err;
    EXPECT_NE(stat((config + "/kavsh.ini").c_str(), &st), 0) << "no settings written";
}

INSTANTIATE_TEST_SUITE_P(
    Places, NoDisplay,
    ::testing::Values(NoDisplayCase{"nothing_set", {}},
                      NoDisplayCase{"x_display_not_there", {{"DISPLAY", ":4711"}}},
                      NoDisplayCase{"xcb_named_without_display", {{"QT_QPA_PLATFORM", "xcb"}}},
                      NoDisplayCase{"wayland_named_socket_missing",
                                    {{"QT_QPA_PLATFORM", "wayland"}, {"WAYLAND_DISPLAY", "kavsh-nowhere"}}},
                      // Every wayland* platform needs a compositor, however it is spelt.
                      NoDisplayCase{"wayland_egl_named_socket_missing",
                                    {{"QT_QPA_PLATFORM", "wayland-egl"}, {"WAYLAND_DISPLAY", "kavsh-nowhere"}}},
                      NoDisplayCase{"wayland_xcomposite_egl_named", {{"QT_QPA_PLATFORM", "wayland-xcomposite-egl"}}},
                      NoDisplayCase{"wayland_xcomposite_glx_named", {{"QT_QPA_PLATFORM", "wayland-xcomposite-glx"}}},
                      NoDisplayCase{"wayland_egl_with_options", {{"QT_QPA_PLATFORM", "wayland-egl:nodecorations"}}},
                      NoDisplayCase{"wayland_egl_then_xcb", {{"QT_QPA_PLATFORM", "wayland-egl;xcb"}}},
                      NoDisplayCase{"wayland_socket_stale", {{"WAYLAND_DISPLAY", "@stale"}}},
                      NoDisplayCase{"wayland_named_socket_stale",
                                    {{"QT_QPA_PLATFORM", "wayland"}, {"WAYLAND_DISPLAY", "@stale"}}},
                      NoDisplayCase{"wayland_socket_silent", {{"WAYLAND_DISPLAY", "@silent"}}},
                      NoDisplayCase{"x_socket_silent", {{"DISPLAY", "@xsilent"}}},
                      NoDisplayCase{"x_socket_path_silent", {{"DISPLAY", "@silent:0"}}},
                      NoDisplayCase{"x_socket_stale", {{"DISPLAY", "@stale:0"}}},
                      NoDisplayCase{"platform_bogus", {{"QT_QPA_PLATFORM", "bogus"}}},
                      NoDisplayCase{"platform_linuxfb", {{"QT_QPA_PLATFORM", "linuxfb"}}},
                      NoDisplayCase{"platform_eglfs", {{"QT_QPA_PLATFORM", "eglfs"}}},
                      NoDisplayCase{"platform_list_none_usable",
                                    {{"QT_QPA_PLATFORM", "wayland;xcb"}, {"WAYLAND_DISPLAY", "@stale"}}}),
    [](const auto &info) { return std::string(info.param.name); });

class SessionSignal : public ::testing::TestWithParam<int> {};

TEST_P(SessionSignal, WritesTheSettingsAndExitsZero)
{
    const std::string config = qt_test::fresh_dir("config"), runtime = runtime_dir();
    write_used_settings(config);
    Env env = private_env(config, runtime);
    env["QT_QPA_PLATFORM"] = "offscreen";
    Child c = spawn({KAVSH_PROGRAM}, env);
    ASSERT_GT(c.pid, 0);
    // The lock is taken after the handlers are in place, just before the window opens.
    ASSERT_TRUE(wait_for_file(runtime + "/kavsh.lock", std::chrono::seconds(20)));
    kill(c.pid, GetParam());
    const int status = wait_for(c.pid, std::chrono::seconds(20));
    const std::string err = read_all(c.err);
    ASSERT_TRUE(WIFEXITED(status)) << "killed by the signal instead of ending the session: " << err;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    expect_saved_once(config);
    EXPECT_NE(access((runtime + "/kavsh.sock").c_str(), F_OK), 0) << "the hand-over socket stayed";
}

INSTANTIATE_TEST_SUITE_P(Signals, SessionSignal, ::testing::Values(SIGTERM, SIGHUP, SIGINT),
                         [](const auto &info) { return std::string(sigabbrev_np(info.param)); });

// Started under nohup: the hang-up stays ignored, and kavsh still ends its session on SIGTERM.
TEST(SessionSignal, AnInheritedIgnoredHangUpStaysIgnored)
{
    const std::string config = qt_test::fresh_dir("config"), runtime = runtime_dir();
    write_used_settings(config);
    Env env = private_env(config, runtime);
    env["QT_QPA_PLATFORM"] = "offscreen";
    Child c = spawn({KAVSH_PROGRAM}, env, [] { signal(SIGHUP, SIG_IGN); });
    ASSERT_GT(c.pid, 0);
    ASSERT_TRUE(wait_for_file(runtime + "/kavsh.lock", std::chrono::seconds(20)));
    kill(c.pid, SIGHUP);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    int status = 0;
    EXPECT_EQ(waitpid(c.pid, &status, WNOHANG), 0) << "kavsh ended on an ignored SIGHUP";
    kill(c.pid, SIGTERM);
    status = wait_for(c.pid, std::chrono::seconds(20));
    const std::string err = read_all(c.err);
    ASSERT_TRUE(WIFEXITED(status)) << err;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    expect_saved_once(config);
}

// Standard error is a pipe nobody reads any more (kavsh 2>&1 | true) while Qt writes to it.
TEST(SessionSignal, AClosedPipeDoesNotEndKavsh)
{
    const std::string config = qt_test::fresh_dir("config"), runtime = runtime_dir();
    write_used_settings(config);
    Env env = private_env(config, runtime);
    env["QT_QPA_PLATFORM"] = "offscreen";
    env["QT_LOGGING_RULES"] = "*.debug=true"; // Qt then writes to standard error throughout
    Child c = spawn({KAVSH_PROGRAM}, env);
    ASSERT_GT(c.pid, 0);
    close(c.err);
    ASSERT_TRUE(wait_for_file(runtime + "/kavsh.lock", std::chrono::seconds(20)));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    kill(c.pid, SIGTERM);
    const int status = wait_for(c.pid, std::chrono::seconds(20));
    ASSERT_FALSE(WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE) << "killed by SIGPIPE";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    expect_saved_once(config);
}

// Xvfb makes the X socket folder when there is none and leaves it behind: a folder this test
// brought into being goes again once it is empty (rmdir takes no folder another server uses).
namespace {
struct SocketFolderGuard {
    const char *path = "/tmp/.X11-unix";
    bool existed = false;
    SocketFolderGuard()
    {
        struct stat st;
        existed = lstat(path, &st) == 0;
    }
    ~SocketFolderGuard()
    {
        if (!existed)
            rmdir(path);
    }
};
} // namespace

namespace {

// A private X server on a display number of its own, stopped when the test ends.
struct Xvfb {
    const SocketFolderGuard socketFolder; // made before the server, gone after it
    pid_t pid = -1;
    std::string display;

    // options: more of the server's options ("-maxclients", "64").
    bool start(const std::vector<std::string> &options = {})
    {
        int p[2];
        if (pipe(p) != 0)
            return false;
        const std::string fd = std::to_string(p[1]);
        std::vector<std::string> args{"Xvfb", "-displayfd", fd, "-screen", "0", "1024x768x24", "-nolisten", "tcp"};
        args.insert(args.end(), options.begin(), options.end());
        std::vector<char *> argv;
        for (std::string &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        pid = fork();
        if (pid == 0) {
            close(p[0]);
            int devnull = open("/dev/null", O_RDWR);
            dup2(devnull, 1);
            dup2(devnull, 2);
            execvp("Xvfb", argv.data());
            _exit(127);
        }
        close(p[1]);
        std::string number;
        char ch;
        pollfd pfd{p[0], POLLIN, 0};
        while (poll(&pfd, 1, 10000) > 0 && read(p[0], &ch, 1) == 1 && ch != '\n')
            number += ch;
        close(p[0]);
        if (number.empty()) {
            stop();
            return false;
        }
        display = ":" + number;
        return true;
    }
    void stop()
    {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
            pid = -1;
        }
    }
    ~Xvfb() { stop(); }
};

// A Wayland compositor without a screen (weston's headless backend), stopped when the test ends.
struct Weston {
    pid_t pid = -1;
    std::string socket;

    bool start(const std::string &runtime)
    {
        socket = "kavsh-test-" + std::to_string(getpid());
        pid = fork();
        if (pid == 0) {
            int devnull = open("/dev/null", O_RDWR);
            dup2(devnull, 1);
            dup2(devnull, 2);
            setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
            const std::string sock = "--socket=" + socket;
            execlp("weston", "weston", "--backend=headless-backend.so", sock.c_str(), "--idle-time=0",
                   (char *)nullptr);
            _exit(127);
        }
        return wait_for_file(runtime + "/" + socket, std::chrono::seconds(10));
    }
    ~Weston()
    {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};

// Leaves a socket at path with nobody listening, as a crashed kavsh would.
void leave_stale_socket(const std::string &path)
{
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
    EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
    close(fd);
}

// Runs a kavsh on the display env names, then a second one with a name and the launcher's
// token: the second ends with 0 once the first has taken its name, which the first's settings
// show after it ended.
void second_start_hands_over(Env env, const char *tokenName, const std::function<bool()> &windowShown)
{
    const std::string config = qt_test::fresh_dir("config"), runtime = env["XDG_RUNTIME_DIR"].value();
    env["XDG_CONFIG_HOME"] = config;
    // What a crashed kavsh left behind does not keep the new one from listening.
    leave_stale_socket(runtime + "/kavsh.sock");
    Child first = spawn({KAVSH_PROGRAM, "/docs/first.k"}, env);
    ASSERT_GT(first.pid, 0);
    const bool shown = windowShown();
    int status = -1;
    std::string secondErr;
    if (shown) {
        env[tokenName] = "kavsh-test-launch_TIME0";
        Child second = spawn({KAVSH_PROGRAM, "/docs/second file.k"}, env);
        ASSERT_GT(second.pid, 0);
        status = wait_for(second.pid, std::chrono::seconds(20));
        secondErr = read_all(second.err);
    }
    kill(first.pid, SIGTERM);
    const int firstStatus = wait_for(first.pid, std::chrono::seconds(20));
    const std::string err = read_all(first.err);
    ASSERT_TRUE(shown) << "the first kavsh's window did not appear: " << err;
    ASSERT_TRUE(WIFEXITED(status)) << secondErr;
    EXPECT_EQ(WEXITSTATUS(status), 0) << secondErr;
    EXPECT_TRUE(WIFEXITED(firstStatus) && WEXITSTATUS(firstStatus) == 0) << err;
    const std::string ini = qt_test::slurp(config + "/kavsh.ini");
    EXPECT_NE(ini.find("Source=/docs/second file.k\n"), std::string::npos) << "the running one took the name: " << ini;
    EXPECT_NE(ini.find("Dest=/docs/second file.txt\n"), std::string::npos) << "and derived from it: " << ini;
}

// The window id of kavsh's dialog on display, once it is on screen; empty after 20 seconds.
std::string kavsh_window(const std::string &display)
{
    std::string id = run_capture("DISPLAY=" + display +
                                 " timeout 20 xdotool search --sync --onlyvisible --name '^KAV-Shell$' | head -1");
    while (!id.empty() && (id.back() == '\n' || id.back() == ' '))
        id.pop_back();
    return id;
}

} // namespace

TEST(RealDisplay, MouseClicksOnXvfbChooseAFormatAndExit)
{
    if (!on_path("Xvfb") || !on_path("xdotool"))
        GTEST_SKIP() << "needs Xvfb and xdotool to click a real window";
    Xvfb xvfb;
    if (!xvfb.start())
        GTEST_SKIP() << "Xvfb did not start";
    const std::string display = xvfb.display;
    const std::string config = qt_test::fresh_dir("config");
    Env env = private_env(config, runtime_dir());
    env["DISPLAY"] = display;
    env["QT_QPA_PLATFORM"] = std::nullopt;
    env["WAYLAND_DISPLAY"] = std::nullopt;
    Child c = spawn({KAVSH_PROGRAM}, env);
    ASSERT_GT(c.pid, 0);

    const std::string x = "DISPLAY=" + display + " timeout 20 xdotool ";
    std::string id = run_capture(x + "search --sync --onlyvisible --name '^KAV-Shell$' | head -1");
    while (!id.empty() && (id.back() == '\n' || id.back() == ' '))
        id.pop_back();
    int status = -1;
    if (!id.empty()) {
        // The client's width gives the dialog's base units (320 dialog units wide; its height
        // holds the status line too), their ratio the dialog font's.
        const std::string geo = run_capture(x + "getwindowgeometry --shell " + id);
        int width = 0, height = 0;
        std::sscanf(geo.c_str() + geo.find("WIDTH="), "WIDTH=%d", &width);
        std::sscanf(geo.c_str() + geo.find("HEIGHT="), "HEIGHT=%d", &height);
        EXPECT_GT(width, 0);
        int cx = 0, cy = 0;
        kavsh_qt::qt_frontend()->dialog_base_units(&cx, &cy);
        EXPECT_GT(height, 0);
        const double bx = width / 80.0, by = cx > 0 ? bx * cy / cx : height / 27.5;
        auto at = [&](int dux, int duy) {
            return std::to_string(int(dux * bx / 4)) + " " + std::to_string(int(duy * by / 8));
        };
        // The "HTML" radio button (10, 162, 52 x 8), then "Exit" (152, 198, 42 x 16).
        EXPECT_EQ(std::system((x + "mousemove --window " + id + " " + at(36, 166) + " click 1").c_str()), 0);
        EXPECT_EQ(std::system((x + "mousemove --window " + id + " " + at(173, 206) + " click 1").c_str()), 0);
        status = wait_for(c.pid, std::chrono::seconds(20));
    } else {
        ADD_FAILURE() << "the window KAV-Shell did not appear";
        status = wait_for(c.pid, std::chrono::milliseconds(0));
    }
    const std::string err = read_all(c.err);
    xvfb.stop();
    ASSERT_TRUE(WIFEXITED(status)) << "kavsh did not end on Exit: " << err;
    EXPECT_EQ(WEXITSTATUS(status), 0) << err;
    const std::string ini = qt_test::slurp(config + "/kavsh.ini");
    EXPECT_NE(ini.find("Format=HTML"), std::string::npos) << "the click chose HTML: " << ini;
}

// An X server that listens on its file socket only (none in the abstract namespace, where
// clients look first) is found, and the window appears on it.
TEST(RealDisplay, AnXServerOnItsFileSocketOnlyIsFound)
{
    if (!on_path("Xvfb") || !on_path("xdotool"))
        GTEST_SKIP() << "needs Xvfb and xdotool";
    // Not listening there, the server cannot see that another holds its number in the abstract
    // namespace: it gets a number that no server uses in either.
    std::string sockets = slurp("/proc/net/unix"), number;
    for (int n = 4800; n < 4900 && number.empty(); ++n) {
        const std::string file = "/tmp/.X11-unix/X" + std::to_string(n);
        if (access(("/tmp/.X" + std::to_string(n) + "-lock").c_str(), F_OK) != 0 && access(file.c_str(), F_OK) != 0 &&
            sockets.find(file + "\n") == std::string::npos)
            number = std::to_string(n);
    }
    Xvfb xvfb;
    if (number.empty() || !xvfb.start({":" + number, "-nolisten", "local"}))
        GTEST_SKIP() << "Xvfb did not start";
    const std::string file = "/tmp/.X11-unix/X" + number;
    sockets = slurp("/proc/net/unix");
    ASSERT_NE(sockets.find(" " + file + "\n"), std::string::npos) << "the server listens on its file socket";
    ASSERT_EQ(sockets.find(" @" + file + "\n"), std::string::npos) << "and not in the abstract namespace";
    const std::string config = qt_test::fresh_dir("config");
    Env env = private_env(config, runtime_dir());
    env["DISPLAY"] = xvfb.display;
    env["QT_QPA_PLATFORM"] = std::nullopt;
    env["WAYLAND_DISPLAY"] = std::nullopt;
    Child c = spawn({KAVSH_PROGRAM}, env);
    ASSERT_GT(c.pid, 0);
    const bool shown = !kavsh_window(xvfb.display).empty();
    kill(c.pid, SIGTERM);
    const int status = wait_for(c.pid, std::chrono::seconds(20));
    const std::string err = read_all(c.err);
    EXPECT_TRUE(shown) << "the window did not appear: " << err;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << err;
}

TEST(RealDisplay, SecondStartHandsItsNameToTheRunningWindowOnX)
{
    if (!on_path("Xvfb") || !on_path("xdotool"))
        GTEST_SKIP() << "needs Xvfb and xdotool";
    Xvfb xvfb;
    if (!xvfb.start())
        GTEST_SKIP() << "Xvfb did not start";
    Env env = private_env(std::string(), runtime_dir());
    env["DISPLAY"] = xvfb.display;
    env["QT_QPA_PLATFORM"] = std::nullopt;
    env["WAYLAND_DISPLAY"] = std::nullopt;
    second_start_hands_over(env, "DESKTOP_STARTUP_ID", [&] {
        const std::string x = "DISPLAY=" + xvfb.display + " timeout 20 ";
        std::string id = run_capture(x + "xdotool search --sync --onlyvisible --name '^KAV-Shell$' | head -1");
        while (!id.empty() && (id.back() == '\n' || id.back() == ' '))
            id.pop_back();
        if (id.empty())
            return false;
        // The desktop groups the window with its launcher by the desktop entry's name.
        if (on_path("xprop")) {
            EXPECT_NE(run_capture(x + "xprop -id " + id + " WM_CLASS").find("\"kavsh\""), std::string::npos);
        }
        return true;
    });
}

TEST(RealDisplay, SecondStartHandsItsNameToTheRunningWindowOnWayland)
{
    if (!on_path("weston"))
        GTEST_SKIP() << "needs weston for a headless Wayland compositor";
    const std::string runtime = runtime_dir();
    Weston weston;
    if (!weston.start(runtime))
        GTEST_SKIP() << "weston's headless backend did not start";
    Env env = private_env(std::string(), runtime);
    env["DISPLAY"] = std::nullopt;
    env["QT_QPA_PLATFORM"] = "wayland";
    env["WAYLAND_DISPLAY"] = weston.socket;
    second_start_hands_over(env, "XDG_ACTIVATION_TOKEN", [&] {
        // The lock comes just before the window; give the window its moment.
        const bool locked = wait_for_file(runtime + "/kavsh.lock", std::chrono::seconds(20));
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        return locked;
    });
}

// A second start's activation token is put into the environment for the window's activation
// only: where the compositor offers no activation (weston's headless backend), Qt leaves it
// there, and every program started later would inherit it. Run on Wayland, this test shows a
// window and activates it with a token; elsewhere it runs itself again under a compositor.
TEST(RealDisplay, AnActivationTokenIsUsedOnceAndLeavesTheEnvironment)
{
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        unsetenv("XDG_ACTIVATION_TOKEN");
        QWidget w;
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        kavsh_qt::activate_with_token(&w, "kavsh-test-token_TIME0");
        QTest::qWait(50);
        EXPECT_EQ(getenv("XDG_ACTIVATION_TOKEN"), nullptr) << "the token stayed for later programs";
        std::fprintf(stderr, "activated on %s\n", qPrintable(QGuiApplication::platformName()));
        return;
    }
    if (!on_path("weston"))
        GTEST_SKIP() << "needs weston for a headless Wayland compositor";
    const std::string runtime = runtime_dir();
    Weston weston;
    if (!weston.start(runtime))
        GTEST_SKIP() << "weston's headless backend did not start";
    Env env{{"QT_QPA_PLATFORM", "wayland"}, {"WAYLAND_DISPLAY", runtime + "/" + weston.socket}, {"DISPLAY", std::nullopt}};
    Child c = spawn({"/proc/self/exe", "--gtest_filter=RealDisplay.AnActivationTokenIsUsedOnceAndLeavesTheEnvironment"}, env);
    ASSERT_GT(c.pid, 0);
    const int status = wait_for(c.pid, std::chrono::seconds(30));
    const std::string err = read_all(c.err);
    EXPECT_NE(err.find("activated on wayland"), std::string::npos) << "the test did not run on Wayland: " << err;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << err;
}

class WaylandPlatform : public ::testing::TestWithParam<const char *> {};

// Every wayland* platform of Qt's is checked against the compositor, not taken as one that needs
// no display: with a compositor running, kavsh's window opens on each.
TEST_P(WaylandPlatform, OpensOnARunningCompositor)
{
    if (!on_path("weston"))
        GTEST_SKIP() << "needs weston for a headless Wayland compositor";
    const std::string runtime = runtime_dir();
    Weston weston;
    if (!weston.start(runtime))
        GTEST_SKIP() << "weston's headless backend did not start";
    Env env = private_env(qt_test::fresh_dir("config"), runtime);
    env["DISPLAY"] = std::nullopt;
    env["QT_QPA_PLATFORM"] = GetParam();
    env["WAYLAND_DISPLAY"] = weston.socket;
    Child c = spawn({KAVSH_PROGRAM}, env);
    ASSERT_GT(c.pid, 0);
    // The lock is taken just before the window opens; a refused display ends kavsh before it.
    int status = 0;
    bool locked = false, ended = false;
    for (int i = 0; i < 2000 && !locked && !ended; ++i) {
        locked = access((runtime + "/kavsh.lock").c_str(), F_OK) == 0;
        ended = waitpid(c.pid, &status, WNOHANG) == c.pid;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!ended) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500)); // the window's moment
        ended = waitpid(c.pid, &status, WNOHANG) == c.pid;
    }
    if (!ended) {
        kill(c.pid, SIGTERM);
        status = wait_for(c.pid, std::chrono::seconds(20));
    }
    const std::string err = read_all(c.err);
    EXPECT_TRUE(locked) << err;
    EXPECT_FALSE(ended) << "kavsh ended by itself: " << err;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << err;
}

INSTANTIATE_TEST_SUITE_P(Names, WaylandPlatform, ::testing::Values("wayland", "wayland-egl"),
                         [](const auto &info) {
                             std::string name = info.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// An X client that only holds a slot: connected to display's file socket, its setup accepted.
int hold_x_slot(const std::string &display)
{
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "/tmp/.X11-unix/X%s", display.c_str() + 1);
    const unsigned char setup[12] = {'l', 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    unsigned char answer = 0;
    pollfd p{fd, POLLIN, 0};
    if (connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 ||
        write(fd, setup, sizeof setup) != ssize_t(sizeof setup) || poll(&p, 1, 5000) != 1 ||
        read(fd, &answer, 1) != 1 || answer != 1) {
        close(fd);
        return -1;
    }
    return fd;
}

// An X server with one client slot left: the check takes it, and Qt is refused. kavsh ends with
// its one line and exit status 1, never with Qt's abort.
TEST(RealDisplay, AnXServerWithOneSlotLeftGivesOneLine)
{
    if (!on_path("Xvfb"))
        GTEST_SKIP() << "needs Xvfb";
    Xvfb xvfb;
    if (!xvfb.start({"-maxclients", "64"}))
        GTEST_SKIP() << "Xvfb did not start";
    std::vector<int> held;
    for (int fd; held.size() < 200 && (fd = hold_x_slot(xvfb.display)) >= 0;)
        held.push_back(fd);
    ASSERT_GT(held.size(), 1u);
    ASSERT_LT(held.size(), 200u) << "the server took every client";
    close(held.back());
    held.pop_back();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    Env env = private_env(qt_test::fresh_dir("config"), runtime_dir());
    env["DISPLAY"] = xvfb.display;
    env["QT_QPA_PLATFORM"] = std::nullopt;
    env["WAYLAND_DISPLAY"] = std::nullopt;
    Child c = spawn({KAVSH_PROGRAM}, env);
    ASSERT_GT(c.pid, 0);
    const int status = wait_for(c.pid, std::chrono::seconds(20));
    const std::string err = read_all(c.err);
    for (int fd : held)
        close(fd);
    ASSERT_NE(status, -1) << "kavsh hung: " << err;
    ASSERT_TRUE(WIFEXITED(status)) << "ended by a signal (an abort?): " << err;
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(err.find("kavsh: no graphical desktop found"), std::string::npos) << err;
    EXPECT_EQ(err.find('\n'), err.size() - 1) << "exactly one line: " << err;
}

// The processes whose environment holds the entry mark (a started kavsh's own config folder:
// its children's) and whose name is one of names.
std::vector<std::string> processes_with(const std::string &mark, const std::vector<std::string> &names)
{
    std::vector<std::string> found;
    std::istringstream pids(run_capture("ls /proc | grep -E '^[0-9]+$'"));
    for (std::string pid; std::getline(pids, pid);) {
        std::string comm = slurp("/proc/" + pid + "/comm");
        while (!comm.empty() && comm.back() == '\n')
            comm.pop_back();
        if (std::find(names.begin(), names.end(), comm) == names.end())
            continue;
        const std::string env = slurp("/proc/" + pid + "/environ");
        std::size_t at = 0;
        for (std::size_t end; (end = env.find('\0', at)) != std::string::npos; at = end + 1)
            if (env.compare(at, end - at, mark) == 0)
                found.push_back(pid + " " + comm);
    }
    return found;
}

// Without a session bus on X, kavsh starts none: no dbus-launch, no dbus-daemon left behind.
TEST(RealDisplay, NoSessionBusIsStartedWhereThereIsNone)
{
    if (!on_path("Xvfb") || !on_path("xdotool"))
        GTEST_SKIP() << "needs Xvfb and xdotool";
    Xvfb xvfb;
    if (!xvfb.start())
        GTEST_SKIP() << "Xvfb did not start";
    const std::string config = qt_test::fresh_dir("config");
    Env env = private_env(config, runtime_dir());
    env["DISPLAY"] = xvfb.display;
    env["QT_QPA_PLATFORM"] = std::nullopt;
    env["WAYLAND_DISPLAY"] = std::nullopt;
    env["DBUS_SESSION_BUS_ADDRESS"] = std::nullopt;
    Child c = spawn({KAVSH_PROGRAM}, env);
    ASSERT_GT(c.pid, 0);
    const bool shown = !kavsh_window(xvfb.display).empty();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    kill(c.pid, SIGTERM);
    const int status = wait_for(c.pid, std::chrono::seconds(20));
    const std::string err = read_all(c.err);
    const std::vector<std::string> left = processes_with("XDG_CONFIG_HOME=" + config, {"dbus-launch", "dbus-daemon"});
    for (const std::string &p : left)
        kill(std::atoi(p.c_str()), SIGTERM);
    ASSERT_TRUE(shown) << err;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << err;
    EXPECT_TRUE(left.empty()) << "left running: " << testing::PrintToString(left);
}

// A session bus that takes connections and never answers (Qt would wait on it for good while
// it starts): the window appears within seconds, and one line says the bus was not answering.
TEST(RealDisplay, ASilentSessionBusDoesNotHoldTheWindow)
{
    if (!on_path("Xvfb") || !on_path("xdotool"))
        GTEST_SKIP() << "needs Xvfb and xdotool";
    Xvfb xvfb;
    if (!xvfb.start())
        GTEST_SKIP() << "Xvfb did not start";
    const std::string bus = qt_test::fresh_dir("bus") + "/bus";
    const int silent = make_socket(bus, true);
    ASSERT_GE(silent, 0);
    Env env = private_env(qt_test::fresh_dir("config"), runtime_dir());
    env["DISPLAY"] = xvfb.display;
    env["QT_QPA_PLATFORM"] = std::nullopt;
    env["WAYLAND_DISPLAY"] = std::nullopt;
    env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + bus;
    const auto start = std::chrono::steady_clock::now();
    Child c = spawn({KAVSH_PROGRAM}, env);
    ASSERT_GT(c.pid, 0);
    const bool shown = !kavsh_window(xvfb.display).empty();
    const auto took = std::chrono::steady_clock::now() - start;
    kill(c.pid, SIGTERM);
    const int status = wait_for(c.pid, std::chrono::seconds(20));
    const std::string err = read_all(c.err);
    close(silent);
    ASSERT_TRUE(shown) << "the window did not appear: " << err;
    EXPECT_LT(took, std::chrono::seconds(8)) << err;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << err;
    EXPECT_NE(err.find("kavsh: the session bus (unix:path=" + bus + ") is not answering"), std::string::npos) << err;
    EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line: " << err;
}

// The X server dies under the running window: the session end saves, then one line and exit 1.
TEST(RealDisplay, ALostDisplayEndsThroughTheSessionEnd)
{
    if (!on_path("Xvfb"))
        GTEST_SKIP() << "needs Xvfb";
    Xvfb xvfb;
    if (!xvfb.start())
        GTEST_SKIP() << "Xvfb did not start";
    const std::string config = qt_test::fresh_dir("config"), runtime = runtime_dir();
    write_used_settings(config);
    Env env = private_env(config, runtime);
    env["DISPLAY"] = xvfb.display;
    env["QT_QPA_PLATFORM"] = std::nullopt;
    env["WAYLAND_DISPLAY"] = std::nullopt;
    Child c = spawn({KAVSH_PROGRAM}, env);
    ASSERT_GT(c.pid, 0);
    ASSERT_TRUE(wait_for_file(runtime + "/kavsh.lock", std::chrono::seconds(20)));
    if (on_path("xdotool"))
        EXPECT_FALSE(kavsh_window(xvfb.display).empty()) << "the window did not appear";
    else
        std::this_thread::sleep_for(std::chrono::seconds(1));
    xvfb.stop(); // the server closes every client's connection as it ends
    const int status = wait_for(c.pid, std::chrono::seconds(20));
    const std::string err = read_all(c.err);
    ASSERT_TRUE(WIFEXITED(status)) << err;
    EXPECT_EQ(WEXITSTATUS(status), 1) << err;
    EXPECT_NE(err.find("kavsh: the connection to the display was lost"), std::string::npos) << err;
    EXPECT_EQ(err.find('\n'), err.size() - 1) << "exactly one line: " << err;
    expect_saved_once(config);
    EXPECT_NE(access((runtime + "/kavsh.sock").c_str(), F_OK), 0) << "the hand-over socket stayed";
}

// The Wayland compositor dies under the running window: the same save, line and status.
TEST(RealDisplay, ALostWaylandDisplayEndsThroughTheSessionEnd)
{
    if (!on_path("weston"))
        GTEST_SKIP() << "needs weston for a headless Wayland compositor";
    const std::string runtime = runtime_dir();
    Weston weston;
    if (!weston.start(runtime))
        GTEST_SKIP() << "weston's headless backend did not start";
    const std::string config = qt_test::fresh_dir("config");
    write_used_settings(config);
    Env env = private_env(config, runtime);
    env["DISPLAY"] = std::nullopt;
    env["QT_QPA_PLATFORM"] = std::nullopt;
    env["WAYLAND_DISPLAY"] = weston.socket;
    Child c = spawn({KAVSH_PROGRAM}, env);
    ASSERT_GT(c.pid, 0);
    ASSERT_TRUE(wait_for_file(runtime + "/kavsh.lock", std::chrono::seconds(20)));
    std::this_thread::sleep_for(std::chrono::milliseconds(500)); // the window's moment
    kill(weston.pid, SIGKILL);
    waitpid(weston.pid, nullptr, 0);
    weston.pid = -1;
    const int status = wait_for(c.pid, std::chrono::seconds(20));
    const std::string err = read_all(c.err);
    ASSERT_TRUE(WIFEXITED(status)) << err;
    EXPECT_EQ(WEXITSTATUS(status), 1) << err;
    EXPECT_NE(err.find("kavsh: the connection to the display was lost"), std::string::npos) << err;
    expect_saved_once(config);
}

namespace {

struct BenchHookCase {
    const char *name;
    const char *program;
    const char *value; // KAVSH_BENCH_READY_FD; the pipe is descriptor 5 (and 0 for "junk")
    bool reports;
};

class BenchHook : public ::testing::TestWithParam<BenchHookCase> {};

} // namespace

// Only the benchmark's copy reports its first paint; kavsh itself ignores the variable.
TEST_P(BenchHook, OnlyTheBenchmarksCopyReportsItsFirstPaint)
{
    const BenchHookCase &k = GetParam();
    if (!*k.program)
        GTEST_SKIP() << "kavsh-bench is not built (KAVSH_BENCH is off)";
    const std::string config = qt_test::fresh_dir("config"), runtime = runtime_dir();
    Env env = private_env(config, runtime);
    env["QT_QPA_PLATFORM"] = "offscreen";
    env["KAVSH_BENCH_READY_FD"] = k.value;
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    Child c = spawn({k.program}, env, [p] {
        dup2(p[1], 5);
        dup2(p[1], 0);
    });
    ASSERT_GT(c.pid, 0);
    close(p[1]);
    pollfd pfd{p[0], POLLIN, 0};
    const bool reported = poll(&pfd, 1, k.reports ? 20000 : 3000) == 1 && (pfd.revents & POLLIN);
    close(p[0]);
    EXPECT_EQ(reported, k.reports);
    if (!k.reports) {
        int status = 0;
        EXPECT_EQ(waitpid(c.pid, &status, WNOHANG), 0) << "the program ended after its first paint";
        kill(c.pid, SIGTERM);
    }
    const int status = wait_for(c.pid, std::chrono::seconds(20));
    const std::string err = read_all(c.err);
    ASSERT_TRUE(WIFEXITED(status)) << err;
    EXPECT_EQ(WEXITSTATUS(status), 0) << err;
}

#ifndef KAVSH_BENCH_PROGRAM
#define KAVSH_BENCH_PROGRAM ""
#endif

INSTANTIATE_TEST_SUITE_P(
    Programs, BenchHook,
    ::testing::Values(BenchHookCase{"kavsh_ignores_it", KAVSH_PROGRAM, "5", false},
                      BenchHookCase{"kavsh_bench_reports", KAVSH_BENCH_PROGRAM, "5", true},
                      BenchHookCase{"kavsh_bench_refuses_junk", KAVSH_BENCH_PROGRAM, "junk", false},
                      BenchHookCase{"kavsh_bench_refuses_a_closed_descriptor", KAVSH_BENCH_PROGRAM, "77", false}),
    [](const auto &info) { return std::string(info.param.name); });
