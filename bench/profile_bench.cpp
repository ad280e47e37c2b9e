// Profile speed: one start-up read (every read of read_ini and read_settings, from a cold
// cache, in a session as the program makes them), one save with every save mark set
// (write_settings + write_ini: 16 + 3 + 17 x 17 writes, each changing the file, flushed as one
// replace), a first start without a profile, one parse of the same bytes in memory, and one load
// of the file from disk (open, fstat for its size, one read, close, parse: the least the first
// start-up read has to do), for profiles of 1 KiB to 1 MiB.
//
// At the end it prints, per size, two ratios of the start-up read: against the parse in memory
// ("/parse", the target's measure: the 308 reads within 3 times one parse) and against the load
// from disk ("/load": what the reads cost beyond the file's own system calls and parse); then
// the save's time with its fsyncs and replaces, and the time per KiB from 64 KiB to 1 MiB. With
// --benchmark_repetitions the table takes each benchmark's median.
#include "config/config.h"
#include "config/settings.h"
#include "core/formats.h"
#include "core/state.h"
#include "platform/profile/profile_disk.h"
#include "platform/profile/profile_doc.h"
#include "platform/profile/profile_store.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char *const form_keys[17] = {"DestApp",    "DestOpt",   "DestEdit",  "DestUnix", "DestLower",
                                   "ParamApp",   "ParamOpt",  "ParamSuf",  "ParamEdit",
                                   "ParamUnix",  "ParamLower", "FinalApp", "FinalOpt",
                                   "FinalSuf",   "FinalEdit", "FinalUnix", "FinalLower"};

// A profile of about `size` bytes: kavsh's own sections among many sections of other programs
// with keys and comments of the usual kinds. The smallest holds only part of kavsh's sections.
std::string make_profile(std::size_t size)
{
    std::string out;
    int filler = 0;
    auto add_filler = [&](std::size_t until) {
        while (out.size() < until) {
            char buf[512];
            std::snprintf(buf, sizeof buf,
                          "[Application %d]\n; settings of another program\nPath=/usr/share/app%d/data\n"
                          "Enabled=TRUE\nWindowPos = 120, 80, 640, 480\nRecent1=/home/user/doc%d.txt\n"
                          "Title=\"  Program %d  \"\n\n",
                          filler, filler, filler, filler);
            out += buf;
            filler++;
        }
    };
    add_filler(size / 3);
    out += "[Shell]\nSource=/home/user/docs/manual.k\nDest=/home/user/out/manual.htm\n"
           "Language=English\nFormat=HTML\nLogfile=TRUE\nHypfile=FALSE\nTreefile=TRUE\n"
           "Testmode=FALSE\nFolder=FALSE\nVerbose=TRUE\nOptionD=FALSE\nOptionD2=FALSE\n"
           "OptionD3=FALSE\nSymbol=DEBUG\nSymbol2=\nSymbol3=\n\n"
           "[KAV]\nApp=/opt/kav/kav386\nOpt=-q\n\n[Editor]\nApp=/usr/bin/gedit\n\n";
    for (short id : profile_order) {
        if (out.size() > size * 2 / 3)
            break;
        out += "[";
        out += find_format(id)->profile;
        out += "]\n";
        for (const char *k : form_keys) {
            out += k;
            out += std::strstr(k, "Suf") ? "=.x\n"
                   : std::strstr(k, "Unix") || std::strstr(k, "Lower") ? "=FALSE\n"
                                                                      : "=/usr/bin/tool --flag\n";
        }
        out += "\n";
    }
    add_filler(size);
    return out;
}

struct Fixture {
    std::string dir, path, bytes;
};

std::map<std::size_t, Fixture> fixtures;

const Fixture &fixture(std::size_t size)
{
    auto it = fixtures.find(size);
    if (it != fixtures.end())
        return it->second;
    char tmpl[] = "/tmp/kavsh-bench-XXXXXX";
    if (!mkdtemp(tmpl))
        std::abort();
    Fixture f;
    f.dir = tmpl;
    f.path = f.dir + "/kavsh.ini";
    f.bytes = make_profile(size);
    std::ofstream(f.path, std::ios::binary) << f.bytes;
    return fixtures.emplace(size, f).first->second;
}

void use(const Fixture &f)
{
    setenv("XDG_CONFIG_HOME", f.dir.c_str(), 1);
}

void BM_Parse(benchmark::State &state)
{
    const Fixture &f = fixture(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        // A fresh parse, as at start-up: nothing of an earlier parse is reused.
        profile::Doc doc;
        profile::parse(doc, f.bytes);
        benchmark::DoNotOptimize(doc.lines.data());
    }
    state.SetBytesProcessed(static_cast<long>(state.iterations() * f.bytes.size()));
}

// The same parse into a document whose buffers an earlier parse has already grown.
void BM_ParseReuse(benchmark::State &state)
{
    const Fixture &f = fixture(static_cast<std::size_t>(state.range(0)));
    profile::Doc doc;
    for (auto _ : state) {
        profile::parse(doc, f.bytes);
        benchmark::DoNotOptimize(doc.lines.data());
    }
    state.SetBytesProcessed(static_cast<long>(state.iterations() * f.bytes.size()));
}

// One load of the file as the first read needs it at the least: open, fstat for the size, one
// read, close, and a fresh parse of the bytes.
void BM_LoadFile(benchmark::State &state)
{
    const Fixture &f = fixture(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        int fd = open(f.path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st;
        if (fd < 0 || fstat(fd, &st) != 0) {
            state.SkipWithError("the profile cannot be opened");
            break;
        }
        std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
        ssize_t n = pread(fd, bytes.data(), bytes.size(), 0);
        close(fd);
        bytes.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        profile::Doc doc;
        profile::parse(doc, std::move(bytes));
        benchmark::DoNotOptimize(doc.lines.data());
    }
    state.SetBytesProcessed(static_cast<long>(state.iterations() * f.bytes.size()));
}

// The durability calls a save makes, counted while the real ones run.
long fsyncs = 0, renames = 0;
int counting_fsync(int fd)
{
    fsyncs++;
    return ::fsync(fd);
}
int counting_rename(const char *from, const char *to)
{
    renames++;
    return ::rename(from, to);
}

void BM_StartupRead(benchmark::State &state)
{
    const Fixture &f = fixture(static_cast<std::size_t>(state.range(0)));
    use(f);
    for (auto _ : state) {
        profile::clear_cache();
        profile::begin_session();
        config = CONFIG{};
        read_ini();
        destformat = FORMAT_ASC;
        read_settings();
        profile::end_session();
        benchmark::DoNotOptimize(config.kav[0]);
    }
    state.SetBytesProcessed(static_cast<long>(state.iterations() * f.bytes.size()));
}

// Marks everything for saving and gives every field a value that differs from the file's.
void prepare_save(long round)
{
    char v[32];
    std::snprintf(v, sizeof v, "v%ld", round % 2);
    for (char *t : {fsource, fdest, symbol, symbol2, symbol3})
        std::snprintf(t, NAME_SIZE, "/home/user/%s", v);
    use_log = static_cast<short>(round % 2);
    std::snprintf(config.kav, PROGRAM_SIZE, "/opt/kav/%s", v);
    std::snprintf(config.opt, PROGRAM_SIZE, "-%s", v);
    std::snprintf(config.edi, PROGRAM_SIZE, "/usr/bin/%s", v);
    config.config_changed = 1;
    for (short id : profile_order) {
        FORMCONFIG *c = form_record(id);
        for (char *t : {c->app_dest, c->app_param, c->app_final, c->edi_dest, c->edi_param,
                        c->edi_final, c->opt_dest, c->opt_param, c->opt_final})
            std::snprintf(t, PROGRAM_SIZE, "/usr/bin/%s", v);
        for (char *t : {c->suf_param, c->suf_final, c->unix_dest, c->unix_param, c->unix_final,
                        c->lower_dest, c->lower_param, c->lower_final})
            std::snprintf(t, SWITCH_SIZE, ".v%ld", round % 2);
        c->formconfig_changed = 1;
    }
}

void BM_Save(benchmark::State &state)
{
    const Fixture &f = fixture(static_cast<std::size_t>(state.range(0)));
    use(f);
    std::ofstream(f.path, std::ios::binary | std::ios::trunc) << f.bytes;
    long round = 0;
    profile::begin_session();
    fsyncs = renames = 0;
    profile::disk_calls = {counting_fsync, counting_rename};
    for (auto _ : state) {
        state.PauseTiming();
        prepare_save(round++);
        state.ResumeTiming();
        write_settings();
        write_ini();
    }
    profile::disk_calls = {::fsync, ::rename};
    profile::end_session();
    if (settings_save_failed)
        state.SkipWithError("a write failed");
    state.counters["writes"] = 16 + 3 + 17 * 17;
    const double n = static_cast<double>(state.iterations());
    state.counters["fsyncs"] = static_cast<double>(fsyncs) / n;
    state.counters["replaces"] = static_cast<double>(renames) / n;
}

// A first headless start without a profile: the start-up reads and the save at its end.
void BM_FirstStart(benchmark::State &state)
{
    const Fixture &f = fixture(1 << 10);
    use(f);
    fsyncs = renames = 0;
    profile::disk_calls = {counting_fsync, counting_rename};
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(f.path);
        profile::clear_cache();
        config = CONFIG{};
        destformat = FORMAT_ASC;
        state.ResumeTiming();
        profile::begin_session();
        read_ini();
        read_settings();
        write_settings();
        write_ini();
        profile::end_session();
    }
    profile::disk_calls = {::fsync, ::rename};
    std::ofstream(f.path, std::ios::binary | std::ios::trunc) << f.bytes;
    const double n = static_cast<double>(state.iterations());
    state.counters["fsyncs"] = static_cast<double>(fsyncs) / n;
    state.counters["replaces"] = static_cast<double>(renames) / n;
}

// The same save when nothing changed since the last one: no write reaches the disk.
void BM_SaveUnchanged(benchmark::State &state)
{
    const Fixture &f = fixture(static_cast<std::size_t>(state.range(0)));
    use(f);
    profile::begin_session();
    prepare_save(0);
    write_settings();
    write_ini();
    for (auto _ : state) {
        state.PauseTiming();
        prepare_save(0);
        state.ResumeTiming();
        write_settings();
        write_ini();
    }
    profile::end_session();
}

const long sizes[] = {1L << 10, 4L << 10, 16L << 10, 64L << 10, 256L << 10, 1L << 20};

void all_sizes(benchmark::internal::Benchmark *b)
{
    for (long size : sizes)
        b->Arg(size);
}

BENCHMARK(BM_Parse)->Apply(all_sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParseReuse)->Apply(all_sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadFile)->Apply(all_sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StartupRead)->Apply(all_sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Save)->Apply(all_sizes)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_SaveUnchanged)->Apply(all_sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FirstStart)->Unit(benchmark::kMillisecond)->Iterations(20);

// Prints as usual and keeps each run's real time, in microseconds, by name: of repeated runs
// the median, which is reported after the single runs.
class Keeper : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> us, counts;
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &r : runs) {
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name != "median")
                continue;
            benchmark::BenchmarkName run = r.run_name;
            run.repetitions.clear(); // one name for single and repeated runs
            const std::string name = run.str();
            double t = r.GetAdjustedRealTime();
            if (r.time_unit == benchmark::kMillisecond)
                t *= 1000;
            us[name] = t;
            for (const char *c : {"fsyncs", "replaces"})
                if (r.counters.count(c))
                    counts[name + "." + c] = r.counters.at(c);
        }
    }
};

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    Keeper keeper;
    benchmark::RunSpecifiedBenchmarks(&keeper);
    auto find = [&](const std::map<std::string, double> &in, const std::string &prefix,
                    const char *suffix) {
        for (auto &[n, t] : in)
            if (n == prefix + suffix || (n.rfind(prefix + "/", 0) == 0 &&
                                         n.size() > std::strlen(suffix) &&
                                         n.compare(n.size() - std::strlen(suffix),
                                                   std::string::npos, suffix) == 0))
                return t;
        return 0.0;
    };
    auto get = [&](const char *name, long size) {
        return find(keeper.us, std::string(name) + "/" + std::to_string(size), "");
    };
    auto count = [&](const char *name, long size, const char *what) {
        return find(keeper.counts, std::string(name) + "/" + std::to_string(size),
                    (std::string(".") + what).c_str());
    };
    std::printf("\n%-8s %10s %10s %12s %8s %8s %10s %8s %9s %14s\n", "KiB", "parse us",
                "load us", "start-up us", "/parse", "/load", "save ms", "fsyncs", "replaces",
                "unchanged ms");
    for (long size : sizes) {
        double p = get("BM_Parse", size), l = get("BM_LoadFile", size);
        double s = get("BM_StartupRead", size);
        double save = get("BM_Save", size) / 1000;
        std::printf("%-8ld %10.1f %10.1f %12.1f %8.2f %8.2f %10.2f %8.1f %9.1f %14.3f\n",
                    size >> 10, p, l, s, p > 0 ? s / p : 0, l > 0 ? s / l : 0, save,
                    count("BM_Save", size, "fsyncs"), count("BM_Save", size, "replaces"),
                    get("BM_SaveUnchanged", size) / 1000);
    }
    double first = find(keeper.us, "BM_FirstStart", "/iterations:20") / 1000;
    std::printf("first start without a profile: %.2f ms, %.1f fsyncs, %.1f replaces\n", first,
                find(keeper.counts, "BM_FirstStart", "/iterations:20.fsyncs"),
                find(keeper.counts, "BM_FirstStart", "/iterations:20.replaces"));
    std::printf("(/parse: start-up read / fresh parse in memory; /load: start-up read / load from "
                "disk;\n a warm parse, reusing buffers, takes");
    for (long size : sizes)
        std::printf(" %.1f", get("BM_ParseReuse", size));
    std::printf(" us)\n");
    for (const char *name : {"BM_Parse", "BM_ParseReuse", "BM_StartupRead"}) {
        double a = get(name, 64L << 10) / 64, b = get(name, 1L << 20) / 1024;
        std::printf("%s per KiB: 64 KiB %.3f us, 1 MiB %.3f us, 1 MiB / 64 KiB %.2f\n", name, a,
                    b, a > 0 ? b / a : 0);
    }
    for (auto &f : fixtures)
        std::filesystem::remove_all(f.second.dir);
    benchmark::Shutdown();
    return 0;
}
