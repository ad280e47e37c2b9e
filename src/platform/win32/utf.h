// UTF-8 and UTF-16 at the boundary to the wide Win32 calls: the program's texts are UTF-8,
// the system's names and paths UTF-16.
#pragma once

#include <string>

namespace win32 {

std::wstring widen(const char *utf8);        // null gives ""
std::string narrow(const wchar_t *utf16);    // null gives ""

// The folder kavsh keeps its files in under a known folder (%APPDATA%, %LOCALAPPDATA%),
// "<known>\kavsh", made when missing; "" when the known folder is not set.
std::wstring kavsh_folder(const wchar_t *known_variable);

} // namespace win32
