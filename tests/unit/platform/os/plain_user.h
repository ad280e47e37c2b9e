// Runs a test's body as a plain user: in a forked child that, when the tests run as root (as in
// CI), drops to nobody first, so rules that root would pass through are still tried.
#pragma once

#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

constexpr unsigned PLAIN_UID = 65534, PLAIN_GID = 65534; // nobody, nogroup

// Runs body in a child (as nobody when this process is root), its standard error going to the
// file err_file when given: the child's exit status is body's answer, -1 when it did not end
// by itself.
inline int as_plain_user(const std::function<int()> &body, const std::string &err_file = "")
{
    std::fflush(nullptr);
    pid_t pid = ::fork();
    if (pid == 0) {
        if (!err_file.empty()) {
            int fd = ::open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
            if (fd < 0 || ::dup2(fd, 2) < 0)
                ::_exit(100);
        }
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 ||
                                 ::setresgid(PLAIN_GID, PLAIN_GID, PLAIN_GID) != 0 ||
                                 ::setresuid(PLAIN_UID, PLAIN_UID, PLAIN_UID) != 0))
            ::_exit(101);
        int answer = body();
        std::fflush(nullptr);
        ::_exit(answer);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
