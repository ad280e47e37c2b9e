// The hand-over socket: a second process's command line reaches the listener; a stale socket
// is replaced, a foreign one left alone and never spoken to; garbage and other users' requests
// are dropped while the listener goes on.
#include "platform/os/handover.h"
#include "platform/os/instance.h"
#include "platform/profile/profile_store.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// The folder the entry hands the instance lock: kavsh.ini's, as the environment places it now.
std::string profile_folder() { return profile::real_folder("kavsh.ini"); }

class Handover : public testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/kavsh-handover-XXXXXX";
        if (::mkdtemp(tmpl) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        base = tmpl;
        runtime = base + "/run";
        ::mkdir(runtime.c_str(), 0700);
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (base + "/config").c_str(), 1);
        socket = runtime + "/kavsh.sock";
    }
    void TearDown() override
    {
        handover_stop();
        instance_release();
        std::string cmd = "rm -rf '" + base + "'";
        [[maybe_unused]] int rc = std::system(cmd.c_str());
    }

    // A second start in a child process: its handover_send's answer as the exit status.
    pid_t second_start(const std::string &cmdLine, const std::string &token)
    {
        pid_t pid = ::fork();
        if (pid == 0) {
            // The lock's descriptor came along with fork: let it go and ask as a new process.
            instance_release();
            int got = instance_acquire(profile_folder());
            ::_exit(got == 0 && handover_send(cmdLine, token, 3000) ? 0 : 1);
        }
        return pid;
    }

    // Accepts on the listener until a request comes or the time is up.
    bool accept_one(HandoverRequest &req, std::chrono::milliseconds within = std::chrono::seconds(5))
    {
        const auto end = std::chrono::steady_clock::now() + within;
        while (std::chrono::steady_clock::now() < end) {
            pollfd p = {handover_fd(), POLLIN, 0};
            if (::poll(&p, 1, 50) > 0 && handover_accept(req))
                return true;
        }
        return false;
    }

    // A second start with cmdLine reaches the listener and sees the answer.
    void expect_handed_over(const std::string &cmdLine)
    {
        pid_t second = second_start(cmdLine, "");
        HandoverRequest req;
        ASSERT_TRUE(accept_one(req));
        EXPECT_EQ(req.cmdLine, cmdLine);
        handover_answer(req);
        EXPECT_EQ(exit_status(second), 0);
    }

    static int exit_status(pid_t pid)
    {
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // A raw connection to the listener's socket.
    int connect_raw()
    {
        int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strcpy(addr.sun_path, socket.c_str());
        if (::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    }

    // Leaves a socket file at the path with nobody listening, as a crashed kavsh does.
    void leave_stale_socket()
    {
        int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strcpy(addr.sun_path, socket.c_str());
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
        ::close(fd);
    }

    std::string base, runtime, socket;
};

TEST_F(Handover, SecondProcessHandsItsCommandLineAndTokenOverAndIsAnswered)
{
    ASSERT_EQ(instance_acquire(profile_folder()), 1);
    ASSERT_EQ(handover_listen(), 1);
    struct stat st;
    ASSERT_EQ(::lstat(socket.c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "owner-only";

    pid_t second = second_start("/docs/other file.k", "launcher-token_42");
    HandoverRequest req;
    ASSERT_TRUE(accept_one(req));
    EXPECT_EQ(req.cmdLine, "/docs/other file.k");
    EXPECT_EQ(req.token, "launcher-token_42");
    handover_answer(req);
    EXPECT_EQ(exit_status(second), 0) << "the second start saw the answer";

    handover_stop();
    EXPECT_NE(::lstat(socket.c_str(), &st), 0) << "the socket goes with its listener";
}

TEST_F(Handover, UnansweredSecondStartGivesUpInTime)
{
    ASSERT_EQ(instance_acquire(profile_folder()), 1);
    ASSERT_EQ(handover_listen(), 1);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(handover_send("/x.k", "", 300), 0) << "nobody accepts, nobody answers";
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
}

TEST_F(Handover, StaleSocketNeverBlocksAStart)
{
    leave_stale_socket();
    // A second start facing it while a kavsh holds the lock ends at once.
    EXPECT_EQ(handover_send_to(socket, "/x.k", "", 3000), 0);
    // The next first start replaces it and listens.
    ASSERT_EQ(instance_acquire(profile_folder()), 1);
    ASSERT_EQ(handover_listen(), 1);
    expect_handed_over("/y.k");
}

TEST_F(Handover, SomethingElseAtThePathIsLeftAloneAndNotSpokenTo)
{
    {
        FILE *f = std::fopen(socket.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("not a socket\n", f);
        std::fclose(f);
    }
    ASSERT_EQ(instance_acquire(profile_folder()), 1);
    EXPECT_EQ(handover_listen(), 0) << "no hand-over, but the start goes on";
    struct stat st;
    ASSERT_EQ(::lstat(socket.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode)) << "the file is still there";
    EXPECT_EQ(handover_send("/x.k", "", 500), 0);
}

TEST_F(Handover, SocketOfAnotherUserIsNeitherReplacedNorSpokenTo)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "making a socket of another user needs root";
    leave_stale_socket();
    ASSERT_EQ(::chown(socket.c_str(), 65534, 65534), 0);
    ASSERT_EQ(instance_acquire(profile_folder()), 1);
    EXPECT_EQ(handover_listen(), 0);
    struct stat st;
    ASSERT_EQ(::lstat(socket.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u) << "left as it was";
    EXPECT_EQ(handover_send("/x.k", "", 500), 0) << "another user's socket hears nothing of ours";
}

TEST_F(Handover, GarbageIsDroppedAndTheListenerGoesOn)
{
    ASSERT_EQ(instance_acquire(profile_folder()), 1);
    ASSERT_EQ(handover_listen(), 1);
    const char *const garbage[] = {
        "hello\n",
        "KAVSH-OPEN 1 0 99999999\n",          // longer than any command line
        "KAVSH-OPEN 1 -1 3\nabc",              // a sign
        "KAVSH-OPEN 2 0 3\nabc",               // another version
        "KAVSH-OPEN 1 3 1\na b/",              // a token with a blank
        "KAVSH-OPEN 1 0 5\nab",                // cut short
    };
    for (const char *g : garbage) {
        int fd = connect_raw();
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, g, std::strlen(g)), static_cast<ssize_t>(std::strlen(g)));
        ::shutdown(fd, SHUT_WR);
        HandoverRequest req;
        EXPECT_FALSE(accept_one(req, std::chrono::milliseconds(300))) << g;
        char reply[4];
        EXPECT_LE(::read(fd, reply, sizeof reply), 0) << "no answer to garbage: " << g;
        ::close(fd);
    }
    expect_handed_over("/after.k");
}

TEST_F(Handover, RequestOfAnotherUserIsNotTaken)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "speaking as another user needs root";
    ASSERT_EQ(instance_acquire(profile_folder()), 1);
    ASSERT_EQ(handover_listen(), 1);
    // Even with the socket's mode opened up, the peer's credentials keep the request out.
    ASSERT_EQ(::chmod(socket.c_str(), 0666), 0);
    ASSERT_EQ(::chmod(runtime.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(base.c_str(), 0755), 0);
    pid_t other = ::fork();
    if (other == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strcpy(addr.sun_path, socket.c_str());
        if (::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0)
            ::_exit(3);
        const char msg[] = "KAVSH-OPEN 1 0 6\n/evil/";
        [[maybe_unused]] ssize_t n = ::send(fd, msg, sizeof msg - 1, MSG_NOSIGNAL);
        char reply[3];
        ::_exit(::read(fd, reply, sizeof reply) > 0 ? 4 : 0);
    }
    HandoverRequest req;
    EXPECT_FALSE(accept_one(req, std::chrono::seconds(2)));
    EXPECT_EQ(exit_status(other), 0) << "connected, and got no answer";
}

} // namespace
