// File identity and readability, and the C run time's drive and directory calls, on Windows
// paths (UTF-8 names, '\' and '/' both separators, drives A = 0, B = 1, ...).
#include "platform/kavsh.h"
#include "platform/win32/utf.h"

#include <cstring>
#include <string>
#include <direct.h>
#include <windows.h>

namespace {

HANDLE open_for_info(const char *name)
{
    // Access 0 asks for metadata only, so a file that others hold open can still be identified;
    // FILE_FLAG_BACKUP_SEMANTICS is what lets a directory be opened.
    return CreateFileW(win32::widen(name).c_str(), 0,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

} // namespace

// Compares volume serial number and file index, so two spellings or two hard links of one file
// count as the same. The result is 0 when either name cannot be opened, even if both are equal.
int same_file(const char *a, const char *b)
{
    HANDLE ha = open_for_info(a), hb = open_for_info(b);
    BY_HANDLE_FILE_INFORMATION ia{}, ib{};
    const bool known = ha != INVALID_HANDLE_VALUE && hb != INVALID_HANDLE_VALUE &&
                       GetFileInformationByHandle(ha, &ia) && GetFileInformationByHandle(hb, &ib);
    // Closed one by one, since one name may have opened where the other failed.
    if (ha != INVALID_HANDLE_VALUE)
        CloseHandle(ha);
    if (hb != INVALID_HANDLE_VALUE)
        CloseHandle(hb);
    return known && ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber &&
           ia.nFileIndexHigh == ib.nFileIndexHigh && ia.nFileIndexLow == ib.nFileIndexLow;
}

int readable_file(const char *s)
{
    if (!s || !*s)
        return 0;
    const DWORD attributes = GetFileAttributesW(win32::widen(s).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return 0;
    // The attributes say nothing of permissions or of another program's exclusive hold, so only a
    // real open for reading settles it.
    HANDLE h = CreateFileW(win32::widen(s).c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return 0;
    // A device can be opened by name as well, but is not of the disk type.
    const bool disk = GetFileType(h) == FILE_TYPE_DISK;
    CloseHandle(h);
    return disk;
}

// Returns 0 when cap cannot hold the result and its terminating NUL; with cap above 0, out is then
// "". An empty name gives "" and 1.
int full_name(const char *name, const char *folder, char *out, std::size_t cap)
{
    if (cap == 0)
        return 0;
    out[0] = '\0';
    if (!name || !*name)
        return 1;
    // A relative name counts from folder; GetFullPathNameW makes it absolute against the current
    // folder otherwise, and takes "." and ".." away in the text alone, as on POSIX.
    std::string whole = name;
    // "C:x" is not joined to folder: GetFullPathNameW resolves it against that drive's own current
    // folder.
    const bool relative = !(name[0] == '\\' || name[0] == '/' ||
                            (name[0] && name[1] == ':'));
    if (relative && folder && *folder)
        whole = std::string(folder) + "\\" + name;
    const std::wstring wide = win32::widen(whole.c_str());
    // This call counts the terminating NUL, the second one does not: for "C:\a" need is 5 and got
    // is 4, hence the resize.
    const DWORD need = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (need == 0) {
        if (whole.size() >= cap)
            return 0;
        std::memcpy(out, whole.c_str(), whole.size() + 1);
        return 1;
    }
    std::wstring full(need, L'\0');
    const DWORD got = GetFullPathNameW(wide.c_str(), need, full.data(), nullptr);
    full.resize(got);
    const std::string text = win32::narrow(full.c_str());
    if (text.size() >= cap)
        return 0;
    std::memcpy(out, text.c_str(), text.size() + 1);
    return 1;
}

namespace crt {

// _getdrive counts from A = 1, so C comes as 3 and is returned as 2.
int getdisk(void) { return _getdrive() - 1; }

int setdisk(int drive)
{
    _chdrive(drive + 1); // a drive that does not exist stays unchosen
    return 26;
}

// Here drive goes to the run time unchanged, so 0 is the current drive and 1 is A, unlike in
// getdisk and setdisk.
int getcurdir(int drive, char *dir)
{
    wchar_t buffer[MAX_PATH * 4];
    if (!_wgetdcwd(drive, buffer, sizeof buffer / sizeof buffer[0]))
        return -1;
    std::string path = win32::narrow(buffer);
    // Without "X:\".
    const std::size_t skip = path.size() >= 3 && path[1] == ':' ? 3 : 0;
    // dir must have room for 256 bytes, the NUL included. "C:\work" is stored as "work", and a
    // drive's root as "".
    if (path.size() - skip >= 256)
        return -1;
    std::strcpy(dir, path.c_str() + skip);
    return 0;
}

int getcwd(char *dir, int size)
{
    wchar_t buffer[MAX_PATH * 4];
    if (!_wgetcwd(buffer, sizeof buffer / sizeof buffer[0]))
        return 0;
    const std::string path = win32::narrow(buffer);
    // size includes the NUL, so "C:\a" needs 5. Success is 1 here, where getcurdir returns 0.
    if (size <= 0 || path.size() >= static_cast<std::size_t>(size))
        return 0;
    std::memcpy(dir, path.c_str(), path.size() + 1);
    return 1;
}

int chdir(const char *path) { return _wchdir(win32::widen(path).c_str()) == 0 ? 0 : -1; }
int mkdir(const char *path) { return _wmkdir(win32::widen(path).c_str()) == 0 ? 0 : -1; }

} // namespace crt
