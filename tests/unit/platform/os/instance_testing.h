// What the instance tests share: a second kavsh taken by running this test program afresh.
#pragma once

#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

// Runs this program afresh (no state or descriptor shared with us but what exec keeps) and
// answers its instance_acquire()'s answer: instance_test.cpp's start-up answers
// KAVSH_TEST_INSTANCE_TRY with 10 + that answer as its exit status.
inline int acquire_in_new_process()
{
    pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("KAVSH_TEST_INSTANCE_TRY", "1", 1);
        char self[] = "/proc/self/exe";
        char *argv[] = {self, nullptr};
        ::execve(self, argv, environ);
        ::_exit(1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) - 10 : -1;
}
