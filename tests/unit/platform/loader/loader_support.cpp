/*
 * Support for the loader tests: a temporary folder, file access, a look at this process's children
 * and a reader for the stored queue. The Keep classes save the current folder or an environment
 * variable when constructed and put it back when destroyed, so a test must create them before it
 * makes its change.
 */
#include "loader_support.h"

#include "platform/loader/queue_journal.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

TempDir::TempDir()
{
    const char *tmp = std::getenv("TMPDIR");
    std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/kavsh-loader-XXXXXX";
    // mkdtemp replaces the X characters in place, so tmpl then holds the real name.
    if (::mkdtemp(tmpl.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    char real[4096];
    // Links are resolved so that the path matches what the system reports for it.
    path = ::realpath(tmpl.c_str(), real) ? real : tmpl;
}

TempDir::~TempDir()
{
    std::string cmd = "rm -rf '" + path + "'";
    [[maybe_unused]] int rc = std::system(cmd.c_str());
}

void write_file(const std::string &path, const std::string &text, unsigned mode)
{
    // The temporary stream closes at the end of this statement, so the text is written before the
    // mode changes.
    std::ofstream(path, std::ios::binary) << text;
    ::chmod(path.c_str(), mode);
}

std::string read_file(const std::string &path)
{
    // A file that cannot be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool exists(const std::string &path)
{
    struct stat st;
    // lstat does not follow links, so a dangling link exists too.
    return ::lstat(path.c_str(), &st) == 0;
}

std::string stand_in()
{
    std::string path = std::string(KAVSH_BINARY_DIR) + "/kavsh-stand-in";
    return ::access(path.c_str(), X_OK) == 0 ? path : std::string();
}

// Ended children that nobody has reaped are listed too, since they keep their /proc entry.
std::vector<int> own_children()
{
    std::vector<int> pids;
    DIR *proc = ::opendir("/proc");
    if (proc == nullptr)
        return pids;
    const std::string me = std::to_string(::getpid());
    while (dirent *e = ::readdir(proc)) {
        if (e->d_name[0] < '0' || e->d_name[0] > '9')
            continue;
        std::string stat = read_file(std::string("/proc/") + e->d_name + "/stat");
        // "pid (comm) state ppid ...": comm may hold blanks and parentheses, so start after
        // the last ')'.
        std::size_t close = stat.rfind(')');
        // A process that ended since the listing reads as empty and is skipped here.
        if (close == std::string::npos)
            continue;
        std::istringstream rest(stat.substr(close + 1));
        std::string state, ppid;
        rest >> state >> ppid;
        if (ppid == me)
            pids.push_back(std::atoi(e->d_name));
    }
    ::closedir(proc);
    return pids;
}

bool children_are(const std::vector<int> &expected)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The comparison includes the order, so expected must be in the order own_children gives.
    while (own_children() != expected) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

KeepCwd::KeepCwd()
{
    char buf[4096];
    saved = ::getcwd(buf, sizeof buf) ? buf : "/";
}

KeepCwd::~KeepCwd() { [[maybe_unused]] int rc = ::chdir(saved.c_str()); }

KeepEnv::KeepEnv(const char *n) : name(n)
{
    const char *v = std::getenv(n);
    // Tells an unset variable from an empty one, so that the destructor can unset it again.
    was_set = v != nullptr;
    value = v ? v : "";
}

KeepEnv::~KeepEnv()
{
    if (was_set)
        ::setenv(name.c_str(), value.c_str(), 1);
    else
        ::unsetenv(name.c_str());
}

bool queue_on_disk(const std::string &folder, QueueFile &q)
{
    q = QueueFile{};
    // The journal is read before the snapshot: if a compaction falls between the reads, an old
    // journal meets a newer snapshot, which is accepted below.
    const std::string journal = read_file(folder + "/queue.journal");
    if (queue_parse(read_file(folder + "/queue.json"), q) != 1)
        return false;
    // A journal the snapshot has superseded (a compaction killed between its two replaces)
    // holds nothing the snapshot lacks.
    const JournalApply got = queue_journal_apply(journal, q, nullptr);
    return got == JournalApply::applied || got == JournalApply::superseded;
}
