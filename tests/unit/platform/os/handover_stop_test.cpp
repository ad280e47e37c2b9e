// An ending kavsh removes only the hand-over socket it made, never one a later kavsh put at the
// same path.
#include "platform/os/handover.h"
#include "platform/os/instance.h"
#include "platform/profile/profile_store.h"

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

TEST(HandoverStop, LeavesALaterKavshsSocket)
{
    char tmpl[] = "/tmp/kavsh-handover-stop-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    const std::string base = tmpl, runtime = base + "/run";
    ASSERT_EQ(::mkdir(runtime.c_str(), 0700), 0);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (base + "/config").c_str(), 1);
    ASSERT_EQ(instance_acquire(profile::real_folder("kavsh.ini")), 1);
    ASSERT_EQ(handover_listen(), 1);
    const std::string path = handover_path(runtime);
    struct stat ours;
    ASSERT_EQ(::lstat(path.c_str(), &ours), 0);

    // A later kavsh (this one seemed gone) puts its own socket at the path.
    ASSERT_EQ(::unlink(path.c_str()), 0);
    int later = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    ASSERT_EQ(::bind(later, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(later, 1), 0);

    handover_stop();
    struct stat after;
    EXPECT_EQ(::lstat(path.c_str(), &after), 0) << "the later kavsh's socket was removed";
    EXPECT_NE(after.st_ino, ours.st_ino);

    ASSERT_EQ(handover_listen(), 1) << "listening again replaces nothing of the later one's";
    handover_stop();
    ::close(later);
    instance_release();
    std::string cmd = "rm -rf '" + base + "'";
    [[maybe_unused]] int rc = std::system(cmd.c_str());
}

} // namespace
