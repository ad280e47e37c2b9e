// The queue killed at random moments: kavsh-script runs a queue of documents (the stand-in as the
// converter) and is killed with SIGKILL at a random moment of the run, then started again on the
// same queue, until it has been killed --kills times (1,000). After every kill the queue is read
// as the next start reads it and checked:
//   - queue.json is whole and parses, the journal beside it is of its snapshot and applies;
//   - every item is there once, in list order (none lost, none duplicated);
//   - no document was converted twice (the stand-in's record), a done item exactly once, and a
//     waiting item not at all: nothing runs before the queue says on disk that it runs.
// A batch whose items have all ended is followed by a fresh one. Prints the figures and answers
// 1 when any check failed.
#include "platform/loader/queue_file.h"
#include "platform/loader/queue_journal.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

std::string read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_file(const std::string &path, const std::string &text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// One batch: its own folders, so its record holds its documents' conversions only.
struct Batch {
    std::string dir;
    std::string operator/(const std::string &name) const { return dir + "/" + name; }
};

Batch fresh_batch(const std::string &root, int number, int items)
{
    Batch b{root + "/b" + std::to_string(number)};
    ::mkdir(b.dir.c_str(), 0700);
    for (const char *sub : {"cwd", "config", "run", "state"})
        ::mkdir((b / sub).c_str(), 0700);
    write_file(b / "config/kavsh.ini", std::string("[KAV]\nApp=") + KAVSH_STAND_IN + "\n");
    for (int i = 0; i < items; ++i)
        write_file(b / ("cwd/d" + std::to_string(i) + ".k"), "text\n");
    return b;
}

// Runs kavsh-script on the scenario in the batch's environment; killAfterUs >= 0 kills it
// (SIGKILL) that long after its start. The time it ran.
double play(const Batch &b, const std::string &scenario, long killAfterUs)
{
    write_file(b / "s.scn", scenario);
    std::fflush(stdout); // nothing of ours for the child to write again
    const auto t0 = Clock::now();
    const pid_t pid = ::fork();
    if (pid < 0)
        return 0;
    if (pid == 0) {
        if (::chdir((b / "cwd").c_str()) != 0)
            ::_exit(126);
        ::setenv("HOME", b.dir.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (b / "config").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", (b / "run").c_str(), 1);
        ::setenv("XDG_STATE_HOME", (b / "state").c_str(), 1);
        ::setenv("KAVSH_RECORD", (b / "record").c_str(), 1);
        [[maybe_unused]] FILE *out = std::freopen("/dev/null", "w", stdout);
        [[maybe_unused]] FILE *err = std::freopen("/dev/null", "w", stderr);
        ::execl(KAVSH_SCRIPT, "kavsh-script", (b / "s.scn").c_str(), static_cast<char *>(nullptr));
        ::_exit(127);
    }
    if (killAfterUs >= 0) {
        std::this_thread::sleep_for(std::chrono::microseconds(killAfterUs));
        ::kill(pid, SIGKILL);
    }
    int status;
    ::waitpid(pid, &status, 0);
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

std::string names(int items)
{
    std::string s;
    for (int i = 0; i < items; ++i)
        s += (i ? "|" : "") + std::string("d") + std::to_string(i) + ".k";
    return s;
}

// How often each document was converted, from the stand-in's record.
std::map<std::string, int> conversions(const Batch &b)
{
    std::map<std::string, int> runs;
    std::istringstream record(read_file(b / "record"));
    for (std::string line; std::getline(record, line);)
        if (line.rfind("arg ", 0) == 0 && line.size() > 6 &&
            line.compare(line.size() - 2, 2, ".k") == 0)
            ++runs[line.substr(4)];
    return runs;
}

struct Figures {
    int kills = 0, midRun = 0, batches = 0, caughtRunning = 0, failures = 0;
    long journalLines = 0;
    std::size_t largestJournal = 0;
};

// The queue on disk after a kill, checked; "" when all is well.
std::string check(const Batch &b, int items, Figures &f, int *waiting)
{
    const std::string snapshot = read_file(b / "state/kavsh/queue.json");
    const std::string journal = read_file(b / "state/kavsh/queue.journal");
    QueueFile q;
    if (queue_parse(snapshot, q) != 1)
        return "queue.json is not whole";
    bool dropped = false;
    const JournalApply how = queue_journal_apply(journal, q, &dropped);
    if (how != JournalApply::applied && how != JournalApply::superseded)
        return "the journal is not readable as its snapshot's";
    f.largestJournal = std::max(f.largestJournal, journal.size());
    for (const char c : journal)
        f.journalLines += c == '\n';
    if (q.items.size() != std::size_t(items))
        return std::to_string(q.items.size()) + " items instead of " + std::to_string(items);
    const std::map<std::string, int> runs = conversions(b);
    *waiting = 0;
    for (int i = 0; i < items; ++i) {
        const QueueItem &it = q.items[std::size_t(i)];
        const std::string own = "/cwd/d" + std::to_string(i) + ".k"; // the program's absolute name
        if (it.id != unsigned(i + 1) || it.source.size() < own.size() ||
            it.source.compare(it.source.size() - own.size(), own.size(), own) != 0)
            return "item " + std::to_string(i + 1) + " is not in its place";
        const auto r = runs.find(it.source);
        const int n = r == runs.end() ? 0 : r->second;
        if (n > 1)
            return it.source + " was converted " + std::to_string(n) + " times";
        if (it.state == QueueState::Done && n != 1)
            return it.source + " is done but was not converted";
        if (it.state == QueueState::Waiting && n != 0)
            return it.source + " waits but was converted";
        if (it.state != QueueState::Done && it.state != QueueState::Waiting &&
            it.state != QueueState::Running && it.state != QueueState::Interrupted)
            return it.source + " ended otherwise than done";
        *waiting += it.state == QueueState::Waiting;
        f.caughtRunning += it.state == QueueState::Running;
    }
    return "";
}

} // namespace

int main(int argc, char **argv)
{
    int kills = 1000, items = 50;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--kills") == 0)
            kills = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--items") == 0)
            items = std::atoi(argv[i + 1]);
    }
    char tmpl[] = "/tmp/kavsh-bench-queue-kill-XXXXXX";
    if (!::mkdtemp(tmpl))
        return 2;
    const std::string root = tmpl;
    const std::string run = "start\nqueue start\nqueue wait\nclose\n";
    const std::string add = "start-names " + names(items) + "\nclose\n";

    // How long a whole batch takes, unkilled: the kills land anywhere in that time.
    Batch calibrate = fresh_batch(root, 0, items);
    play(calibrate, add, -1);
    const double whole = play(calibrate, run, -1);
    std::printf("a batch of %d items runs in %.1f ms unkilled; kills at random moments of that\n",
                items, whole);

    std::mt19937 random(20270101);
    std::uniform_int_distribution<long> moment(0, static_cast<long>(whole * 1000));
    Figures f;
    const auto t0 = Clock::now();
    Batch b = fresh_batch(root, ++f.batches, items);
    play(b, add, -1);
    int lastWaiting = items;
    std::string failed;
    while (f.kills < kills) {
        play(b, run, moment(random));
        ++f.kills;
        int waiting = 0;
        const std::string wrong = check(b, items, f, &waiting);
        if (!wrong.empty()) {
            ++f.failures;
            if (failed.empty())
                failed = "kill " + std::to_string(f.kills) + " (" + b.dir + "): " + wrong;
            waiting = 0;
        }
        f.midRun += waiting > 0 && waiting < lastWaiting;
        lastWaiting = waiting;
        if (waiting == 0) { // nothing left to run: a fresh batch
            b = fresh_batch(root, ++f.batches, items);
            play(b, add, -1);
            lastWaiting = items;
        }
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    std::printf("%d kills in %.1f s over %d batches of %d items; %d landed while items ran\n"
                "after each: queue.json whole, journal applied (largest %zu bytes, %ld lines read "
                "in all), %d items caught running (interrupted at the next start)\n"
                "checks failed: %d%s%s\n",
                f.kills, seconds, f.batches, items, f.midRun, f.largestJournal, f.journalLines,
                f.caughtRunning, f.failures, failed.empty() ? "" : "; first: ", failed.c_str());
    if (f.failures == 0)
        [[maybe_unused]] int removed = std::system(("rm -rf '" + root + "'").c_str());
    return f.failures ? 1 : 0;
}
