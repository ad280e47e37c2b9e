// The queue's cost per item: 1,000 items of a converter that exits at once (/bin/true), run by
// the queue as the desktop window runs it (a tick every QUEUE_TICK_MS), against a shell loop
// starting the same command 1,000 times. Side by side, in interleaved rounds; the counter
// per_item is the wall time of one item, and the difference of the two is kavsh's overhead.
#include "platform/loader/loader.h"
#include "platform/loader/queue.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

constexpr int ITEMS = 1000;
constexpr int TICK_MS = 1; // the desktop window's tick while the queue runs

std::string fresh_folder()
{
    char tmpl[] = "/tmp/kavsh-bench-queue-XXXXXX";
    return ::mkdtemp(tmpl) ? tmpl : "/tmp";
}

void BM_ShellLoop(benchmark::State &state)
{
    const std::string loop = "i=0; while [ $i -lt " + std::to_string(ITEMS) +
                             " ]; do /bin/true -o out$i.txt doc$i.k; i=$((i+1)); done";
    const std::string cmd = "/bin/sh -c '" + loop + "'";
    for (auto _ : state)
        benchmark::DoNotOptimize(std::system(cmd.c_str()));
    state.counters["per_item"] = benchmark::Counter(double(ITEMS) * double(state.iterations()),
                                                    benchmark::Counter::kIsRate |
                                                        benchmark::Counter::kInvert);
}

void BM_Queue(benchmark::State &state)
{
    const std::string folder = fresh_folder();
    for (auto _ : state) {
        state.PauseTiming();
        queue_reset_for_tests();
        ::unlink((folder + "/queue.json").c_str());
        if (!std::getenv("KAVSH_BENCH_NO_FILE"))
            queue_load(folder);
        for (int i = 0; i < ITEMS; ++i) {
            const std::string n = std::to_string(i);
            QueueAdd(("doc" + n + ".k").c_str(), "ASCII", (folder + "/out" + n + ".txt").c_str(),
                     ("/bin/true -o out" + n + ".txt doc" + n + ".k").c_str(), folder.c_str());
        }
        state.ResumeTiming();
        queue_start();
        while (queue_tick(nullptr) == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(TICK_MS));
    }
    loader_wait_started(5000);
    state.counters["per_item"] = benchmark::Counter(double(ITEMS) * double(state.iterations()),
                                                    benchmark::Counter::kIsRate |
                                                        benchmark::Counter::kInvert);
    [[maybe_unused]] int removed = std::system(("rm -rf '" + folder + "'").c_str());
}

// Interleaved: shell, queue, shell, queue.
BENCHMARK(BM_ShellLoop)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Queue)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
