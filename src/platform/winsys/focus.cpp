// The keyboard focus: which window has it, moving it (WM_KILLFOCUS to the old window, then
// WM_SETFOCUS to the new one), and the control a dialog gives it back to.
#include "platform/winsys/window_system.h"

namespace ws {
namespace {

HWND focus = nullptr;   // may name a destroyed window until someone asks

} // namespace

void drop_focus_within(HWND hwnd)
{
    if (focus && is_descendant(focus, hwnd))
        focus = nullptr;
}

void reset_focus() { focus = nullptr; }

} // namespace ws

using namespace ws;

HWND SetFocus(HWND hwnd)
{
    HWND old = focus;
    if (hwnd && !find(hwnd))
        return nullptr;
    if (hwnd == old)
        return old;
    focus = hwnd;
    if (hwnd) {
        // A dialog remembers the control that last had the focus, to give it back later.
        for (Window *a = find(find(hwnd)->parent); a; a = find(a->parent))
            if (a->kind == WindowKind::Dialog)
                a->lastFocus = hwnd;
    }
    if (old && find(old))
        SendMessage(old, WM_KILLFOCUS, static_cast<WPARAM>(reinterpret_cast<std::uintptr_t>(hwnd)), 0);
    if (hwnd && focus == hwnd && find(hwnd)) {
        notify(hwnd, WindowChange::Focus);
        SendMessage(hwnd, WM_SETFOCUS, static_cast<WPARAM>(reinterpret_cast<std::uintptr_t>(old)), 0);
    }
    return old;
}

HWND GetFocus(void)
{
    return find(focus) ? focus : nullptr;
}
