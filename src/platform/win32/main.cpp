// kavsh.exe's entry: the command line as UTF-8 (several names: a document list), the
// Borland-look classes, one kavsh per profile (a named mutex; a second start hands its command
// line to the running kavsh's main window in a WM_COPYDATA message and ends), the queue kept on
// disk, WinMain, and the last flush.
#include "platform/loader/queue.h"
#include "platform/win.h"
#include "platform/win32/bwcc.h"
#include "platform/win32/dialog.h"
#include "platform/win32/loader.h"
#include "platform/win32/profile.h"
#include "platform/win32/utf.h"
#include "resource.h"

#include <shellapi.h>
#include <string>
#include <vector>

namespace {

// How long a second start looks for the running kavsh's window to take its command line.
constexpr DWORD kHandoverTimeoutMs = 5000;

// The words after the program's name.
std::vector<std::string> command_words()
{
    int argc = 0;
    wchar_t **argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    std::vector<std::string> words;
    for (int i = 1; argv && i < argc; ++i)
        words.push_back(win32::narrow(argv[i]));
    LocalFree(argv);
    return words;
}

// A relative name means a file in this start's folder, which the running kavsh does not share.
std::string anchored(const std::string &cmdLine)
{
    const bool absolute = cmdLine.size() >= 2 && (cmdLine[1] == ':' ||
                          (cmdLine[0] == '\\' && cmdLine[1] == '\\'));
    if (cmdLine.empty() || absolute)
        return cmdLine;
    wchar_t cwd[MAX_PATH * 4];
    const DWORD n = GetCurrentDirectoryW(MAX_PATH * 4, cwd);
    if (n == 0 || n >= MAX_PATH * 4)
        return cmdLine;
    std::string folder = win32::narrow(cwd);
    if (folder.back() != '\\')
        folder += '\\';
    return folder + cmdLine;
}

// The words joined by single blanks, or, where they are several, the document list of them
// (kavsh.h), each name made absolute when anchor. Several words name one file unless some of them
// name files and joined they name none: Windows hands a name with blanks given without quotes
// over as several words.
std::string command_line(const std::vector<std::string> &words, bool anchor)
{
    const auto exists = [](const std::string &name) {
        return GetFileAttributesW(win32::widen(name.c_str()).c_str()) != INVALID_FILE_ATTRIBUTES;
    };
    std::string joined;
    bool some = false;
    for (const std::string &w : words) {
        joined += (joined.empty() ? "" : " ") + w;
        some = some || exists(w);
    }
    if (words.size() < 2 || !some || exists(joined))
        return anchor ? anchored(joined) : joined;
    std::string list = "\n";
    for (const std::string &w : words)
        list += (anchor ? anchored(w) : w) + "\n";
    return list;
}

// The mutex's name: one per profile, whatever the spelling of its path.
std::wstring mutex_name()
{
    std::wstring path = win32::widen(win32::profile_path("kavsh.ini"));
    CharLowerBuffW(path.data(), static_cast<DWORD>(path.size()));
    unsigned long long hash = 1469598103934665603ull;
    for (wchar_t c : path)
        hash = (hash ^ c) * 1099511628211ull;
    wchar_t name[64];
    wsprintfW(name, L"Local\\kavsh-%08lx%08lx", static_cast<unsigned long>(hash >> 32),
              static_cast<unsigned long>(hash));
    return name;
}

// Hands cmdLine to the running kavsh's main window; false when none took it in time.
bool hand_over(HINSTANCE instance, const std::string &cmdLine)
{
    wchar_t cls[32];
    if (!LoadStringW(instance, IDS_APPNAME, cls, 32))
        return false;
    COPYDATASTRUCT data{win32::HANDOVER_COPYDATA, static_cast<DWORD>(cmdLine.size()),
                        const_cast<char *>(cmdLine.data())};
    const DWORD until = GetTickCount() + kHandoverTimeoutMs;
    do {
        if (HWND running = FindWindowW(cls, nullptr)) {
            DWORD pid = 0;
            GetWindowThreadProcessId(running, &pid);
            AllowSetForegroundWindow(pid); // it may come forward
            DWORD_PTR answer = 0;
            if (SendMessageTimeoutW(running, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data),
                                    SMTO_ABORTIFHUNG, kHandoverTimeoutMs, &answer) && answer)
                return true;
        }
        Sleep(50);
    } while (static_cast<LONG>(until - GetTickCount()) > 0);
    return false;
}

} // namespace

int main()
{
    HINSTANCE instance = GetModuleHandleW(nullptr);
    win32::profile_begin_run();
    const std::vector<std::string> words = command_words();
    const std::string cmdLine = command_line(words, false);
    HANDLE mutex = CreateMutexW(nullptr, FALSE, mutex_name().c_str());
    const bool second = mutex && GetLastError() == ERROR_ALREADY_EXISTS;
    if (second) {
        WinMain(instance, instance, cmdLine.c_str(), SW_SHOW); // ends at once
        if (hand_over(instance, command_line(words, true)))
            return 0;
        MessageBoxA(nullptr, "kavsh is running already, but did not answer.", "KAV Shell",
                    MB_ICONEXCLAMATION | MB_OK);
        return 1;
    }
    if (!win32::register_bwcc_classes(instance)) {
        MessageBoxA(nullptr, "Error:\nCouldn't register the controls' classes", "KAV Shell",
                    MB_ICONSTOP | MB_OK);
        return 1;
    }
    // The queue as the last kavsh left it; one that cannot be read is kept aside and said.
    queue_load();
    if (!queue_problem().empty())
        MessageBoxW(nullptr, win32::widen(queue_problem().c_str()).c_str(), L"KAV Shell",
                    MB_ICONEXCLAMATION | MB_OK);
    const int code = WinMain(instance, nullptr, cmdLine.c_str(), SW_SHOW);
    queue_close(); // the queue as one snapshot again
    win32::profile_flush_all();
    win32::loader_finish();
    if (mutex)
        CloseHandle(mutex);
    return code;
}
