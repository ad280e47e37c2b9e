// The display check in this process: which platform it hands to Qt, and that it leaves the
// environment that started programs inherit as it was.
#include "harness.h"

#include "platform/qt/display_check.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLibraryInfo>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using qt_test::EnvScope;

// A display stand-in at path: reads the first request of one client, then answers it with 12
// bytes, or hangs up without a word when hangsUp.
class AnsweringSocket {
public:
    explicit AnsweringSocket(const std::string &path, bool hangsUp = false)
    {
        fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr = {};
        addr.sun_family = AF_UNIX;
        std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
        if (bind(fd_, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || listen(fd_, 1) != 0)
            ADD_FAILURE() << "could not listen on " << path;
        thread_ = std::thread([fd = fd_, hangsUp] {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 10000) != 1)
                return;
            const int c = accept(fd, nullptr, nullptr);
            char buf[12];
            if (c < 0)
                return;
            if (read(c, buf, sizeof buf) > 0 && !hangsUp && write(c, buf, sizeof buf) != sizeof buf)
                ADD_FAILURE() << "could not answer";
            close(c);
        });
    }
    ~AnsweringSocket()
    {
        shutdown(fd_, SHUT_RDWR);
        thread_.join();
        close(fd_);
    }

private:
    int fd_ = -1;
    std::thread thread_;
};

bool wayland_plugin_present()
{
    const QDir dir(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms"));
    return !dir.entryList({QStringLiteral("libqwayland*.so")}, QDir::Files).isEmpty();
}

} // namespace

TEST(DisplayCheck, ChoosesAnAnsweringWaylandWithoutTouchingTheEnvironment)
{
    if (!wayland_plugin_present())
        GTEST_SKIP() << "Qt's Wayland platform plugin is not installed";
    const std::string dir = qt_test::fresh_dir("wayland");
    AnsweringSocket compositor(dir + "/wayland-7");
    EnvScope env;
    env.set("QT_QPA_PLATFORM", std::nullopt);
    env.set("DISPLAY", std::nullopt);
    env.set("WAYLAND_SOCKET", std::nullopt);
    env.set("XDG_RUNTIME_DIR", dir);
    env.set("WAYLAND_DISPLAY", "wayland-7");
    const kavsh_qt::DisplayChoice choice = kavsh_qt::choose_display();
    EXPECT_TRUE(choice.usable) << choice.message;
    EXPECT_EQ(choice.platform, "wayland");
    EXPECT_EQ(std::getenv("QT_QPA_PLATFORM"), nullptr) << "started programs would inherit it";
}

TEST(DisplayCheck, TakesTheFirstNamedPlatformThatOpensWithItsOptions)
{
    EnvScope env;
    env.set("DISPLAY", std::nullopt);
    env.set("QT_QPA_PLATFORM", "xcb;bogus;offscreen:size=640x480");
    const kavsh_qt::DisplayChoice choice = kavsh_qt::choose_display();
    EXPECT_TRUE(choice.usable) << choice.message;
    EXPECT_EQ(choice.platform, "offscreen:size=640x480");
    EXPECT_STREQ(std::getenv("QT_QPA_PLATFORM"), "xcb;bogus;offscreen:size=640x480");
}

namespace {

struct HangUpCase {
    const char *name;
    const char *platform;   // QT_QPA_PLATFORM; null: unset
    bool x;                 // the socket is named by DISPLAY, else by WAYLAND_DISPLAY
};

class DisplayHangsUp : public ::testing::TestWithParam<HangUpCase> {};

} // namespace

// A socket that takes the first request and hangs up is no display: the check reads an answer,
// and the end of the stream is none.
TEST_P(DisplayHangsUp, ASocketThatReadsAndHangsUpIsNoDisplay)
{
    const HangUpCase &k = GetParam();
    const std::string dir = qt_test::fresh_dir("hangup");
    AnsweringSocket socket(dir + "/display", true);
    EnvScope env;
    env.set("QT_QPA_PLATFORM", k.platform ? std::optional<std::string>(k.platform) : std::nullopt);
    env.set("WAYLAND_SOCKET", std::nullopt);
    env.set("XDG_RUNTIME_DIR", dir);
    env.set("DISPLAY", k.x ? std::optional<std::string>(dir + "/display:0") : std::nullopt);
    env.set("WAYLAND_DISPLAY", k.x ? std::optional<std::string>("kavsh-nowhere") : "display");
    const kavsh_qt::DisplayChoice choice = kavsh_qt::choose_display();
    EXPECT_FALSE(choice.usable) << "taken: " << choice.platform;
    EXPECT_NE(choice.message.find("no graphical desktop found"), std::string::npos) << choice.message;
}

INSTANTIATE_TEST_SUITE_P(
    Sockets, DisplayHangsUp,
    ::testing::Values(HangUpCase{"wayland_found", nullptr, false}, HangUpCase{"wayland_named", "wayland", false},
                      HangUpCase{"x_found", nullptr, true}, HangUpCase{"x_named", "xcb", true}),
    [](const auto &info) { return std::string(info.param.name); });
