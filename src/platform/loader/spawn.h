// How the loader starts a program: posix_spawn's file actions and attributes, set up once.
#pragma once

#include <cstring>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>

// Every signal, the C library's own included: sigfillset leaves out the two it keeps for its
// threads (32 and 33), and a spawn that resets only the set's signals leaves those ignored.
inline void every_signal(sigset_t *set)
{
    std::memset(set, 0xff, sizeof *set);
}

// The started program gets no signal blocked and default handling for all of them (32 and 33
// included), whatever kavsh has set up for itself, a session of its own, and no descriptor of
// kavsh's but those named here.
class SpawnSetup {
public:
    // What inFd, outFd and errFd mean when not a descriptor: kavsh's own, /dev/null, or (errFd)
    // the same as outFd.
    enum { INHERIT = -1, TO_NULL = -2, AS_OUT = -3 };

    // inFd >= 0 becomes the program's standard input; outFd >= 0 its standard output, errFd >= 0
    // its standard error.
    explicit SpawnSetup(int inFd = INHERIT, int outFd = INHERIT, int errFd = AS_OUT)
    {
        ok_ = ::posix_spawn_file_actions_init(&actions_) == 0;
        if (!ok_)
            return;
        if (::posix_spawnattr_init(&attr_) != 0) {
            ::posix_spawn_file_actions_destroy(&actions_);
            ok_ = false;
            return;
        }
        if (inFd >= 0)
            ::posix_spawn_file_actions_adddup2(&actions_, inFd, 0);
        else if (inFd == TO_NULL)
            ::posix_spawn_file_actions_addopen(&actions_, 0, "/dev/null", O_RDONLY, 0);
        if (errFd == AS_OUT)
            errFd = outFd;
        for (int target : {1, 2}) {
            const int fd = target == 1 ? outFd : errFd;
            if (fd >= 0)
                ::posix_spawn_file_actions_adddup2(&actions_, fd, target);
            else if (fd == TO_NULL)
                ::posix_spawn_file_actions_addopen(&actions_, target, "/dev/null", O_WRONLY, 0);
        }
        // Every descriptor of ours is close-on-exec; stray ones are closed in the child too.
        ::posix_spawn_file_actions_addclosefrom_np(&actions_, 3);
        sigset_t none, all;
        sigemptyset(&none);
        every_signal(&all);
        ::posix_spawnattr_setsigmask(&attr_, &none);
        ::posix_spawnattr_setsigdefault(&attr_, &all);
        ::posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF |
                                               POSIX_SPAWN_SETSID);
    }
    // The program starts in folder; false when that cannot be arranged.
    bool change_dir(const char *folder)
    {
        return ::posix_spawn_file_actions_addchdir_np(&actions_, folder) == 0;
    }
    ~SpawnSetup()
    {
        if (ok_) {
            ::posix_spawnattr_destroy(&attr_);
            ::posix_spawn_file_actions_destroy(&actions_);
        }
    }
    SpawnSetup(const SpawnSetup &) = delete;
    SpawnSetup &operator=(const SpawnSetup &) = delete;

    bool ok() const { return ok_; }
    const posix_spawn_file_actions_t *actions() const { return &actions_; }
    const posix_spawnattr_t *attr() const { return &attr_; }

private:
    posix_spawn_file_actions_t actions_;
    posix_spawnattr_t attr_;
    bool ok_;
};
