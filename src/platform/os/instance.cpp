// The instance lock: flock on kavsh.lock beside the profile and on the profile's folder, on
// close-on-exec descriptors kept open.
#include "platform/os/instance.h"

#include "platform/os/folders.h"
#include "platform/os/safe_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// The folder of the lock last taken or found held. A plain array: it is constant-initialised,
// so instance_acquire may run before this file's dynamic initialisation.
char lock_dir[4096];

void set_lock_dir(const std::string &dir)
{
    if (dir.size() >= sizeof lock_dir) {
        lock_dir[0] = '\0';
        return;
    }
    std::memcpy(lock_dir, dir.c_str(), dir.size() + 1);
}

int runtime_fd = -1; // kavsh.lock in $XDG_RUNTIME_DIR
int lock_fd = -1;    // kavsh.lock beside the profile
int folder_fd = -1;  // the profile's folder

// Function-local, as the instance check may run before the program's statics are made.
std::string &problem_text()
{
    static std::string text;
    return text;
}

// Only an absolute folder counts, as a relative one would move with the current directory.
bool usable_dir(const std::string &dir)
{
    struct stat st;
    return !dir.empty() && dir[0] == '/' && ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
           ::access(dir.c_str(), W_OK | X_OK) == 0;
}

// Creates dir and its missing parents, private to the user as a profile folder should be.
bool make_dirs(const std::string &dir)
{
    return usable_dir(dir) || (make_folders(dir) && usable_dir(dir));
}

// Locks fd without waiting: 1 held now, 0 another process holds it, -1 it cannot be locked.
int try_lock(int fd)
{
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        return errno == EWOULDBLOCK ? 0 : -1;
    }
    return 1;
}

void close_fd(int &fd)
{
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

// Tells what is wrong with the lock file at path and what kavsh does instead.
void say_problem(const std::string &path, LockTake why, const char *instead_de,
                 const char *instead_en)
{
    lock_file_warn(path, why, instead_de, instead_en);
    std::string &problem = problem_text();
    if (!problem.empty())
        problem += "\n";
    problem += lock_file_problem(path, why, instead_de, instead_en);
}

// Tells text (a German and an English line) on standard error and with the problem.
void say(const std::string &german, const std::string &english)
{
    std::fprintf(stderr, "kavsh: %s\nkavsh: %s\n", german.c_str(), english.c_str());
    std::string &problem = problem_text();
    if (!problem.empty())
        problem += "\n";
    problem += german + "\n" + english;
}

// Opens and locks path into held: 1 held, 0 another kavsh holds it, -1 it is no lock file of
// ours (why tells).
int lock_file(const std::string &path, int &held, LockTake &why)
{
    why = lock_file_take(path, 0, &held);
    return why == LockTake::held ? 1 : why == LockTake::busy ? 0 : -1;
}

long holder = 0; // the process holding the lock found held, 0 when unknown

// The process of this user that holds the flock on the file st describes, as /proc/locks
// tells ("1: FLOCK ADVISORY WRITE pid maj:min:inode 0 EOF", numbers in hex); 0 when none.
long flock_holder(const struct stat &st)
{
    std::FILE *f = std::fopen("/proc/locks", "re");
    if (!f)
        return 0;
    long found = 0;
    char line[256];
    while (found == 0 && std::fgets(line, sizeof line, f)) {
        char kind[16];
        long pid;
        unsigned int maj, min;
        unsigned long ino;
        if (std::sscanf(line, "%*[^:]: %15s %*s %*s %ld %x:%x:%lu", kind, &pid, &maj, &min,
                        &ino) != 5 ||
            std::strcmp(kind, "FLOCK") != 0 || ino != st.st_ino || maj != major(st.st_dev) ||
            min != minor(st.st_dev))
            continue;
        struct stat proc;
        std::string dir = "/proc/" + std::to_string(pid);
        if (::stat(dir.c_str(), &proc) == 0 && proc.st_uid == ::geteuid())
            found = pid;
    }
    std::fclose(f);
    return found;
}

// True when the flock on the file open as fd is held by a process of this user.
bool held_by_this_user(int fd)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return false;
    holder = flock_holder(st);
    return holder != 0;
}

// Notes who holds the lock file at path.
void note_holder(const std::string &path)
{
    struct stat st;
    holder = ::stat(path.c_str(), &st) == 0 ? flock_holder(st) : 0;
}

// True when path is the very file open as fd (a runtime folder that is the profile's folder):
// its lock is held already.
bool is_open_as(const std::string &path, int fd)
{
    struct stat a, b;
    return fd >= 0 && ::fstat(fd, &a) == 0 && ::lstat(path.c_str(), &b) == 0 &&
           a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}

std::string instance_lock_path(const std::string &profile_folder)
{
    return profile_folder.empty() ? std::string() : profile_folder + "/kavsh.lock";
}

const std::string &instance_problem(void) { return problem_text(); }

long instance_holder(void) { return holder; }

int instance_acquire(const std::string &profile_folder)
{
    if (runtime_fd >= 0 || lock_fd >= 0 || folder_fd >= 0)
        return 1;
    problem_text().clear();
    set_lock_dir(std::string());
    holder = 0;
    // The desktop session's runtime folder keeps one kavsh per session, as it always has.
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string path = instance_lock_path(profile_folder);
    const std::string &dir = profile_folder;
    // Root with a user's environment (su without "-", sudo -E): a lock file or folder made
    // there would be root's, and the user's own kavsh could not take its lock any more.
    const bool as_guest = (runtime != nullptr && root_in_others_folder(runtime)) ||
                          (!dir.empty() && root_in_others_folder(dir));
    if (as_guest)
        say("kavsh läuft als root in den Ordnern eines anderen Benutzers und legt dort nichts "
            "an; es sperrt nur den Ordner des Profils, wo es ihn gibt.",
            "kavsh runs as root in another user's folders and makes nothing there; it locks "
            "only the profile's folder, where there is one.");
    LockTake why = LockTake::held;
    if (!as_guest && runtime != nullptr && usable_dir(runtime)) {
        std::string runtime_lock = std::string(runtime) + "/kavsh.lock";
        int got = lock_file(runtime_lock, runtime_fd, why);
        if (got >= 0)
            set_lock_dir(runtime);
        if (got == 0) {
            note_holder(runtime_lock);
            return 0;
        }
        if (got < 0)
            say_problem(runtime_lock, why, "kavsh verlässt sich auf die Sperre beim Profil.",
                        "kavsh relies on the lock beside the profile.");
    }
    if (dir.empty())
        return 1; // no profile folder to lock: run with what is held
    if (!as_guest && !make_dirs(dir)) {
        say("Der Ordner " + dir + " ist nicht anzulegen oder nicht zu beschreiben; kavsh läuft "
            "ohne Sperre beim Profil.",
            "The folder " + dir + " cannot be made or written to; kavsh runs without a lock "
            "beside the profile.");
        return 1;
    }
    // The runtime folder may be the profile's own: its lock file is then held already.
    int file = as_guest                       ? -1
               : is_open_as(path, runtime_fd) ? 1
                                              : lock_file(path, lock_fd, why);
    if (runtime_fd < 0 || file == 0)
        set_lock_dir(dir);
    if (file == 0) {
        note_holder(path);
        instance_release();
        return 0;
    }
    if (file < 0 && !as_guest)
        say_problem(path, why, "kavsh sperrt stattdessen den Ordner des Profils.",
                    "kavsh locks the profile's folder instead.");
    folder_fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int folder = folder_fd >= 0 ? try_lock(folder_fd) : -1;
    if (folder == 0 && (file == 1 || held_by_this_user(folder_fd))) {
        // The folder is held by a running kavsh of ours whose lock file was removed or replaced.
        instance_release();
        return 0;
    }
    if (folder == 0) {
        // A lock file not of ours and a held folder may well be someone else's doing: never a
        // reason to end without a word.
        problem_text() += "\nDer Ordner des Profils ist ebenfalls gesperrt; kavsh läuft ohne "
                          "Sperre.\nThe profile's folder is locked as well; kavsh runs without "
                          "a lock.";
        close_fd(folder_fd);
        return 1;
    }
    if (folder < 0)
        close_fd(folder_fd);
    return 1;
}

const char *instance_lock_folder(void) { return lock_dir; }

void instance_release(void)
{
    close_fd(runtime_fd);
    close_fd(lock_fd);
    close_fd(folder_fd);
}
