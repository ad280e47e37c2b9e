#include "platform/win32/settings_flush.h"

#include "platform/entry/flush_policy.h"

namespace win32 {
namespace {

enum class Taken { Other, Typing, Nothing };

Taken taken = Taken::Other; // the start, before the first message, flushes
HWND last_focus = nullptr;  // the focus when the loop's turn came last
UINT_PTR wake = 0;          // the thread timer that wakes the loop for a flush that waited

bool is_edit(HWND hwnd)
{
    char cls[16];
    return hwnd && GetClassNameA(hwnd, cls, sizeof cls) && lstrcmpiA(cls, "Edit") == 0;
}

Taken kind_of(const MSG &msg)
{
    switch (msg.message) {
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_DEADCHAR:
        // F5 and F6 are the chain's and watching's actions wherever the focus is.
        if (msg.message == WM_KEYDOWN && (msg.wParam == VK_F5 || msg.wParam == VK_F6))
            return Taken::Other;
        return is_edit(msg.hwnd) ? Taken::Typing : Taken::Other;
    case WM_PAINT:
    case WM_NCPAINT:
    case WM_TIMER:
    case 0x0118: // the caret's blink, the system's own timer
    case WM_MOUSEMOVE:
    case WM_NCMOUSEMOVE:
    case WM_MOUSEHOVER:
    case WM_MOUSELEAVE:
    case WM_NCMOUSELEAVE:
        return Taken::Nothing;
    default:
        return Taken::Other;
    }
}

} // namespace

void settings_between_messages()
{
    const HWND focus = GetFocus();
    const bool moved = focus != last_focus;
    last_focus = focus;
    const Taken now = moved ? Taken::Other : taken;
    taken = Taken::Nothing; // a turn of the loop with no message in between
    const int ms = flush_policy::message_handled(now == Taken::Typing, now == Taken::Nothing);
    if (ms < 0) {
        if (wake) {
            KillTimer(nullptr, wake);
            wake = 0;
        }
        return;
    }
    // A thread timer's id is the system's; naming the old one moves it.
    wake = SetTimer(nullptr, wake, static_cast<UINT>(ms > 0 ? ms : 1), nullptr);
}

bool settings_message_taken(const MSG &msg)
{
    if (msg.message == WM_TIMER && !msg.hwnd && wake && msg.wParam == wake) {
        taken = Taken::Nothing;
        return true;
    }
    taken = kind_of(msg);
    return false;
}

} // namespace win32
