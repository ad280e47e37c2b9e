// The profile store's file work over Win32 (profile_files.h), and the turns of the program's run.
#include "platform/win32/profile.h"

#include "platform/profile/profile_files.h"
#include "platform/profile/profile_store.h"
#include "platform/win.h"
#include "platform/win32/utf.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace profile::files {

namespace {

// 100-nanosecond ticks from 1601 to 1970.
constexpr unsigned long long kUnixEpoch = 116444736000000000ull;

// Counts the ticks from 1970 and splits them into seconds and nanoseconds: 15000000 ticks after
// the epoch give tv_sec 1 and, from the 5000000 left over, tv_nsec 500000000.
timespec time_of(unsigned long long ticks)
{
    // The subtraction is unsigned, so a time before 1970 would wrap to a huge one; it becomes 0
    // instead.
    const unsigned long long since = ticks > kUnixEpoch ? ticks - kUnixEpoch : 0;
    timespec t{};
    t.tv_sec = static_cast<time_t>(since / 10000000ull);
    t.tv_nsec = static_cast<long>(since % 10000000ull) * 100;
    return t;
}

timespec time_of(const FILETIME &ft)
{
    // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    return time_of((static_cast<unsigned long long>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
}

// The stamp of an open file: its volume and index, size, last write and change times.
bool stamp_of(HANDLE h, Stamp &stamp, bool &regular)
{
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(h, &info))
        return false;
    regular = !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    stamp.dev = info.dwVolumeSerialNumber;
    stamp.ino = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    stamp.size = static_cast<std::int64_t>(
        (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
    stamp.mtim = time_of(info.ftLastWriteTime);
    FILE_BASIC_INFO basic{};
    // The change time also moves when only attributes or the name change. Where it cannot be had,
    // the last write time stands in, so the stamp is still complete.
    stamp.ctim = GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic)
                     ? time_of(static_cast<unsigned long long>(basic.ChangeTime.QuadPart))
                     : stamp.mtim;
    return true;
}

// Keeps "not there" apart from other failures: Flush::begin goes on with a missing file as a new
// one, but gives up on any other error.
bool not_found(DWORD error)
{
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// Works on the text alone: "C:\a\b.ini" gives "C:\a", and a bare "b.ini" gives ".".
std::wstring folder_of(const std::wstring &path)
{
    const std::size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? L"." : path.substr(0, slash);
}

// Makes the folder and the folders above it that are missing.
void make_folders(const std::wstring &folder)
{
    // The folder itself is tried first, so the parents are looked at only when that fails. No
    // failure is reported from here; in Flush::begin it shows when the lock file cannot be
    // created.
    if (folder.empty() || CreateDirectoryW(folder.c_str(), nullptr) ||
        GetLastError() == ERROR_ALREADY_EXISTS)
        return;
    const std::wstring parent = folder_of(folder);
    // The climb ends at a drive such as "C:" and at a name without a folder.
    if (parent != folder && parent != L"." && parent.back() != L':') {
        make_folders(parent);
        CreateDirectoryW(folder.c_str(), nullptr);
    }
}

bool write_all(HANDLE h, const std::string &bytes)
{
    std::size_t at = 0;
    while (at < bytes.size()) {
        DWORD put = 0;
        const std::size_t left = bytes.size() - at;
        // WriteFile takes a 32-bit count, so a piece is at most 1 GiB. It may also write less than
        // asked, hence the loop; a write of 0 bytes counts as failure, or the loop would never
        // end.
        if (!WriteFile(h, bytes.data() + at, static_cast<DWORD>(left > (1u << 30) ? 1u << 30 : left),
                       &put, nullptr) || put == 0)
            return false;
        at += put;
    }
    return true;
}

// The temporaries of the writers of path: "PATH.<process>.tmp".
std::wstring temporary_of(const std::wstring &path, DWORD process)
{
    // is_temporary_of and the search pattern in remove_leftovers rely on this form; change the
    // three together.
    return path + L"." + std::to_wstring(process) + L".tmp";
}

// True for "NAME.<digits>.tmp", a temporary of a writer of the file NAME.
bool is_temporary_of(const std::wstring &found, const std::wstring &name)
{
    // The 6 is the shortest tail: a dot, one digit and ".tmp". For "kavsh.ini", the name
    // "kavsh.ini.12.tmp" passes, while "kavsh.ini.old.tmp" fails in the digit loop.
    if (found.size() < name.size() + 6 || found.compare(0, name.size(), name) != 0 ||
        found[name.size()] != L'.' || found.compare(found.size() - 4, 4, L".tmp") != 0)
        return false;
    for (std::size_t i = name.size() + 1; i < found.size() - 4; ++i)
        if (found[i] < L'0' || found[i] > L'9')
            return false;
    return true;
}

// Removes what killed writers left beside path; a live writer's temporary is open without
// delete sharing, so it stays.
void remove_leftovers(const std::wstring &path)
{
    WIN32_FIND_DATAW found{};
    HANDLE find = FindFirstFileW((path + L".*.tmp").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return;
    const std::wstring folder = folder_of(path);
    const std::size_t slash = path.find_last_of(L"\\/");
    const std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
    do {
        // The search pattern also finds names like "NAME.old.tmp", so each one is checked before
        // it is deleted. A failed delete is ignored, which is how a live writer's file is passed
        // over.
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
            is_temporary_of(found.cFileName, name))
            DeleteFileW((folder + L"\\" + found.cFileName).c_str());
    } while (FindNextFileW(find, &found));
    FindClose(find);
}

} // namespace

std::string home_folder()
{
    wchar_t base[MAX_PATH * 4];
    const DWORD n = GetEnvironmentVariableW(L"APPDATA", base, sizeof base / sizeof base[0]);
    // 0 means unset or empty; a number not below the buffer's size is the room needed, with no
    // usable text in base. Both give an empty folder name.
    if (n == 0 || n >= sizeof base / sizeof base[0])
        return std::string();
    return win32::narrow(base) + "\\kavsh";
}

// A colon counts too, so "C:x.ini" is taken as naming its own place.
bool names_folder(const char *name) { return std::strpbrk(name, "\\/:") != nullptr; }

std::string in_folder(const std::string &folder, const char *name)
{
    return folder + "\\" + name;
}

// Only cuts the text at the last separator; nothing is looked up on disk, and a bare name gives
// ".".
std::string real_folder(const std::string &path)
{
    return win32::narrow(folder_of(win32::widen(path.c_str())).c_str());
}

// Uses the same conversion as the file stamps, so the two can be compared.
timespec clock_now()
{
    FILETIME ft{};
    GetSystemTimePreciseAsFileTime(&ft);
    return time_of(ft);
}

Look look(const std::string &path, Stamp &stamp)
{
    // Asking for attributes only does not clash with a program that holds the file without
    // sharing. Backup semantics are needed to open a folder, which then answers Look::other
    // instead of Look::failed.
    HANDLE h = CreateFileW(win32::widen(path.c_str()).c_str(), FILE_READ_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return not_found(GetLastError()) ? Look::missing : Look::failed;
    bool regular = false;
    const bool ok = stamp_of(h, stamp, regular);
    CloseHandle(h);
    return !ok ? Look::failed : regular ? Look::file : Look::other;
}

// Takes a stamp before and after the bytes and reads again when they differ, three times at most.
// If the file never rests, the last attempt's bytes and stamp are still answered as Read::ok.
Read read(const std::string &path, std::string &bytes, Stamp &stamp, timespec &read_at)
{
    HANDLE h = CreateFileW(win32::widen(path.c_str()).c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return not_found(GetLastError()) ? Read::missing : Read::not_opened;
    Read result = Read::unusable;
    for (int attempt = 0; attempt < 3; attempt++) {
        Stamp before{};
        bool regular = false;
        // A folder or a file above max_size ends the attempts.
        if (!stamp_of(h, before, regular) || !regular ||
            static_cast<std::uint64_t>(before.size) > max_size)
            break;
        // Taken before the first byte is read, so read_at is never later than the contents it goes
        // with.
        read_at = freshness::now();
        // One byte beyond the size sees a file that grew since its size was taken.
        bytes.resize(static_cast<std::size_t>(before.size) + 1);
        LARGE_INTEGER start{};
        // Each attempt starts from the beginning; without this a second one would start where the
        // first stopped.
        bool failed = !SetFilePointerEx(h, start, nullptr, FILE_BEGIN);
        std::size_t have = 0;
        while (!failed) {
            // A full buffer must grow first, since a read of 0 bytes would look like the end of
            // the file. A 10-byte file gets 11 bytes of room; if an 11th byte arrives, the room
            // grows to 4107. The cap of max_size + 1 leaves one byte to notice a file that is too
            // large.
            if (have == bytes.size())
                bytes.resize(have + 4096 > max_size + 1 ? max_size + 1 : have + 4096);
            DWORD got = 0;
            if (!ReadFile(h, bytes.data() + have, static_cast<DWORD>(bytes.size() - have), &got,
                          nullptr)) {
                failed = true;
                break;
            }
            if (got == 0)
                break;
            have += got;
            if (have > max_size)
                failed = true;
        }
        if (failed)
            break;
        bytes.resize(have);
        if (!stamp_of(h, stamp, regular))
            break;
        result = Read::ok;
        // Someone wrote while we read: take it again, so the bytes match their stamp.
        if (freshness::same(before, stamp) && static_cast<std::int64_t>(have) == stamp.size)
            break;
    }
    CloseHandle(h);
    return result;
}

// No links are followed on Windows: a write goes to the name itself.
std::string write_target(const std::string &path) { return path; }

// A missing file answers false as well, so Flush::begin asks only after look has found a file.
bool may_replace(const std::string &target)
{
    const DWORD attributes = GetFileAttributesW(win32::widen(target.c_str()).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY));
}

// What one flush keeps from begin to its end. The lock lasts as long as this object, also when
// begin answered false after taking it.
struct Flush::Hold {
    std::string target;
    std::wstring path;
    HANDLE lock = INVALID_HANDLE_VALUE;
    bool exists = false;
    Stamp stamp{};

    ~Hold()
    {
        // Closing the handle frees the lock; the lock file itself stays on disk for the next
        // writer.
        if (lock != INVALID_HANDLE_VALUE)
            CloseHandle(lock);
    }
};

Flush::Flush() : hold_(std::make_unique<Hold>()) {}
// Defined here because unique_ptr needs the complete Hold to destroy it.
Flush::~Flush() = default;

// The order matters: the folder must exist before the lock file can be made in it, and leftovers
// and the stamp are handled only under the lock, so no other writer that takes it can step
// between.
bool Flush::begin(const std::string &path, bool make_folder)
{
    Hold &h = *hold_;
    h.target = write_target(path);
    h.path = win32::widen(h.target.c_str());
    if (make_folder)
        make_folders(folder_of(h.path));
    // The lock beside the file (".NAME.lock"), opened by one writer at a time; another one waits
    // up to five seconds for it.
    const std::size_t slash = h.path.find_last_of(L"\\/");
    const std::wstring lock = folder_of(h.path) + L"\\." +
                              (slash == std::wstring::npos ? h.path : h.path.substr(slash + 1)) +
                              L".lock";
    // 500 tries 10 ms apart make the five seconds. Only a sharing violation is worth waiting for;
    // any other error ends the loop at once.
    for (int tries = 0; tries < 500; ++tries) {
        // Share mode 0 makes the open handle the lock, not the file's existence, so a lock file
        // left by a killed process blocks no one.
        h.lock = CreateFileW(lock.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                             FILE_ATTRIBUTE_HIDDEN, nullptr);
        if (h.lock != INVALID_HANDLE_VALUE || GetLastError() != ERROR_SHARING_VIOLATION)
            break;
        Sleep(10);
    }
    if (h.lock == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr,
                     "kavsh: %s: die Sperre ist nicht zu haben; die Einstellungen werden nicht "
                     "geschrieben.\nkavsh: %s: the lock cannot be had; the settings are not "
                     "written.\n",
                     win32::narrow(lock.c_str()).c_str(), win32::narrow(lock.c_str()).c_str());
        return false;
    }
    remove_leftovers(h.path);
    switch (look(h.target, h.stamp)) {
    case Look::file:
        h.exists = true;
        return may_replace(h.target);
    case Look::missing:
        h.exists = false;
        return true;
    case Look::other:
    case Look::failed:
        break;
    }
    return false;
}

const std::string &Flush::target() const { return hold_->target; }
bool Flush::exists() const { return hold_->exists; }
const Stamp &Flush::stamp() const { return hold_->stamp; }

// Call only after begin answered true, as path, exists and the lock come from there. Answers 1
// when the new file is in place, else 0.
int Flush::replace(const std::string &bytes)
{
    const Hold &h = *hold_;
    const std::wstring temp = temporary_of(h.path, GetCurrentProcessId());
    HANDLE out = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE)
        return 0;
    // The bytes are forced to disk before the swap, so the name does not come to stand for a file
    // whose contents were still in memory.
    bool ok = write_all(out, bytes) && FlushFileBuffers(out);
    // The handle shares nothing, so it must be closed before the file can be moved.
    CloseHandle(out);
    // ReplaceFileW keeps the old file's attributes and security; a new file is moved in place.
    if (ok)
        ok = h.exists ? ReplaceFileW(h.path.c_str(), temp.c_str(), nullptr,
                                     REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)
                      : MoveFileExW(temp.c_str(), h.path.c_str(),
                                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!ok)
        DeleteFileW(temp.c_str());
    return ok ? 1 : 0;
}

} // namespace profile::files

namespace win32 {

void profile_begin_run() { profile::begin_session(); }

bool profile_flush_all() { return profile::flush_all() == 1; }

// The pointer is into one static string that the next call overwrites; copy the text to keep it,
// and do not call this from two threads at once.
const char *profile_path(const char *fileName)
{
    static std::string path;
    path = profile::resolve_fixed(fileName);
    return path.c_str();
}

} // namespace win32
