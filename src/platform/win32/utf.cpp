/*
 * Converts text by asking the system for the length first and then filling a string of that size,
 * and builds kavsh's folder path from an environment variable; a failed conversion gives the same
 * empty string as empty input.
 */
#include "platform/win32/utf.h"

#include <windows.h>

namespace win32 {

std::wstring widen(const char *utf8)
{
    if (!utf8 || !*utf8)
        return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
    if (n <= 0)
        return {};
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8, -1, out.data(), n);
    // The length -1 makes n count the closing NUL, which is cut off here: "abc" gives n = 4 and a
    // string of 3.
    out.resize(static_cast<std::size_t>(n) - 1);
    return out;
}

std::string narrow(const wchar_t *utf16)
{
    if (!utf16 || !*utf16)
        return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, utf16, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 0)
        return {};
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, utf16, -1, out.data(), n, nullptr, nullptr);
    out.resize(static_cast<std::size_t>(n) - 1);
    return out;
}

std::wstring kavsh_folder(const wchar_t *known_variable)
{
    wchar_t base[MAX_PATH * 4];
    const DWORD n = GetEnvironmentVariableW(known_variable, base, sizeof base / sizeof base[0]);
    // On success n leaves out the NUL; when the buffer is too small it is the size needed, so base
    // must not be used then.
    if (n == 0 || n >= sizeof base / sizeof base[0])
        return {};
    std::wstring folder = std::wstring(base, n) + L"\\kavsh";
    CreateDirectoryW(folder.c_str(), nullptr); // already there: nothing to do
    return folder;
}

} // namespace win32
