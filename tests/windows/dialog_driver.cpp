// Drives the real kavsh.exe dialog from outside, as a person would see and use it: starts kavsh
// with a document's name, reads the controls' texts and check states, clicks format buttons and
// Exit with BM_CLICK, hands a second start's name over, and reads the profile kavsh wrote.
// The expectations are those of the headless scenarios ui_cmdline, ui_radio and ui_second, with
// Windows names.
//
//   kavsh-dialog-driver KAVSH.EXE
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

// The control IDs; the program's IDC_HELP is not the cursor of <windows.h>.
#undef IDC_HELP
#include "resource.h"

namespace {

int failures = 0, passes = 0;

void expect(bool ok, const char *what, const std::string &got = "")
{
    if (ok) {
        ++passes;
        return;
    }
    ++failures;
    std::printf("FAILED: %s%s%s\n", what, got.empty() ? "" : " -- got: ", got.c_str());
}

struct Kavsh {
    PROCESS_INFORMATION pi{};
    HWND dialog = nullptr;
};

BOOL CALLBACK find_dialog(HWND hwnd, LPARAM param)
{
    auto *k = reinterpret_cast<Kavsh *>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    char cls[16];
    if (pid == k->pi.dwProcessId && IsWindowVisible(hwnd) && GetClassNameA(hwnd, cls, sizeof cls) &&
        std::strcmp(cls, "#32770") == 0 && GetDlgItem(hwnd, IDC_SOURCE)) {
        k->dialog = hwnd;
        return FALSE;
    }
    return TRUE;
}

bool start(Kavsh &k, const std::string &exe, const std::string &args)
{
    std::string line = "\"" + exe + "\" " + args;
    STARTUPINFOA si{};
    si.cb = sizeof si;
    if (!CreateProcessA(exe.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &si, &k.pi))
        return false;
    for (int i = 0; i < 200 && !k.dialog; ++i) {
        EnumWindows(find_dialog, reinterpret_cast<LPARAM>(&k));
        if (!k.dialog)
            Sleep(50);
    }
    return k.dialog != nullptr;
}

DWORD wait_end(Kavsh &k, DWORD ms)
{
    DWORD code = 259;
    if (WaitForSingleObject(k.pi.hProcess, ms) == WAIT_OBJECT_0)
        GetExitCodeProcess(k.pi.hProcess, &code);
    return code;
}

std::string text(HWND dlg, int id)
{
    char buffer[4096] = {};
    SendDlgItemMessageA(dlg, id, WM_GETTEXT, sizeof buffer, reinterpret_cast<LPARAM>(buffer));
    return buffer;
}

bool checked(HWND dlg, int id) { return SendDlgItemMessageA(dlg, id, BM_GETCHECK, 0, 0) != 0; }
void click(HWND dlg, int id) { SendDlgItemMessageA(dlg, id, BM_CLICK, 0, 0); }

std::string read_all(const std::string &path)
{
    std::string bytes;
    if (FILE *f = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            bytes.append(buffer, n);
        std::fclose(f);
    }
    return bytes;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: kavsh-dialog-driver KAVSH.EXE\n");
        return 2;
    }
    const std::string exe = argv[1];
    char appdata[MAX_PATH];
    GetEnvironmentVariableA("APPDATA", appdata, MAX_PATH);
    const std::string profile = std::string(appdata) + "\\kavsh\\kavsh.ini";
    DeleteFileA(profile.c_str());

    // A command line is one source name, blanks included; the destination is derived.
    Kavsh k;
    expect(start(k, exe, "C:\\docs\\my notes.k"), "kavsh shows its dialog");
    if (!k.dialog)
        return 1;
    HWND d = k.dialog;
    expect(text(d, IDC_SOURCE) == "C:\\docs\\my notes.k", "source from the command line",
           text(d, IDC_SOURCE));
    expect(text(d, IDC_DEST) == "C:\\docs\\my notes.txt", "derived destination", text(d, IDC_DEST));
    expect(text(d, IDC_FMT_MANPAGE) == "Manpage" && text(d, IDC_EXIT) == "Exit",
           "control texts of the template");
    expect(checked(d, IDC_FMT_ASCII) && !checked(d, IDC_FMT_MANPAGE), "ASCII chosen at first");

    // The seventeen format buttons are one group, and every choice derives the names again.
    click(d, IDC_FMT_MANPAGE);
    expect(!checked(d, IDC_FMT_ASCII) && checked(d, IDC_FMT_MANPAGE), "Manpage clears ASCII");
    expect(text(d, IDC_DEST) == "C:\\docs\\my notes.man", "Manpage's destination",
           text(d, IDC_DEST));
    click(d, IDC_FMT_HELPTAG);
    expect(!checked(d, IDC_FMT_MANPAGE) && checked(d, IDC_FMT_HELPTAG), "HelpTag clears Manpage");
    expect(text(d, IDC_DEST) == "C:\\docs\\my notes.sgm", "HelpTag's destination",
           text(d, IDC_DEST));
    // A check box toggles on a click.
    const bool verbose = checked(d, IDC_VERBOSE);
    click(d, IDC_VERBOSE);
    expect(checked(d, IDC_VERBOSE) != verbose, "Verbose toggles");

    // A second start hands its name over to the running kavsh and ends with 0.
    Kavsh second;
    start(second, exe, "C:\\other\\b.k");
    expect(wait_end(second, 10000) == 0, "the second start ends with 0");
    expect(text(d, IDC_SOURCE) == "C:\\other\\b.k", "the running kavsh took the name",
           text(d, IDC_SOURCE));

    // Exit ends kavsh with 0, and the profile holds the session's settings.
    click(d, IDC_EXIT);
    expect(wait_end(k, 10000) == 0, "Exit ends kavsh with 0");
    const std::string ini = read_all(profile);
    expect(ini.find("[Shell]") != std::string::npos, "the profile has [Shell]", ini);
    expect(ini.find("Source=C:\\other\\b.k") != std::string::npos, "the profile's source", ini);
    expect(ini.find("Format=Helptag") != std::string::npos, "the profile's format", ini);
    expect(ini.find("Verbose=") != std::string::npos, "the profile's options", ini);

    std::printf("%d passed, %d failed\n", passes, failures);
    return failures ? 1 : 0;
}
