// Messages: sending, the posted queue and the loop's calls (GetMessage waits on the front end
// when the queue is empty), the text calls, and the default window procedure.
#include "platform/winsys/window_system.h"

#include <algorithm>
#include <chrono>
#include <deque>

namespace ws {
namespace {

// A quit is kept as a flag beside the messages, not as an entry among them, so messages already
// posted are still delivered before it.
struct Queue {
    std::deque<MSG> messages;
    bool quitPending = false;
    int quitCode = 0;
    bool inputEnded = false;   // the front end's wait answered false
};

Queue &queue()
{
    static Queue q;
    return q;
}

int (*message_hook)(void) = nullptr;   // ws_set_message_hook's
int (*notice_source)(void) = nullptr;  // ws_set_notice_source's

// What happened since the hook ran last: a message sent while a person typed into a field, or
// any other; and when the hook wants to run again without a message.
bool sent_typing = false, sent_other = false;
int typing_depth = 0;
bool has_deadline = false;
std::chrono::steady_clock::time_point deadline;

} // namespace

// Matches the exact handle only: messages for child windows and those posted with a null handle
// stay queued.
void drop_messages(HWND hwnd)
{
    std::erase_if(queue().messages, [hwnd](const MSG &m) { return m.hwnd == hwnd; });
}

// Also clears a pending quit and the ended-input mark, so GetMessage can wait on the front end
// again.
void reset_messages() { queue() = Queue{}; }

} // namespace ws

using namespace ws;

void ws_set_message_hook(int (*hook)(void)) { message_hook = hook; }

void ws_set_notice_source(int (*source)(void)) { notice_source = source; }

bool ws_typed_only(void) { return sent_typing && !sent_other; }

int ws_wake_in_ms(void)
{
    if (!message_hook)
        return -1;
    if (sent_typing || sent_other)
        return 0;
    if (!has_deadline)
        return -1;
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline -
                                                             std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

namespace ws {

void typing_begins() { typing_depth++; }
void typing_ends() { typing_depth--; }

} // namespace ws

// Runs the hook and notes when it wants to run again.
static void run_message_hook()
{
    const int ms = message_hook();
    sent_typing = sent_other = false;
    has_deadline = ms >= 0;
    if (has_deadline)
        deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
}

int GetWindowText(HWND hwnd, char *text, int maxCount)
{
    if (!find(hwnd)) {
        if (text && maxCount > 0)
            text[0] = '\0';
        return 0;
    }
    // The count travels as an unsigned WPARAM, so a negative one is raised to 0 first; -1 would
    // otherwise turn into a huge buffer size.
    return static_cast<int>(SendMessage(hwnd, WM_GETTEXT, static_cast<WPARAM>(std::max(maxCount, 0)),
                                        reinterpret_cast<LPARAM>(text)));
}

void SetWindowText(HWND hwnd, const char *text)
{
    SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : ""));
}

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    Window *w = find(hwnd);
    if (!w || !w->proc)
        return 0;
    (typing_depth > 0 ? sent_typing : sent_other) = true;
    // WM_DESTROY still reaches a window that is being destroyed; it is alive until it returns.
    return w->proc(hwnd, msg, wParam, lParam);
}

BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // A null handle is accepted: GetMessage hands such a message to the loop, but DispatchMessage
    // drops it.
    if (hwnd && !find(hwnd))
        return FALSE;
    queue().messages.push_back(MSG{hwnd, msg, wParam, lParam, 0, POINT{0, 0}});
    return TRUE;
}

BOOL GetMessage(MSG *msg, HWND hwnd, UINT first, UINT last)
{
    Queue &s = queue();
    for (;;) {
        if (message_hook)
            run_message_hook(); // the message before has been handled
        auto it = std::find_if(s.messages.begin(), s.messages.end(), [&](const MSG &m) {
            if (hwnd && m.hwnd != hwnd && !is_descendant(m.hwnd, hwnd))
                return false;
            return (first == 0 && last == 0) || (m.message >= first && m.message <= last);
        });
        if (it != s.messages.end()) {
            *msg = *it;
            s.messages.erase(it);
            return msg->message == WM_QUIT ? FALSE : TRUE;
        }
        // Messages from the platform's threads (a run ended, a document was saved) join the
        // queue before the front end is asked to wait.
        if (notice_source && notice_source() > 0)
            continue;
        if (s.quitPending) {
            s.quitPending = false;
            *msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(s.quitCode), 0, 0, POINT{0, 0}};
            return FALSE;
        }
        if (s.inputEnded || !frontend() || !frontend()->wait()) {
            // No more input will come: end the loop as WM_QUIT would.
            s.inputEnded = true;
            *msg = MSG{nullptr, WM_QUIT, 0, 0, 0, POINT{0, 0}};
            return FALSE;
        }
    }
}

BOOL TranslateMessage(const MSG *) { return FALSE; } // no keyboard messages come from the front ends

LRESULT DispatchMessage(const MSG *msg)
{
    if (!msg || !msg->hwnd)
        return 0;
    return SendMessage(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

void PostQuitMessage(int exitCode)
{
    Queue &s = queue();
    s.quitPending = true;
    s.quitCode = exitCode;
}

LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    Window *w = find(hwnd);
    if (!w)
        return 0;
    switch (msg) {
    case WM_SETTEXT:
        w->text = lParam ? reinterpret_cast<const char *>(lParam) : "";
        notify(hwnd, WindowChange::Text);
        return TRUE;
    case WM_GETTEXT:
        return copy_out(w->text, reinterpret_cast<char *>(lParam), static_cast<int>(wParam));
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(w->text.size());
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    case WM_QUERYENDSESSION:
        return TRUE;
    case WM_SYSCOMMAND:
        // The low four bits of a system command are not part of its number: 0xF063 counts as
        // 0xF060, SC_CLOSE.
        switch (wParam & 0xFFF0) {
        case SC_CLOSE:
            // Goes through the window's own procedure, which may handle WM_CLOSE itself instead of
            // letting the window be destroyed.
            SendMessage(hwnd, WM_CLOSE, 0, 0);
            break;
        case SC_MINIMIZE:
            set_minimized(w, true);
            break;
        case SC_RESTORE:
            set_minimized(w, false);
            break;
        case SC_MOVE: {
            // The casts to short keep the sign of positions left of or above the screen's origin:
            // 0xFFF6 becomes -10, not 65526.
            int x = static_cast<short>(LOWORD(lParam)), y = static_cast<short>(HIWORD(lParam));
            RECT r = w->rect;
            set_window_rect(w, RECT{x, y, x + (r.right - r.left), y + (r.bottom - r.top)});
            break;
        }
        default:
            break;
        }
        return 0;
    default:
        return 0;
    }
}

LRESULT BWCCDefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProc(hwnd, msg, wParam, lParam);
}
