#include "platform/win32/profile.h"

#include "platform/profile/profile_doc.h"
#include "platform/win.h"
#include "platform/win32/utf.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

struct Write {
    std::string section, key, value;
};

struct File {
    std::wstring path;
    profile::Doc doc;
    bool loaded = false;
    FILETIME stamp{};       // the file's last write time when read, zero when missing
    ULONGLONG size = 0;
    bool recheck = false;   // a message has passed since the last look at the file
    std::vector<Write> pending; // this session's writes not yet on disk
};

std::map<std::string, File> files; // by full path, UTF-8

std::string full_path(const char *fileName)
{
    if (!fileName || !*fileName)
        return {};
    if (std::strpbrk(fileName, "\\/:"))
        return fileName;
    const std::wstring folder = win32::kavsh_folder(L"APPDATA");
    return folder.empty() ? std::string() : win32::narrow(folder.c_str()) + "\\" + fileName;
}

// The file's bytes and stamp; false when it cannot be read (a missing file reads as empty).
bool read_file(const std::wstring &path, std::string &bytes, FILETIME &stamp, ULONGLONG &size)
{
    bytes.clear();
    stamp = FILETIME{};
    size = 0;
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE |
                           FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND;
    BY_HANDLE_FILE_INFORMATION info{};
    bool ok = GetFileInformationByHandle(h, &info) &&
              !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    if (ok) {
        stamp = info.ftLastWriteTime;
        size = (ULONGLONG(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
        ok = size <= profile::max_size;
    }
    if (ok) {
        bytes.resize(static_cast<std::size_t>(size));
        DWORD got = 0;
        std::size_t at = 0;
        while (ok && at < bytes.size()) {
            ok = ReadFile(h, bytes.data() + at, static_cast<DWORD>(bytes.size() - at), &got,
                          nullptr) && got > 0;
            at += got;
        }
    }
    CloseHandle(h);
    return ok;
}

bool unchanged(const File &f)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(f.path.c_str(), GetFileExInfoStandard, &data))
        return f.stamp.dwLowDateTime == 0 && f.stamp.dwHighDateTime == 0;
    const ULONGLONG size = (ULONGLONG(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return size == f.size && CompareFileTime(&data.ftLastWriteTime, &f.stamp) == 0;
}

// Reads the file again and applies the writes not yet on disk to it.
void reload(File &f)
{
    std::string bytes;
    read_file(f.path, bytes, f.stamp, f.size);
    profile::parse(f.doc, std::move(bytes));
    for (const Write &w : f.pending) {
        std::string out;
        profile::Change change;
        if (profile::edit(f.doc, w.section.c_str(), w.key.c_str(), w.value.c_str(), out,
                          &change) == profile::Refusal::ok)
            profile::follow_edit(f.doc, std::move(out), change);
    }
    f.loaded = true;
    f.recheck = false;
}

File *file_for(const char *fileName)
{
    const std::string path = full_path(fileName);
    if (path.empty())
        return nullptr;
    File &f = files[path];
    if (f.path.empty())
        f.path = win32::widen(path.c_str());
    if (!f.loaded || (f.recheck && !unchanged(f)))
        reload(f);
    f.recheck = false;
    return &f;
}

// The lock beside the file, held while it is read again and replaced.
HANDLE take_lock(const std::wstring &path)
{
    const std::size_t slash = path.find_last_of(L"\\/");
    const std::wstring folder = slash == std::wstring::npos ? L"." : path.substr(0, slash);
    const std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
    const std::wstring lock = folder + L"\\." + name + L".lock";
    for (int tries = 0; tries < 200; ++tries) {
        HANDLE h = CreateFileW(lock.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                               OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN, nullptr);
        if (h != INVALID_HANDLE_VALUE || GetLastError() != ERROR_SHARING_VIOLATION)
            return h;
        Sleep(10);
    }
    return INVALID_HANDLE_VALUE;
}

bool write_all(HANDLE h, const std::string &bytes)
{
    std::size_t at = 0;
    while (at < bytes.size()) {
        DWORD put = 0;
        if (!WriteFile(h, bytes.data() + at, static_cast<DWORD>(bytes.size() - at), &put,
                       nullptr) || put == 0)
            return false;
        at += put;
    }
    return true;
}

bool flush(File &f)
{
    if (f.pending.empty())
        return true;
    const std::size_t slash = f.path.find_last_of(L"\\/");
    if (slash != std::wstring::npos)
        CreateDirectoryW(f.path.substr(0, slash).c_str(), nullptr);
    HANDLE lock = take_lock(f.path);
    if (lock == INVALID_HANDLE_VALUE)
        return false;
    if (!unchanged(f))
        reload(f);
    bool ok = !f.doc.has_nul;
    const std::wstring temp = f.path + L"." + std::to_wstring(GetCurrentProcessId()) + L".tmp";
    if (ok) {
        HANDLE h = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        ok = h != INVALID_HANDLE_VALUE;
        if (ok) {
            ok = write_all(h, f.doc.data) && FlushFileBuffers(h);
            CloseHandle(h);
        }
        if (ok) {
            const bool exists = GetFileAttributesW(f.path.c_str()) != INVALID_FILE_ATTRIBUTES;
            ok = exists ? ReplaceFileW(f.path.c_str(), temp.c_str(), nullptr,
                                       REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)
                        : MoveFileExW(temp.c_str(), f.path.c_str(),
                                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
        }
        if (!ok)
            DeleteFileW(temp.c_str());
    }
    if (ok) {
        f.pending.clear();
        WIN32_FILE_ATTRIBUTE_DATA data{};
        if (GetFileAttributesExW(f.path.c_str(), GetFileExInfoStandard, &data)) {
            f.stamp = data.ftLastWriteTime;
            f.size = (ULONGLONG(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
        }
    }
    CloseHandle(lock);
    return ok;
}

} // namespace

namespace win32 {

bool profile_flush_all()
{
    bool ok = true;
    for (auto &entry : files)
        ok = flush(entry.second) && ok;
    return ok;
}

bool profile_between_messages()
{
    for (auto &entry : files)
        entry.second.recheck = true;
    return profile_flush_all();
}

const char *profile_path(const char *fileName)
{
    static std::string path;
    path = full_path(fileName);
    return path.c_str();
}

} // namespace win32

int GetPrivateProfileString(const char *section, const char *key, const char *defaultValue,
                            char *returned, int size, const char *fileName)
{
    if (!returned || size <= 0)
        return 0;
    std::string_view answer;
    bool found = false;
    if (section && key) {
        if (File *f = file_for(fileName)) {
            if (const profile::Line *line = profile::find_key(f->doc, section, key)) {
                answer = profile::value_of(f->doc, *line);
                found = true;
            }
        }
    }
    // Missing file, section or key: the default, without its trailing blanks.
    if (!found) {
        answer = defaultValue ? defaultValue : "";
        while (!answer.empty() && answer.back() == ' ')
            answer.remove_suffix(1);
    }
    const std::size_t room = static_cast<std::size_t>(size) - 1;
    const std::size_t n = answer.size() < room ? answer.size() : room;
    std::memcpy(returned, answer.data(), n);
    returned[n] = '\0';
    return static_cast<int>(n);
}

BOOL WritePrivateProfileString(const char *section, const char *key, const char *value,
                               const char *fileName)
{
    File *f = file_for(fileName);
    if (!f)
        return FALSE;
    // As on Windows, three nulls flush what is kept in memory: TRUE when it is all on disk.
    if (!section && !key && !value)
        return flush(*f) ? TRUE : FALSE;
    std::string out;
    profile::Change change;
    if (profile::edit(f->doc, section, key, value, out, &change) != profile::Refusal::ok)
        return FALSE;
    // The program writes its whole settings after every change: a write that changes no byte
    // costs no replace of the file.
    if (out == f->doc.data)
        return TRUE;
    profile::follow_edit(f->doc, std::move(out), change);
    f->pending.push_back(Write{section, key, value});
    return TRUE;
}

// The writes of a whole save go to the file as they come: keys the session makes new are added in
// the order they are first written, not always in the exit save's order as on Linux.
BOOL BeginProfileSave(const char *file) { return file_for(file) ? TRUE : FALSE; }
void EndProfileSave(const char *) {}
