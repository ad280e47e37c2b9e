// Where windows are and whether they show: rectangles and moves, visibility, minimising (owned
// windows hide with their owner), the z-order of top-level windows, repaint requests, and the
// metrics that turn dialog units and frames into pixels.
#include "platform/winsys/window_system.h"

#include <algorithm>

namespace ws {
namespace {

// Marks w's owned windows hidden (minimise) or shows them again (restore), recursively.
void hide_owned(HWND owner, bool hide)
{
    for (HWND h : owned_windows(owner)) {
        Window *w = find(h);
        if (!w || w->hiddenByOwner == hide)
            continue;
        if (hide && !(w->style & WS_VISIBLE))
            continue;
        w->hiddenByOwner = hide;
        notify(handle_of(w), hide ? WindowChange::Hidden : WindowChange::Shown);
        hide_owned(handle_of(w), hide);
    }
}

void set_visible(Window *w, bool visible)
{
    if (((w->style & WS_VISIBLE) != 0) == visible)
        return;
    if (visible) {
        w->style |= WS_VISIBLE;
    } else {
        // Hidden for itself now, not only for its owner: a restore of the owner leaves it hidden.
        w->style &= ~static_cast<DWORD>(WS_VISIBLE);
        w->hiddenByOwner = false;
    }
    notify(handle_of(w), visible ? WindowChange::Shown : WindowChange::Hidden);
}

} // namespace

void set_minimized(Window *w, bool minimized)
{
    if (w->minimized == minimized)
        return;
    w->minimized = minimized;
    HWND h = handle_of(w);
    notify(h, minimized ? WindowChange::Minimized : WindowChange::Restored);
    hide_owned(h, minimized);
}

void base_units(int *cx, int *cy)
{
    *cx = 6;
    *cy = 13;
    if (const FrontEnd *fe = frontend())
        fe->dialog_base_units(cx, cy);
    if (*cx <= 0)
        *cx = 6;
    if (*cy <= 0)
        *cy = 13;
}

int mul_div(int value, int mul, int div)
{
    long long p = static_cast<long long>(value) * mul;
    long long half = div / 2;
    return static_cast<int>(p >= 0 ? (p + half) / div : (p - half) / div);
}

void frame_metrics(DWORD style, int *border, int *caption)
{
    // A thin one-pixel border for WS_BORDER (part of WS_CAPTION), and a caption bar of 18
    // pixels: fixed values, so rectangles are the same whatever the desktop draws.
    *border = (style & WS_BORDER) ? 1 : 0;
    *caption = (style & WS_CAPTION) == WS_CAPTION ? 18 : 0;
}

RECT client_on_screen(const Window *w)
{
    int border, caption;
    frame_metrics(w->style, &border, &caption);
    RECT r = w->rect;
    if (w->parent) {
        if (Window *p = find(w->parent)) {
            RECT pc = client_on_screen(p);
            r.left += pc.left;
            r.right += pc.left;
            r.top += pc.top;
            r.bottom += pc.top;
        }
    }
    r.left += border;
    r.right -= border;
    r.top += border + caption;
    r.bottom -= border;
    if (r.right < r.left)
        r.right = r.left;
    if (r.bottom < r.top)
        r.bottom = r.top;
    return r;
}

void set_window_rect(Window *w, RECT rect)
{
    if (rect.right < rect.left)
        rect.right = rect.left;
    if (rect.bottom < rect.top)
        rect.bottom = rect.top;
    RECT old = w->rect;
    bool moved = old.left != rect.left || old.top != rect.top;
    bool sized = (old.right - old.left) != (rect.right - rect.left) ||
                 (old.bottom - old.top) != (rect.bottom - rect.top);
    if (!moved && !sized)
        return;
    w->rect = rect;
    HWND h = handle_of(w);
    notify(h, WindowChange::Moved);
    RECT c = client_on_screen(w);
    if (moved) {
        // WM_MOVE carries the client area's origin: on the screen for a top-level window,
        // in the parent's client coordinates for a child.
        int x = c.left, y = c.top;
        if (Window *p = find(w->parent)) {
            RECT pc = client_on_screen(p);
            x -= pc.left;
            y -= pc.top;
        }
        SendMessage(h, WM_MOVE, 0, MAKELONG(x, y));
    }
    if (sized && find(h))
        SendMessage(h, WM_SIZE, 0, MAKELONG(c.right - c.left, c.bottom - c.top));
}

} // namespace ws

using namespace ws;

BOOL ShowWindow(HWND hwnd, int cmdShow)
{
    Window *w = find(hwnd);
    if (!w)
        return FALSE;
    BOOL was = (w->style & WS_VISIBLE) ? TRUE : FALSE;
    switch (cmdShow) {
    case SW_HIDE:
        set_visible(w, false);
        break;
    case SW_MINIMIZE:
        set_minimized(w, true);
        break;
    case SW_RESTORE:
    case SW_SHOWNORMAL:
        set_visible(w, true);
        set_minimized(w, false);
        break;
    default:
        set_visible(w, true);
        break;
    }
    return was;
}

BOOL IsWindowVisible(HWND hwnd)
{
    for (Window *w = find(hwnd); w; w = find(w->parent)) {
        if (!(w->style & WS_VISIBLE) || w->hiddenByOwner)
            return FALSE;
        if (!w->parent)
            return TRUE;
    }
    return FALSE;
}

BOOL IsIconic(HWND hwnd)
{
    Window *w = find(hwnd);
    return w && w->minimized ? TRUE : FALSE;
}

void GetWindowRect(HWND hwnd, RECT *rect)
{
    if (!rect)
        return;
    *rect = RECT{};
    Window *w = find(hwnd);
    if (!w)
        return;
    *rect = w->rect;
    if (Window *p = find(w->parent)) {
        RECT pc = client_on_screen(p);
        rect->left += pc.left;
        rect->right += pc.left;
        rect->top += pc.top;
        rect->bottom += pc.top;
    }
}

void GetClientRect(HWND hwnd, RECT *rect)
{
    if (!rect)
        return;
    *rect = RECT{};
    if (Window *w = find(hwnd)) {
        RECT c = client_on_screen(w);
        *rect = RECT{0, 0, c.right - c.left, c.bottom - c.top};
    }
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint)
{
    Window *w = find(hwnd);
    if (!w)
        return FALSE;
    set_window_rect(w, RECT{x, y, x + width, y + height});
    if (repaint && find(hwnd))
        notify(hwnd, WindowChange::Repaint);
    return TRUE;
}

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    Window *w = find(hwnd);
    if (!w)
        return FALSE;
    std::vector<HWND> &zOrder = z_order();
    if (!(flags & SWP_NOZORDER) && !w->parent && insertAfter != hwnd) {
        // insertAfter null: to the front; a window: directly behind it.
        std::erase(zOrder, hwnd);
        auto at = zOrder.begin();
        if (insertAfter) {
            auto it = std::find(zOrder.begin(), zOrder.end(), insertAfter);
            at = it == zOrder.end() ? zOrder.end() : it + 1;
        }
        zOrder.insert(at, hwnd);
    }
    RECT r = w->rect;
    if (!(flags & SWP_NOMOVE)) {
        r.right += x - r.left;
        r.bottom += y - r.top;
        r.left = x;
        r.top = y;
    }
    if (!(flags & SWP_NOSIZE)) {
        r.right = r.left + cx;
        r.bottom = r.top + cy;
    }
    set_window_rect(w, r);
    return TRUE;
}

void InvalidateRect(HWND hwnd, const RECT *, BOOL)
{
    if (find(hwnd))
        notify(hwnd, WindowChange::Repaint);
}

void UpdateWindow(HWND hwnd)
{
    if (find(hwnd))
        notify(hwnd, WindowChange::Repaint);
}
