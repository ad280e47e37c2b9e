// The queue's file work on Windows: the profile's atomic replace (a temporary beside the file,
// FlushFileBuffers, then ReplaceFileW or MoveFileExW), a lock file held without sharing, and a
// journal appended to and flushed with FlushFileBuffers.
#include "platform/loader/queue_disk.h"

#include "platform/loader/queue_file.h"
#include "platform/profile/profile_files.h"
#include "platform/win32/utf.h"
#include "platform/win.h"

#include <algorithm>

namespace {

constexpr LONGLONG MAX_FILE = 64ll << 20; // a queue file is never near this

// Writes in pieces of at most 1 MiB and goes on after a short write; a write of 0 bytes is a
// failure, or the loop would not end.
bool write_all(HANDLE h, const std::string &bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        DWORD put = 0;
        const DWORD n = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 20));
        if (!WriteFile(h, bytes.data() + done, n, &put, nullptr) || put == 0)
            return false;
        done += put;
    }
    return true;
}

// Files are passed around as integers; -1 is the same value as INVALID_HANDLE_VALUE.
HANDLE handle_of(std::intptr_t file) { return reinterpret_cast<HANDLE>(file); }

} // namespace

// "C:\q\a.txt" with "queue.lock" gives "C:\q\queue.lock"; a path without a folder gives
// ".\queue.lock".
std::string queue_disk_beside(const std::string &path, const char *name)
{
    const std::size_t slash = path.find_last_of("\\/");
    return (slash == std::string::npos ? std::string(".") : path.substr(0, slash)) + "\\" + name;
}

// Does not throw when the lock is not had; handle_ is then left as it was.
QueueDiskLock::QueueDiskLock(const std::string &path)
{
    const std::wstring lock = win32::widen(queue_disk_beside(path, "queue.lock").c_str());
    // Tries before it sleeps, so even a wait of 0 makes one attempt. Only a sharing violation is
    // waited out.
    for (int waited = 0; waited <= QUEUE_LOCK_WAIT_MS; waited += 10) {
        HANDLE h = CreateFileW(lock.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                               FILE_ATTRIBUTE_HIDDEN, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            handle_ = reinterpret_cast<std::intptr_t>(h);
            return;
        }
        if (GetLastError() != ERROR_SHARING_VIOLATION)
            return;
        Sleep(10);
    }
}

QueueDiskLock::~QueueDiskLock()
{
    if (handle_ != -1)
        CloseHandle(handle_of(handle_));
}

// Ownership lasts until another folder is asked for or the process ends, when Windows closes the
// handle; a killed owner therefore leaves nothing locked.
bool queue_disk_own(const std::string &path)
{
    static std::string owned; // the owner file held open, shared with no one
    static HANDLE held = INVALID_HANDLE_VALUE;
    const std::string owner = queue_disk_beside(path, "queue.owner");
    // Must be answered from memory: opening the file again would fail against our own unshared
    // handle.
    if (held != INVALID_HANDLE_VALUE && owner == owned)
        return true;
    // The old folder is given up before the new one is tried, so a failure leaves neither owned.
    if (held != INVALID_HANDLE_VALUE)
        CloseHandle(held);
    owned.clear();
    held = CreateFileW(win32::widen(owner.c_str()).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                       nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (held == INVALID_HANDLE_VALUE)
        return false;
    owned = owner;
    return true;
}

void queue_disk_tidy(const std::string &target)
{
    profile::files::Flush flush; // its start removes the temporaries of killed writers
    // The answer does not matter here. The target itself is not changed, and the lock goes when
    // flush does.
    flush.begin(target, false);
}

int queue_disk_replace(const std::string &target, const std::string &bytes)
{
    profile::files::Flush flush;
    return flush.begin(target, true) ? flush.replace(bytes) : 0;
}

// Answers 1 only when the file was read to its end. After a 0, text may hold a part of it and must
// not be used.
int queue_read_text(const std::string &path, std::string &text, bool *missing)
{
    text.clear();
    *missing = false;
    // Opens a link itself instead of what it points to, so the attribute check below can refuse
    // it.
    HANDLE h = CreateFileW(win32::widen(path.c_str()).c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        *missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
        return 0;
    }
    bool readable = false;
    BY_HANDLE_FILE_INFORMATION info;
    LARGE_INTEGER size;
    if (GetFileType(h) == FILE_TYPE_DISK && GetFileInformationByHandle(h, &info) &&
        !(info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) &&
        GetFileSizeEx(h, &size) && size.QuadPart <= MAX_FILE) {
        char buf[65536];
        DWORD n = 0;
        BOOL ok;
        // The size is checked again while reading, as the file may grow. Stopping at the limit
        // leaves n above 0, which makes the result unreadable.
        while ((ok = ReadFile(h, buf, sizeof buf, &n, nullptr)) && n > 0 &&
               static_cast<LONGLONG>(text.size()) <= MAX_FILE)
            text.append(buf, n);
        readable = ok && n == 0;
    }
    CloseHandle(h);
    return readable;
}

// True for a folder too; any error, not just a missing file, counts as not there.
bool queue_disk_exists(const std::string &path)
{
    return GetFileAttributesW(win32::widen(path.c_str()).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool queue_disk_rename(const std::string &from, const std::string &to)
{
    // Without the replace flag the move fails when the new name exists, so nothing is overwritten.
    return MoveFileExW(win32::widen(from.c_str()).c_str(), win32::widen(to.c_str()).c_str(),
                       MOVEFILE_WRITE_THROUGH) != 0;
}

// The file must exist and be exactly size bytes long, so nothing is appended to a journal other
// than the one the caller knows. While it is open, others may read it but not write to it.
std::intptr_t queue_disk_open_append(const std::string &path, std::size_t size)
{
    HANDLE h = CreateFileW(win32::widen(path.c_str()).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ,
                           nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return -1;
    LARGE_INTEGER length;
    if (GetFileType(h) != FILE_TYPE_DISK || !GetFileSizeEx(h, &length) ||
        length.QuadPart != static_cast<LONGLONG>(size)) {
        CloseHandle(h);
        return -1;
    }
    return reinterpret_cast<std::intptr_t>(h);
}

// Answers 1 only once the bytes are flushed to disk. After a 0, some of them may already be in the
// file.
int queue_disk_append(std::intptr_t file, const std::string &bytes)
{
    return write_all(handle_of(file), bytes) && FlushFileBuffers(handle_of(file));
}

void queue_disk_close(std::intptr_t file)
{
    if (file != -1)
        CloseHandle(handle_of(file));
}
