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

// A compositor stand-in at path: answers the first request of one client with 12 bytes.
class AnsweringSocket {
public:
    explicit AnsweringSocket(const std::string &path)
    {
        fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr = {};
        addr.sun_family = AF_UNIX;
        std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
        if (bind(fd_, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || listen(fd_, 1) != 0)
            ADD_FAILURE() << "could not listen on " << path;
        thread_ = std::thread([fd = fd_] {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 10000) != 1)
                return;
            const int c = accept(fd, nullptr, nullptr);
            char buf[12];
            if (c < 0)
                return;
            if (read(c, buf, sizeof buf) > 0 && write(c, buf, sizeof buf) != sizeof buf)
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
