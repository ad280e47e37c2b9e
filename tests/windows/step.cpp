// A step of the chain for the dialog driver, copied under the name of each program it plays
// (conv.exe, view.exe). It appends one line to the file $KAVSH_STEP_LOG: its own name and
// whether the file its last argument names was there when it started ("conv found"). Given
// "-o DEST", as the converter is, it writes DEST after 300 ms, so a program started after it
// only finds DEST when it was started once the converter had ended. Exits 0; with
// $KAVSH_STEP_EXIT set, prints "out 1" on standard output, "err 1" on standard error and "out 2"
// on standard output again (a moment apart, so they arrive in that order) and exits with that
// code. For the queue: an argument naming a file whose name begins with "slow" makes it wait 4 s
// first, one whose name begins with "bad" makes it exit with 4 (after writing DEST).
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char **argv)
{
    std::string name = argv[0];
    const std::size_t slash = name.find_last_of("\\/");
    if (slash != std::string::npos)
        name.erase(0, slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.erase(dot);
    const bool found = argc > 1 && GetFileAttributesA(argv[argc - 1]) != INVALID_FILE_ATTRIBUTES;
    char log[MAX_PATH];
    if (GetEnvironmentVariableA("KAVSH_STEP_LOG", log, MAX_PATH) - 1 < MAX_PATH - 1) {
        if (FILE *f = std::fopen(log, "ab")) {
            std::fprintf(f, "%s %s\n", name.c_str(), found ? "found" : "missing");
            std::fclose(f);
        }
    }
    bool slow = false, bad = false;
    for (int i = 1; i < argc; ++i) {
        const char *base = std::strrchr(argv[i], '\\');
        base = base ? base + 1 : argv[i];
        slow = slow || std::strncmp(base, "slow", 4) == 0;
        bad = bad || std::strncmp(base, "bad", 3) == 0;
    }
    if (slow)
        Sleep(4000);
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "-o") == 0) {
            Sleep(300);
            if (FILE *f = std::fopen(argv[i + 1], "wb")) {
                std::fputs("converted\n", f);
                std::fclose(f);
            }
        }
    char code[16];
    if (GetEnvironmentVariableA("KAVSH_STEP_EXIT", code, sizeof code) - 1 < sizeof code - 1) {
        const char *lines[][2] = {{"out 1\n", nullptr}, {nullptr, "err 1\n"}, {"out 2\n", nullptr}};
        for (const auto &l : lines) {
            FILE *to = l[0] ? stdout : stderr;
            std::fputs(l[0] ? l[0] : l[1], to);
            std::fflush(to);
            Sleep(100);
        }
        return std::atoi(code);
    }
    return bad ? 4 : 0;
}
