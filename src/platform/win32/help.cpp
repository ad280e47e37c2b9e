// WinHelp on Windows: "NAME.hlp" names the page help\NAME.html beside kavsh.exe, opened at its
// start in the system's viewer for web pages; HELP_QUIT has nothing to close.
#include "platform/win.h"
#include "platform/win32/utf.h"

#include <string>

BOOL WinHelp(HWND owner, const char *helpFile, UINT command, DWORD)
{
    if (command == HELP_QUIT)
        return TRUE;
    std::string base = helpFile && *helpFile ? helpFile : "kavsh";
    // Any folder or drive in front is dropped, so the page is looked up only in kavsh's own help
    // folder: "C:\x\READER.HLP" leaves "READER.HLP".
    const std::size_t slash = base.find_last_of("\\/:");
    if (slash != std::string::npos)
        base.erase(0, slash + 1);
    // Only the last extension goes, so "a.b.hlp" gives "a.b"; a dot at the very start is kept, as
    // cutting there would leave no name.
    const std::size_t dot = base.find_last_of('.');
    if (dot != std::string::npos && dot > 0)
        base.erase(dot);
    wchar_t exe[MAX_PATH * 4];
    const DWORD n = GetModuleFileNameW(nullptr, exe, MAX_PATH * 4);
    std::wstring folder(exe, n);
    // The + 1 keeps the backslash, so "help\" can be appended directly.
    folder.erase(folder.find_last_of(L'\\') + 1);
    const std::wstring page = folder + L"help\\" + win32::widen(base.c_str()) + L".html";
    const bool german = PRIMARYLANGID(GetThreadUILanguage()) == LANG_GERMAN;
    const std::string shown = win32::narrow(page.c_str());
    // Tested before the start, so that a missing page and a missing viewer get different messages.
    if (GetFileAttributesW(page.c_str()) == INVALID_FILE_ATTRIBUTES) {
        const std::string text = german ? "Die Hilfeseite " + shown + " wurde nicht gefunden."
                                        : "The help page " + shown + " was not found.";
        // An owner that is null or already destroyed is replaced by none, so the message still
        // appears.
        MessageBoxA(IsWindow(owner) ? owner : nullptr, text.c_str(), "KAV Shell",
                    MB_ICONEXCLAMATION | MB_OK);
        return FALSE;
    }
    const auto opened = reinterpret_cast<INT_PTR>(
        ShellExecuteW(IsWindow(owner) ? owner : nullptr, L"open", page.c_str(), nullptr, nullptr,
                      SW_SHOWNORMAL));
    // ShellExecuteW's result is a number in the guise of a handle: values above 32 mean success,
    // the rest are error codes.
    if (opened > 32)
        return TRUE;
    const std::string text = german ? "Die Hilfeseite " + shown + " konnte nicht geöffnet werden: "
                                      "Das System hat kein Programm, das sie anzeigt."
                                    : "The help page " + shown + " could not be opened: the "
                                      "system has no viewer for it.";
    MessageBoxA(IsWindow(owner) ? owner : nullptr, text.c_str(), "KAV Shell",
                MB_ICONEXCLAMATION | MB_OK);
    return FALSE;
}
