// The queue's cost per item: 1,000 items of a converter that exits at once (/bin/true), run by
// the queue as the desktop window runs it (a tick when a run has ended), against a shell loop
// starting the same command 1,000 times. Side by side, in interleaved rounds; the counter
// per_item is the wall time of one item, and at the end kavsh's overhead per item is printed:
// the median queue round less the median shell round, over 1,000.
//
// Then 100 items at four at once, each printing its own name while the others run: the items
// must stay in list order with their states, start in list order, and each item's run (its
// output in the run record and its output file) must hold its own name only.
//
// The run record and the queue's files go to a temporary folder (XDG_STATE_HOME is set to it).
// KAVSH_BENCH_NO_FILE=1 runs the queue without its file, to show what keeping it costs.
#include "platform/loader/loader.h"
#include "platform/loader/queue.h"
#include "platform/loader/run_store.h"
#include "platform/loader/runs.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <poll.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int ITEMS = 1000;
constexpr int TICK_MS = 1; // the pause between looks of the four-at-once check

// Waits as the desktop window waits while the queue runs: until a run has ended (its tick also
// comes every 250 ms without one).
void wait_for_an_end()
{
    pollfd p{runs_end_fd(), POLLIN, 0};
    if (p.fd < 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1)); // no descriptor: it polls
    else if (::poll(&p, 1, 250) == 1)
        runs_end_seen();
}
constexpr int ROUNDS = 5;

std::string folder;             // the queue's folder
std::vector<double> shellMs, queueMs;

std::string fresh_folder()
{
    char tmpl[] = "/tmp/kavsh-bench-queue-XXXXXX";
    return ::mkdtemp(tmpl) ? tmpl : "/tmp";
}

void per_item(benchmark::State &state, int items)
{
    state.counters["per_item"] = benchmark::Counter(double(items) * double(state.iterations()),
                                                    benchmark::Counter::kIsRate |
                                                        benchmark::Counter::kInvert);
}

void BM_ShellLoop(benchmark::State &state)
{
    const std::string loop = "i=0; while [ $i -lt " + std::to_string(ITEMS) +
                             " ]; do /bin/true -o out$i.txt doc$i.k; i=$((i+1)); done";
    const std::string cmd = "/bin/sh -c '" + loop + "'";
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(std::system(cmd.c_str()));
        shellMs.push_back(std::chrono::duration<double, std::milli>(
                              std::chrono::steady_clock::now() - t0).count());
    }
    per_item(state, ITEMS);
}

// A fresh queue in the folder (no file left from the round before), kept on disk unless
// KAVSH_BENCH_NO_FILE.
void fresh_queue()
{
    queue_reset_for_tests();
    ::unlink((folder + "/queue.json").c_str());
    ::unlink((folder + "/queue.journal").c_str());
    if (!std::getenv("KAVSH_BENCH_NO_FILE"))
        queue_load(folder);
}

void BM_Queue(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        fresh_queue();
        for (int i = 0; i < ITEMS; ++i) {
            const std::string n = std::to_string(i);
            QueueAdd(("doc" + n + ".k").c_str(), "ASCII", (folder + "/out" + n + ".txt").c_str(),
                     ("/bin/true -o out" + n + ".txt doc" + n + ".k").c_str(), folder.c_str());
        }
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        queue_start();
        while (queue_tick(nullptr) == 0)
            wait_for_an_end();
        queueMs.push_back(std::chrono::duration<double, std::milli>(
                              std::chrono::steady_clock::now() - t0).count());
    }
    loader_wait_started(5000);
    per_item(state, ITEMS);
}

// 100 items, four at once, each printing its name three times with pauses between.
void BM_FourAtOnce(benchmark::State &state)
{
    constexpr int N = 100;
    if (queue_parallel_max() < 4) {
        state.SkipWithError("fewer than eight processors: four at once is not allowed");
        return;
    }
    std::string wrong;
    int most = 0, endedOutOfOrder = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fresh_queue();
        queue_set_parallel(4);
        for (int i = 0; i < N; ++i) {
            const std::string name = "item" + std::to_string(i);
            QueueAdd((name + ".k").c_str(), "ASCII", (folder + "/" + name + ".txt").c_str(),
                     ("/bin/sh -c \"echo $0; sleep 0.0$(($$ % 5)); echo $0; sleep 0.01; "
                      "echo $0 >&2\" " + name).c_str(),
                     folder.c_str());
        }
        state.ResumeTiming();
        queue_start();
        QueueSummary summary;
        std::vector<unsigned long> endOrder;
        std::vector<bool> ended(N + 1);
        while (queue_tick(&summary) == 0) {
            int running = 0;
            for (const QueueItem &it : queue_items()) {
                running += it.state == QueueState::Running;
                if (it.state == QueueState::Done && !ended[it.id]) {
                    ended[it.id] = true;
                    endOrder.push_back(it.id);
                }
            }
            most = std::max(most, running);
            std::this_thread::sleep_for(std::chrono::milliseconds(TICK_MS));
        }
        state.PauseTiming();
        for (std::size_t k = 1; k < endOrder.size(); ++k)
            endedOutOfOrder += endOrder[k] < endOrder[k - 1];
        loader_wait_started(5000);
        // The list as it was given, each item done, started in list order, its run its own.
        const std::vector<RunInfo> runs = runs_snapshot(true);
        const std::vector<QueueItem> &items = queue_items();
        unsigned long lastRun = 0;
        for (int i = 0; i < N && wrong.empty(); ++i) {
            const QueueItem &it = items.at(std::size_t(i));
            const std::string name = "item" + std::to_string(i);
            if (it.id != unsigned(i + 1) || it.source != name + ".k")
                wrong = "the list's order changed at " + std::to_string(i);
            else if (it.state != QueueState::Done)
                wrong = name + " is " + queue_state_text(it, false);
            else if (it.run <= lastRun)
                wrong = name + " started out of list order";
            lastRun = it.run;
            const auto run = std::find_if(runs.begin(), runs.end(),
                                          [&it](const RunInfo &r) { return r.id == it.run; });
            std::string text, file;
            std::vector<OutputSpan> spans;
            if (run == runs.end() || run->outputFile.empty() ||
                !run_output_read(run->outputFile, file, spans))
                wrong = name + "'s run or its output file is missing";
            else
                text = run->output;
            const std::string own = name + "\n" + name + "\n" + name + "\n";
            if (wrong.empty() && (text != own || file != own))
                wrong = name + "'s output holds more than its own: \"" + text + "\" / \"" + file +
                        "\"";
        }
        if (wrong.empty() && queue_summary_text(summary, false) != "100 done, 0 failed")
            wrong = "the summary reads " + queue_summary_text(summary, false);
        state.ResumeTiming();
    }
    if (!wrong.empty())
        state.SkipWithError(wrong.c_str());
    state.counters["most_at_once"] = most;
    state.counters["ended_out_of_order"] = endedOutOfOrder;
    std::printf("four at once: %s; at most %d ran at once, %d ends out of list order\n",
                wrong.empty() ? "100 done in list order, every output its own item's only"
                              : wrong.c_str(),
                most, endedOutOfOrder);
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Interleaved at random (main).
BENCHMARK(BM_ShellLoop)->Iterations(1)->Repetitions(ROUNDS)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Queue)->Iterations(1)->Repetitions(ROUNDS)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FourAtOnce)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    folder = fresh_folder();
    ::setenv("XDG_STATE_HOME", folder.c_str(), 1); // the run record's folder too
    // The shell's and the queue's rounds interleaved, so both see the same machine.
    std::vector<char *> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);
    int n = int(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&n, args.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!shellMs.empty() && !queueMs.empty()) {
        const double shell = median(shellMs), q = median(queueMs);
        std::printf("per item, median of %zu rounds: shell loop %.3f ms, queue %.3f ms%s; "
                    "kavsh's overhead %.3f ms (target <= 2 ms)\n",
                    queueMs.size(), shell / ITEMS, q / ITEMS,
                    std::getenv("KAVSH_BENCH_NO_FILE") ? " (no file)" : " (queue.json and journal)",
                    (q - shell) / ITEMS);
    }
    [[maybe_unused]] int removed = std::system(("rm -rf '" + folder + "'").c_str());
    return 0;
}
