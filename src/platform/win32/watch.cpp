// WatchDocument on Windows: the document is polled on a thread of its own.
//
// Every 500 ms the thread compares the document's size, last write time and a hash of its
// content with the save it counted last. A change counts once the file has been still for a
// short settle time (looked at again after SETTLE_MS), so a save written in several pieces is
// one save. A document that is not there (a save by rename under way, or removed) counts when
// it is there again; a file a writer holds without sharing is looked at again at the next poll.
// Each counted save is posted to the window as WM_DOCSAVED. The status line reads what is
// watched and whether it is there (watch.h).
#include "platform/win32/watch.h"

#include "platform/win.h"
#include "platform/kavsh.h"
#include "platform/win32/utf.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace {

constexpr DWORD POLL_MS = 500;
constexpr DWORD SETTLE_MS = 100;

struct Signature {
    bool exists = false;
    std::uint64_t size = 0, written = 0, hash = 0;
    bool operator==(const Signature &) const = default;
};

// The document as it is now; false when it cannot be read now (a writer holds it).
bool signature_of(const std::wstring &path, Signature &s)
{
    s = Signature{};
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    bool ok = GetFileInformationByHandle(h, &info) && !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    s.exists = true;
    s.size = (std::uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    s.written = (std::uint64_t(info.ftLastWriteTime.dwHighDateTime) << 32) |
                info.ftLastWriteTime.dwLowDateTime;
    // FNV-1a over the content: a save within the time stamp's resolution that keeps the size.
    s.hash = 14695981039346656037ull;
    unsigned char buffer[65536];
    DWORD got = 0;
    while (ok && (ok = ReadFile(h, buffer, sizeof buffer, &got, nullptr)) && got > 0)
        for (DWORD i = 0; i < got; ++i)
            s.hash = (s.hash ^ buffer[i]) * 1099511628211ull;
    CloseHandle(h);
    return ok;
}

// What watch_view answers, for the dialog's thread while the poller changes it.
std::mutex view_lock;
win32::WatchView view;
std::atomic<unsigned long> view_version{0};

void set_view(const win32::WatchView &now)
{
    std::lock_guard<std::mutex> hold(view_lock);
    if (now.on == view.on && now.waiting == view.waiting && now.doc == view.doc)
        return;
    view = now;
    view_version++;
}

// One document watched for one window; stop ends the thread at its next look.
struct Watch {
    HWND hwnd;
    std::wstring path;
    std::mutex lock;
    std::condition_variable wake;
    bool stop = false;

    // Sleeps ms unless stopped meanwhile; false when stopped.
    bool sleep(DWORD ms)
    {
        std::unique_lock<std::mutex> hold(lock);
        return !wake.wait_for(hold, std::chrono::milliseconds(ms), [this] { return stop; });
    }
};

// counted: the document as it was when watching began (read: false when it could not be).
void poll(std::shared_ptr<Watch> w, Signature counted, bool read)
{
    Signature now, again;
    const win32::WatchView shown{true, false, win32::narrow(w->path.c_str())};
    // Whether the document is there, as the status line says it, while this watch is the one.
    auto say_there = [&](bool there) {
        std::lock_guard<std::mutex> hold(w->lock);
        if (w->stop)
            return;
        win32::WatchView v = shown;
        v.waiting = !there;
        set_view(v);
    };
    while (!read) {
        if (!w->sleep(POLL_MS))
            return;
        read = signature_of(w->path, counted);
    }
    while (w->sleep(POLL_MS)) {
        if (!signature_of(w->path, now) || now == counted)
            continue;
        if (!w->sleep(SETTLE_MS))
            return;
        if (!signature_of(w->path, again) || !(again == now))
            continue; // still being written: the next poll looks again
        counted = now;
        say_there(now.exists);
        if (!now.exists)
            continue; // gone: it counts when it is there again
        std::lock_guard<std::mutex> hold(w->lock);
        if (!w->stop)
            PostMessageA(w->hwnd, WM_DOCSAVED, 0, 0);
    }
}

std::shared_ptr<Watch> watching;

} // namespace

BOOL WatchDocument(HWND hwnd, const char *doc)
{
    if (watching) {
        std::lock_guard<std::mutex> hold(watching->lock);
        watching->stop = true;
        watching->wake.notify_all();
    }
    watching.reset();
    if (!hwnd || !doc || !*doc) {
        set_view(win32::WatchView{});
        return FALSE;
    }
    const std::wstring name = win32::widen(doc);
    std::wstring full(32768, L'\0');
    const DWORD n = GetFullPathNameW(name.c_str(), 32768, full.data(), nullptr);
    if (n == 0 || n >= 32768) {
        set_view(win32::WatchView{});
        return FALSE;
    }
    auto w = std::make_shared<Watch>();
    w->hwnd = hwnd;
    w->path.assign(full, 0, n);
    // Read now, so a save right after this call already counts.
    Signature first;
    const bool read = signature_of(w->path, first);
    set_view(win32::WatchView{true, read && !first.exists, win32::narrow(w->path.c_str())});
    // Not joined: a stopped thread ends by itself, and one still polling ends with kavsh.
    std::thread(poll, w, first, read).detach();
    watching = std::move(w);
    return TRUE;
}

namespace win32 {

WatchView watch_view()
{
    std::lock_guard<std::mutex> hold(view_lock);
    return view;
}

unsigned long watch_version() { return view_version.load(); }

} // namespace win32
