// Start to a painted dialog on Windows (run under Wine by bench/windows/run): kavsh.exe and the
// minimal dialog program in interleaved rounds; for each, the time from CreateProcess until its
// dialog is visible and the program has drawn it and waits for input (WaitForInputIdle: its
// message loop found nothing more to do, the first paint included). Prints each one's median
// and interquartile range, kavsh's ratio to the minimal program, and both programs' sizes.
//
//   bench_windows_startup KAVSH.EXE MINIMAL.EXE [ROUNDS]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Found {
    DWORD pid;
    HWND dialog;
};

BOOL CALLBACK find_dialog(HWND hwnd, LPARAM param)
{
    auto *f = reinterpret_cast<Found *>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    char cls[16];
    if (pid == f->pid && IsWindowVisible(hwnd) && GetClassNameA(hwnd, cls, sizeof cls) &&
        lstrcmpA(cls, "#32770") == 0) {
        f->dialog = hwnd;
        return FALSE;
    }
    return TRUE;
}

double now_ms()
{
    LARGE_INTEGER c, f;
    QueryPerformanceCounter(&c);
    QueryPerformanceFrequency(&f);
    return 1000.0 * static_cast<double>(c.QuadPart) / static_cast<double>(f.QuadPart);
}

// One start: milliseconds to the painted dialog, or -1.
double one_start(const std::string &exe)
{
    std::string line = "\"" + exe + "\"";
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    const double t0 = now_ms();
    if (!CreateProcessA(exe.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &si, &pi))
        return -1;
    Found f{pi.dwProcessId, nullptr};
    double t = -1;
    for (int i = 0; i < 20000; ++i) {
        WaitForInputIdle(pi.hProcess, 10000);
        EnumWindows(find_dialog, reinterpret_cast<LPARAM>(&f));
        if (f.dialog) {
            RedrawWindow(f.dialog, nullptr, nullptr, 0); // nothing: the paint it had is the one
            if (WaitForInputIdle(pi.hProcess, 10000) == 0) {
                t = now_ms() - t0;
                break;
            }
        }
        Sleep(0);
    }
    TerminateProcess(pi.hProcess, 0);
    WaitForSingleObject(pi.hProcess, 10000);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return t;
}

double quantile(std::vector<double> v, double q)
{
    std::sort(v.begin(), v.end());
    const double at = q * static_cast<double>(v.size() - 1);
    const std::size_t lo = static_cast<std::size_t>(at);
    const std::size_t hi = std::min(lo + 1, v.size() - 1);
    return v[lo] + (v[hi] - v[lo]) * (at - static_cast<double>(lo));
}

long long size_of(const std::string &path)
{
    WIN32_FILE_ATTRIBUTE_DATA d{};
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &d))
        return -1;
    return (static_cast<long long>(d.nFileSizeHigh) << 32) | d.nFileSizeLow;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_windows_startup KAVSH.EXE MINIMAL.EXE [ROUNDS]\n");
        return 2;
    }
    const std::string kavsh = argv[1], minimal = argv[2];
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 15;
    std::vector<double> k, m;
    one_start(kavsh); // the first start of each warms Wine's caches; not counted
    one_start(minimal);
    for (int r = 0; r < rounds; ++r) {
        // Interleaved, and each round's order swapped, so drift and order weigh on both alike.
        const double a = r % 2 ? one_start(minimal) : one_start(kavsh);
        const double b = r % 2 ? one_start(kavsh) : one_start(minimal);
        if (a < 0 || b < 0) {
            std::fprintf(stderr, "a start failed in round %d\n", r);
            return 1;
        }
        k.push_back(r % 2 ? b : a);
        m.push_back(r % 2 ? a : b);
    }
    const double km = quantile(k, 0.5), mm = quantile(m, 0.5);
    std::printf("start to a painted dialog, %d interleaved rounds (median, IQR):\n", rounds);
    std::printf("  kavsh.exe        %7.1f ms  (%.1f .. %.1f)\n", km, quantile(k, 0.25), quantile(k, 0.75));
    std::printf("  minimal dialog   %7.1f ms  (%.1f .. %.1f)\n", mm, quantile(m, 0.25), quantile(m, 0.75));
    std::printf("  ratio            %7.2f     (target 1.10)\n", km / mm);
    const long long ks = size_of(kavsh), ms = size_of(minimal);
    std::printf("size: kavsh.exe %lld bytes (%.0f KiB; target under 1024 KiB), minimal dialog %lld bytes\n",
                ks, static_cast<double>(ks) / 1024.0, ms);
    return 0;
}
