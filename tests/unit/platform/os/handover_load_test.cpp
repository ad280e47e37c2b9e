// The hand-over under load: silent peers, a flood of connections and requests that are not
// taken (a box is open) never hold the caller's thread, cost a bounded number of descriptors,
// and a second start facing a listener that takes nothing gives up within its one time limit.
#include "platform/os/handover.h"
#include "platform/os/instance.h"
#include "platform/profile/profile_store.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

int open_descriptors()
{
    int n = 0;
    if (DIR *d = ::opendir("/proc/self/fd")) {
        while (::readdir(d))
            ++n;
        ::closedir(d);
    }
    return n;
}

class HandoverLoad : public testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/kavsh-handover-load-XXXXXX";
        if (::mkdtemp(tmpl) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        base = tmpl;
        const std::string runtime = base + "/run";
        ::mkdir(runtime.c_str(), 0700);
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (base + "/config").c_str(), 1);
        socket = runtime + "/kavsh.sock";
    }
    void TearDown() override
    {
        for (pid_t p : children) {
            ::kill(p, SIGKILL);
            ::waitpid(p, nullptr, 0);
        }
        handover_stop();
        instance_release();
        std::string cmd = "rm -rf '" + base + "'";
        [[maybe_unused]] int rc = std::system(cmd.c_str());
    }

public:
    int connect_raw() const
    {
        int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strcpy(addr.sun_path, socket.c_str());
        if (::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    }

protected:
    // A child that runs body and exits 0.
    pid_t child(void (*body)(const HandoverLoad &))
    {
        pid_t pid = ::fork();
        if (pid == 0) {
            body(*this);
            ::_exit(0);
        }
        children.push_back(pid);
        return pid;
    }

    // A second start in a child: exit 0 when answered, 1 when refused or not answered.
    pid_t second_start(const std::string &cmdLine, int timeoutMs)
    {
        pid_t pid = ::fork();
        if (pid == 0)
            ::_exit(handover_send_to(socket, cmdLine, "", timeoutMs) ? 0 : 1);
        return pid;
    }

    static int exit_status(pid_t pid)
    {
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Calls handover_accept and checks each call returns at once, for the given time; answers
    // the longest call and the most descriptors open meanwhile. Requests taken are answered.
    void watch(std::chrono::milliseconds span, Clock::duration &longest, int &mostFds,
               std::vector<std::string> *taken = nullptr)
    {
        longest = Clock::duration::zero();
        mostFds = 0;
        const auto end = Clock::now() + span;
        while (Clock::now() < end) {
            HandoverRequest req;
            const auto t0 = Clock::now();
            const int got = handover_accept(req);
            longest = std::max(longest, Clock::now() - t0);
            if (got) {
                if (taken)
                    taken->push_back(req.cmdLine);
                handover_answer(req);
            }
            mostFds = std::max(mostFds, open_descriptors());
            ::usleep(2000);
        }
    }

    std::string base, socket;
    std::vector<pid_t> children;
};

TEST_F(HandoverLoad, SilentPeersNeitherHoldTheCallerNorKeepDescriptors)
{
    ASSERT_EQ(instance_acquire(profile::real_folder("kavsh.ini")), 1);
    ASSERT_EQ(handover_listen(), 1);
    const int before = open_descriptors();
    // 200 connections that say nothing and stay open.
    child([](const HandoverLoad &t) {
        std::vector<int> held;
        for (int i = 0; i < 200; ++i)
            if (int fd = t.connect_raw(); fd >= 0)
                held.push_back(fd);
        ::pause();
    });
    Clock::duration longest;
    int most = 0;
    watch(std::chrono::milliseconds(1500), longest, most);
    EXPECT_LT(longest, std::chrono::milliseconds(20)) << "the caller waited on a silent peer";
    EXPECT_LE(most, before + 12) << "descriptors grow with silent peers";
    // Once they are dropped, a second start is taken again.
    pid_t second = second_start("/after-silence.k", 3000);
    std::vector<std::string> taken;
    watch(std::chrono::milliseconds(1500), longest, most, &taken);
    EXPECT_EQ(exit_status(second), 0);
    EXPECT_EQ(taken, std::vector<std::string>{"/after-silence.k"});
}

TEST_F(HandoverLoad, ReconnectingFloodNeverHoldsTheCaller)
{
    ASSERT_EQ(instance_acquire(profile::real_folder("kavsh.ini")), 1);
    ASSERT_EQ(handover_listen(), 1);
    const int before = open_descriptors();
    // Connects, says half a header and goes, again and again.
    child([](const HandoverLoad &t) {
        for (;;) {
            if (int fd = t.connect_raw(); fd >= 0) {
                [[maybe_unused]] ssize_t n = ::send(fd, "KAVSH-OPEN 1", 12, MSG_NOSIGNAL);
                ::close(fd);
            }
        }
    });
    // And another that connects and keeps each connection.
    child([](const HandoverLoad &t) {
        for (int i = 0; i < 500; ++i) {
            [[maybe_unused]] int fd = t.connect_raw();
            ::usleep(2000);
        }
        ::pause();
    });
    Clock::duration longest;
    int most = 0;
    watch(std::chrono::milliseconds(2000), longest, most);
    EXPECT_LT(longest, std::chrono::milliseconds(20));
    EXPECT_LE(most, before + 12);
}

// While a box is open nothing is taken: a few requests wait, the rest are refused at once,
// and the waiting ones are taken whole when the box has gone.
TEST_F(HandoverLoad, RequestsNotTakenWaitUpToAFewTheRestAreRefused)
{
    ASSERT_EQ(instance_acquire(profile::real_folder("kavsh.ini")), 1);
    ASSERT_EQ(handover_listen(), 1);
    const int before = open_descriptors();
    std::vector<pid_t> starts;
    for (int i = 0; i < 12; ++i) {
        starts.push_back(second_start("/doc" + std::to_string(i) + ".k", 8000));
        ::usleep(30000); // one after the other, so the first ones are those kept
    }
    ::usleep(300000);
    EXPECT_LE(open_descriptors(), before + 12);
    // The refused ones end long before their time limit.
    const auto t0 = Clock::now();
    int refused = 0;
    for (std::size_t i = 4; i < starts.size(); ++i)
        refused += exit_status(starts[i]) == 1;
    EXPECT_EQ(refused, 8);
    EXPECT_LT(Clock::now() - t0, std::chrono::seconds(3));
    // The box is gone: the four kept are taken, in order, and answered.
    std::vector<std::string> taken;
    Clock::duration longest;
    int most = 0;
    watch(std::chrono::milliseconds(300), longest, most, &taken);
    EXPECT_EQ(taken, (std::vector<std::string>{"/doc0.k", "/doc1.k", "/doc2.k", "/doc3.k"}));
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(exit_status(starts[i]), 0) << i;
}

// A listener that never takes a connection off its queue: connect() blocks once the queue is
// full, and the second start still ends within its time limit.
TEST_F(HandoverLoad, FullListenQueueHoldsASecondStartNoLongerThanItsLimit)
{
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, socket.c_str());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(fd, 0), 0);
    std::vector<int> filling;
    for (int i = 0; i < 4; ++i) {
        int c = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        ::connect(c, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
        filling.push_back(c);
    }
    const auto t0 = Clock::now();
    EXPECT_EQ(handover_send_to(socket, "/x.k", "", 400), 0);
    EXPECT_LT(Clock::now() - t0, std::chrono::milliseconds(1500));
    for (int c : filling)
        ::close(c);
    ::close(fd);
}

// A length that no request has (past what a string can hold) is refused, not believed: the
// listener goes on.
TEST_F(HandoverLoad, HugeLengthFieldIsRefused)
{
    ASSERT_EQ(instance_acquire(profile::real_folder("kavsh.ini")), 1);
    ASSERT_EQ(handover_listen(), 1);
    for (const char *header : {"KAVSH-OPEN 1 0 18446744073709551615\n", "KAVSH-OPEN 1 18446744073709551615 1\n",
                               "KAVSH-OPEN 1 0 65537\n"}) {
        int fd = connect_raw();
        ASSERT_GE(fd, 0);
        ASSERT_GT(::send(fd, header, std::strlen(header), MSG_NOSIGNAL), 0);
        pollfd p = {fd, POLLIN, 0};
        ASSERT_EQ(::poll(&p, 1, 500), 1) << "dropped at once, not waited on: " << header;
        char reply[4];
        EXPECT_EQ(::read(fd, reply, sizeof reply), 0) << header;
        ::close(fd);
    }
    pid_t second = second_start("/still.k", 3000);
    std::vector<std::string> taken;
    Clock::duration longest;
    int most = 0;
    watch(std::chrono::milliseconds(1000), longest, most, &taken);
    EXPECT_EQ(exit_status(second), 0);
    EXPECT_EQ(taken, std::vector<std::string>{"/still.k"});
}

} // namespace
