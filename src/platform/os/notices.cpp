// The queue of messages from the platform's threads, and its eventfd.
#include "platform/os/notices.h"

#include <deque>
#include <fcntl.h>
#include <mutex>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {

struct Notice {
    HWND hwnd;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};

struct Notices {
    std::mutex mutex;
    std::deque<Notice> waiting;
    int fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
};

// Never destroyed: a thread may post while the process ends.
Notices &notices()
{
    static Notices *n = new Notices;
    return *n;
}

} // namespace

void notice_post(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    Notices &n = notices();
    std::lock_guard<std::mutex> lock(n.mutex);
    try {
        n.waiting.push_back(Notice{hwnd, msg, wParam, lParam});
    } catch (...) {
        return; // out of memory: the message is lost, nothing else
    }
    if (n.fd >= 0) {
        const eventfd_t one = 1;
        [[maybe_unused]] ssize_t w = ::write(n.fd, &one, sizeof one);
    }
}

int notice_fd() { return notices().fd; }

int notices_pending()
{
    Notices &n = notices();
    std::lock_guard<std::mutex> lock(n.mutex);
    return n.waiting.empty() ? 0 : 1;
}

int notices_deliver(void (*post)(HWND, UINT, WPARAM, LPARAM))
{
    Notices &n = notices();
    std::deque<Notice> now;
    {
        std::lock_guard<std::mutex> lock(n.mutex);
        now.swap(n.waiting);
        if (n.fd >= 0) {
            eventfd_t count;
            [[maybe_unused]] ssize_t r = ::read(n.fd, &count, sizeof count);
        }
    }
    for (const Notice &m : now)
        post(m.hwnd, m.msg, m.wParam, m.lParam);
    return static_cast<int>(now.size());
}
