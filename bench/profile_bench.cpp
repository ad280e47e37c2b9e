// Profile speed: one start-up read (every read of read_ini and read_settings, from a cold
// cache), one save with every save mark set (write_settings + write_ini: 16 + 3 + 17 x 17
// writes, each changing the file), and one parse of the same bytes, for profiles of 1 KiB,
// 64 KiB and 1 MiB. At the end it prints the start-up/parse ratio per size and the time per KiB
// from 64 KiB to 1 MiB.
#include "config/config.h"
#include "config/settings.h"
#include "core/formats.h"
#include "core/state.h"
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

void BM_StartupRead(benchmark::State &state)
{
    const Fixture &f = fixture(static_cast<std::size_t>(state.range(0)));
    use(f);
    for (auto _ : state) {
        profile::clear_cache();
        config = CONFIG{};
        read_ini();
        destformat = FORMAT_ASC;
        read_settings();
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
    for (auto _ : state) {
        state.PauseTiming();
        prepare_save(round++);
        state.ResumeTiming();
        write_settings();
        write_ini();
    }
    if (settings_save_failed)
        state.SkipWithError("a write failed");
    state.counters["writes"] = 16 + 3 + 17 * 17;
}

// The same save when nothing changed since the last one: no write reaches the disk.
void BM_SaveUnchanged(benchmark::State &state)
{
    const Fixture &f = fixture(static_cast<std::size_t>(state.range(0)));
    use(f);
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
}

BENCHMARK(BM_Parse)->Arg(1 << 10)->Arg(64 << 10)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParseReuse)->Arg(1 << 10)->Arg(64 << 10)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StartupRead)->Arg(1 << 10)->Arg(64 << 10)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Save)->Arg(1 << 10)->Arg(64 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_SaveUnchanged)->Arg(1 << 10)->Arg(64 << 10)->Arg(1 << 20)
    ->Unit(benchmark::kMicrosecond);

// Prints as usual and keeps each run's real time, in microseconds, by name.
class Keeper : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> us;
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &r : runs) {
            double t = r.GetAdjustedRealTime();
            if (r.time_unit == benchmark::kMillisecond)
                t *= 1000;
            us[r.benchmark_name()] = t;
        }
    }
};

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    Keeper keeper;
    benchmark::RunSpecifiedBenchmarks(&keeper);
    auto get = [&](const char *name, long size) {
        std::string prefix = std::string(name) + "/" + std::to_string(size);
        for (auto &[n, t] : keeper.us)
            if (n == prefix || n.rfind(prefix + "/", 0) == 0)
                return t;
        return 0.0;
    };
    std::printf("\n%-8s %10s %12s %8s %10s %12s %14s\n", "KiB", "parse us", "start-up us",
                "ratio", "save ms", "ms per write", "unchanged ms");
    for (long size : {1L << 10, 64L << 10, 1L << 20}) {
        double p = get("BM_Parse", size), s = get("BM_StartupRead", size);
        double save = get("BM_Save", size) / 1000;
        std::printf("%-8ld %10.1f %12.1f %8.2f %10.1f %12.2f %14.2f\n", size >> 10, p, s,
                    p > 0 ? s / p : 0, save, save / 308, get("BM_SaveUnchanged", size) / 1000);
    }
    std::printf("(ratio: start-up read / fresh parse; a warm parse, reusing buffers, takes");
    for (long size : {1L << 10, 64L << 10, 1L << 20})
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
