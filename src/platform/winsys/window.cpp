// Windows, classes, the message queue, focus, visibility, rectangles and the default window
// procedure; the front end's input calls and queries.
#include "platform/winsys/window_system.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <deque>
#include <map>
#include <memory>

namespace ws {
namespace {

struct WindowClass {
    std::string name;
    WNDPROC proc = nullptr;
    HICON icon = nullptr;
};

struct State {
    std::map<std::string, WindowClass> classes;   // by lower-case name
    std::map<std::uintptr_t, std::unique_ptr<Window>> windows;
    std::uintptr_t nextNumber = 0x10;              // above the special HWND values 0, 1, -1
    std::vector<HWND> zOrder;                      // top-level windows, front to back
    std::deque<MSG> queue;
    bool quitPending = false;
    int quitCode = 0;
    bool inputEnded = false;                       // the front end's wait answered false
    HWND focus = nullptr;
    const FrontEnd *frontEnd = nullptr;
};

State &state()
{
    static State s;
    return s;
}

// Lower-cases the ASCII letters of a class name (class names match without regard to case).
std::string key_of(const char *name)
{
    std::string k = name ? name : "";
    for (char &c : k)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return k;
}

bool is_top_level(const Window *w) { return w->parent == nullptr; }

HWND top_level_of(HWND hwnd)
{
    Window *w = find(hwnd);
    while (w && w->parent)
        w = find(w->parent);
    return w ? handle_of(w) : nullptr;
}

bool is_descendant(HWND hwnd, HWND ancestor)
{
    for (Window *w = find(hwnd); w; w = find(w->parent))
        if (handle_of(w) == ancestor)
            return true;
    return false;
}

// Marks w's owned windows hidden (minimise) or shows them again (restore), recursively.
void hide_owned(HWND owner, bool hide)
{
    for (auto &[n, wp] : state().windows) {
        Window *w = wp.get();
        if (!w->alive || w->owner != owner || w->hiddenByOwner == hide)
            continue;
        if (hide && !(w->style & WS_VISIBLE))
            continue;
        w->hiddenByOwner = hide;
        notify(handle_of(w), hide ? WindowChange::Hidden : WindowChange::Shown);
        hide_owned(handle_of(w), hide);
    }
}

void set_minimized(Window *w, bool minimized)
{
    if (w->minimized == minimized)
        return;
    w->minimized = minimized;
    HWND h = handle_of(w);
    notify(h, minimized ? WindowChange::Minimized : WindowChange::Restored);
    hide_owned(h, minimized);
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

HWND handle_of(const Window *w) { return reinterpret_cast<HWND>(w->number); }

Window *find(HWND hwnd)
{
    auto &windows = state().windows;
    auto it = windows.find(reinterpret_cast<std::uintptr_t>(hwnd));
    if (it == windows.end() || !it->second->alive)
        return nullptr;
    return it->second.get();
}

const FrontEnd *frontend() { return state().frontEnd; }

void notify(HWND hwnd, WindowChange what)
{
    if (const FrontEnd *fe = state().frontEnd)
        fe->window_changed(hwnd, what);
}

void base_units(int *cx, int *cy)
{
    *cx = 6;
    *cy = 13;
    if (const FrontEnd *fe = state().frontEnd)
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

HWND create_window(const char *className, const char *text, DWORD style, RECT rect,
                   HWND parentOrOwner, int id, void *param, DLGPROC dialogProc)
{
    State &s = state();
    register_builtin_classes();
    auto cls = s.classes.find(key_of(className));
    if (cls == s.classes.end())
        return nullptr;
    Window *parent = nullptr;
    if (style & WS_CHILD) {
        parent = find(parentOrOwner);
        if (!parent)
            return nullptr;
    } else if (parentOrOwner && !find(parentOrOwner)) {
        return nullptr;
    }

    auto w = std::make_unique<Window>();
    w->number = s.nextNumber++;
    w->className = cls->second.name;
    w->proc = cls->second.proc;
    w->icon = cls->second.icon;
    w->dialogProc = dialogProc;
    w->style = style;
    w->text = text ? text : "";
    w->rect = rect;
    if (parent) {
        w->parent = handle_of(parent);
        w->id = id;
    } else if (parentOrOwner) {
        w->owner = top_level_of(parentOrOwner); // the owner is always a top-level window
    }
    std::string k = key_of(className);
    if (k == "button" || k == "borradio" || k == "borcheck") {
        DWORD type = style & 0xF;
        if (k == "borradio" || type == 4 || type == 9)
            w->kind = WindowKind::RadioButton;
        else if (k == "borcheck" || type == 2 || type == 3 || type == 5 || type == 6)
            w->kind = WindowKind::CheckBox;
        else if (type == 7)
            w->kind = WindowKind::Shade;
        else
            w->kind = type == 1 ? WindowKind::DefPushButton : WindowKind::PushButton;
    } else if (k == "edit") {
        w->kind = WindowKind::Edit;
    } else if (k == "static") {
        w->kind = WindowKind::Static;
    } else if (k == "borshade") {
        w->kind = WindowKind::Shade;
    } else if (dialogProc) {
        w->kind = WindowKind::Dialog;
    }
    HWND h = handle_of(w.get());
    Window *raw = w.get();
    s.windows.emplace(raw->number, std::move(w));
    if (parent)
        parent->children.push_back(h);
    else
        s.zOrder.insert(s.zOrder.begin(), h);
    if (raw->kind == WindowKind::Edit)
        raw->text = edit_fit(raw, raw->text);

    notify(h, WindowChange::Created);
    if (SendMessage(h, WM_CREATE, 0, reinterpret_cast<LPARAM>(param)) == -1) {
        DestroyWindow(h);
        return nullptr;
    }
    if (!find(h))
        return nullptr;
    if (raw->style & WS_VISIBLE)
        notify(h, WindowChange::Shown);
    return h;
}

void reset()
{
    State &s = state();
    s.classes.clear();
    s.windows.clear();
    s.nextNumber = 0x10;
    s.zOrder.clear();
    s.queue.clear();
    s.quitPending = false;
    s.quitCode = 0;
    s.inputEnded = false;
    s.focus = nullptr;
    s.frontEnd = nullptr;
}

void register_class(const char *name, WNDPROC proc)
{
    State &s = state();
    std::string k = key_of(name);
    if (!s.classes.count(k))
        s.classes[k] = WindowClass{name, proc, nullptr};
}

} // namespace ws

using namespace ws;

void set_frontend(const FrontEnd *frontEnd) { state().frontEnd = frontEnd; }

// ---- Classes and windows -----------------------------------------------------------------------

ATOM RegisterClass(const WNDCLASS *wc)
{
    if (!wc || !wc->lpszClassName || !*wc->lpszClassName || !wc->lpfnWndProc)
        return 0;
    State &s = state();
    register_builtin_classes();
    std::string k = key_of(wc->lpszClassName);
    if (s.classes.count(k))
        return 0;
    s.classes[k] = WindowClass{wc->lpszClassName, wc->lpfnWndProc, wc->hIcon};
    return static_cast<ATOM>(0xC000 + s.classes.size());
}

HWND CreateWindow(const char *className, const char *windowName, DWORD style, int x, int y,
                  int width, int height, HWND parent, HMENU menu, HINSTANCE, void *param)
{
    if (x == CW_USEDEFAULT) {
        x = 0;
        y = 0;
    }
    if (width == CW_USEDEFAULT) {
        width = 320;
        height = 240;
    }
    RECT r{x, y, x + std::max(width, 0), y + std::max(height, 0)};
    int id = static_cast<int>(reinterpret_cast<std::uintptr_t>(menu));
    return create_window(className, windowName, style, r, parent, id, param, nullptr);
}

BOOL DestroyWindow(HWND hwnd)
{
    Window *w = find(hwnd);
    if (!w || w->destroying)
        return FALSE;
    State &s = state();
    w->destroying = true;
    // The focus leaves silently: a dying dialog's fields must not notify while it goes.
    if (s.focus && is_descendant(s.focus, hwnd))
        s.focus = nullptr;

    // Owned windows go first, then the window itself gets WM_DESTROY, then its children.
    std::vector<HWND> owned;
    for (auto &[n, wp] : s.windows)
        if (wp->alive && wp->owner == hwnd)
            owned.push_back(handle_of(wp.get()));
    for (HWND o : owned)
        DestroyWindow(o);
    SendMessage(hwnd, WM_DESTROY, 0, 0);
    std::vector<HWND> children = w->children;
    for (HWND c : children)
        DestroyWindow(c);

    w->alive = false;
    w->children.clear();
    if (Window *p = find(w->parent))
        std::erase(p->children, hwnd);
    std::erase(s.zOrder, hwnd);
    for (auto &[n, wp] : s.windows)
        if (wp->lastFocus == hwnd)
            wp->lastFocus = nullptr;
    if (s.focus == hwnd)
        s.focus = nullptr;
    std::erase_if(s.queue, [hwnd](const MSG &m) { return m.hwnd == hwnd; });
    notify(hwnd, WindowChange::Destroyed);
    return TRUE;
}

BOOL IsWindow(HWND hwnd) { return find(hwnd) != nullptr; }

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
    State &s = state();
    if (!(flags & SWP_NOZORDER) && is_top_level(w) && insertAfter != hwnd) {
        // insertAfter null: to the front; a window: directly behind it.
        std::erase(s.zOrder, hwnd);
        auto at = s.zOrder.begin();
        if (insertAfter) {
            auto it = std::find(s.zOrder.begin(), s.zOrder.end(), insertAfter);
            at = it == s.zOrder.end() ? s.zOrder.end() : it + 1;
        }
        s.zOrder.insert(at, hwnd);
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

// ---- Focus ---------------------------------------------------------------------------------------

HWND SetFocus(HWND hwnd)
{
    State &s = state();
    HWND old = s.focus;
    if (hwnd && !find(hwnd))
        return nullptr;
    if (hwnd == old)
        return old;
    s.focus = hwnd;
    if (hwnd) {
        // A dialog remembers the control that last had the focus, to give it back later.
        for (Window *a = find(find(hwnd)->parent); a; a = find(a->parent))
            if (a->kind == WindowKind::Dialog)
                a->lastFocus = hwnd;
    }
    if (old && find(old))
        SendMessage(old, WM_KILLFOCUS, static_cast<WPARAM>(reinterpret_cast<std::uintptr_t>(hwnd)), 0);
    if (hwnd && s.focus == hwnd && find(hwnd)) {
        notify(hwnd, WindowChange::Focus);
        SendMessage(hwnd, WM_SETFOCUS, static_cast<WPARAM>(reinterpret_cast<std::uintptr_t>(old)), 0);
    }
    return old;
}

HWND GetFocus(void)
{
    State &s = state();
    return find(s.focus) ? s.focus : nullptr;
}

HWND GetParent(HWND hwnd)
{
    Window *w = find(hwnd);
    if (!w)
        return nullptr;
    return w->parent ? w->parent : w->owner;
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

int GetWindowText(HWND hwnd, char *text, int maxCount)
{
    if (!find(hwnd)) {
        if (text && maxCount > 0)
            text[0] = '\0';
        return 0;
    }
    return static_cast<int>(SendMessage(hwnd, WM_GETTEXT, static_cast<WPARAM>(std::max(maxCount, 0)),
                                        reinterpret_cast<LPARAM>(text)));
}

void SetWindowText(HWND hwnd, const char *text)
{
    SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : ""));
}

// ---- Messages ------------------------------------------------------------------------------------

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    Window *w = find(hwnd);
    if (!w || !w->proc)
        return 0;
    // WM_DESTROY still reaches a window that is being destroyed; it is alive until it returns.
    return w->proc(hwnd, msg, wParam, lParam);
}

BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (hwnd && !find(hwnd))
        return FALSE;
    state().queue.push_back(MSG{hwnd, msg, wParam, lParam, 0, POINT{0, 0}});
    return TRUE;
}

BOOL GetMessage(MSG *msg, HWND hwnd, UINT first, UINT last)
{
    State &s = state();
    for (;;) {
        auto it = std::find_if(s.queue.begin(), s.queue.end(), [&](const MSG &m) {
            if (hwnd && m.hwnd != hwnd && !is_descendant(m.hwnd, hwnd))
                return false;
            return (first == 0 && last == 0) || (m.message >= first && m.message <= last);
        });
        if (it != s.queue.end()) {
            *msg = *it;
            s.queue.erase(it);
            return msg->message == WM_QUIT ? FALSE : TRUE;
        }
        if (s.quitPending) {
            s.quitPending = false;
            *msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(s.quitCode), 0, 0, POINT{0, 0}};
            return FALSE;
        }
        if (s.inputEnded || !s.frontEnd || !s.frontEnd->wait()) {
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
    State &s = state();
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
        switch (wParam & 0xFFF0) {
        case SC_CLOSE:
            SendMessage(hwnd, WM_CLOSE, 0, 0);
            break;
        case SC_MINIMIZE:
            set_minimized(w, true);
            break;
        case SC_RESTORE:
            set_minimized(w, false);
            break;
        case SC_MOVE: {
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

// ---- Input calls ---------------------------------------------------------------------------------

namespace {

bool enabled(const Window *w)
{
    for (; w; w = find(w->parent))
        if (w->style & WS_DISABLED)
            return false;
    return true;
}

} // namespace

bool ws_click(HWND control)
{
    Window *w = find(control);
    if (!w || !w->parent || !enabled(w) || !IsWindowVisible(control))
        return false;
    if (w->kind != WindowKind::PushButton && w->kind != WindowKind::DefPushButton &&
        w->kind != WindowKind::CheckBox && w->kind != WindowKind::RadioButton)
        return false;
    // A button takes the focus when it is pressed, as a person's click gives it.
    SetFocus(control);
    if (!find(control))
        return true;
    return button_click(w);
}

bool ws_focus(HWND hwnd)
{
    if (hwnd && (!find(hwnd) || !enabled(find(hwnd))))
        return false;
    SetFocus(hwnd);
    return true;
}

bool ws_edit_replace(HWND edit, const char *text)
{
    Window *w = find(edit);
    if (!w || w->kind != WindowKind::Edit || !enabled(w))
        return false;
    edit_set_text(w, text ? text : "");
    return true;
}

bool ws_system_command(HWND window, UINT command, int x, int y)
{
    Window *w = find(window);
    if (!w || w->parent)
        return false;
    SendMessage(window, WM_SYSCOMMAND, command, MAKELONG(x, y));
    return true;
}

bool ws_end_session(bool ends)
{
    std::vector<HWND> windows = state().zOrder;
    bool agreed = true;
    for (HWND h : windows)
        if (find(h) && SendMessage(h, WM_QUERYENDSESSION, 0, 0) == 0) {
            agreed = false;
            break;
        }
    bool ending = agreed && ends;
    for (HWND h : windows)
        if (find(h))
            SendMessage(h, WM_ENDSESSION, ending ? 1 : 0, 0);
    return ending;
}

// ---- Queries -------------------------------------------------------------------------------------

std::vector<HWND> ws_top_level_windows() { return state().zOrder; }

std::vector<HWND> ws_children(HWND parent)
{
    Window *w = find(parent);
    return w ? w->children : std::vector<HWND>{};
}

WindowKind ws_kind(HWND hwnd)
{
    Window *w = find(hwnd);
    return w ? w->kind : WindowKind::Window;
}

std::string ws_class_name(HWND hwnd)
{
    Window *w = find(hwnd);
    return w ? w->className : std::string();
}

DWORD ws_style(HWND hwnd)
{
    Window *w = find(hwnd);
    return w ? w->style : 0;
}

int ws_id(HWND hwnd)
{
    Window *w = find(hwnd);
    return w ? w->id : 0;
}

std::string ws_text(HWND hwnd)
{
    Window *w = find(hwnd);
    return w ? w->text : std::string();
}

int ws_check_state(HWND hwnd)
{
    Window *w = find(hwnd);
    if (!w || (w->kind != WindowKind::CheckBox && w->kind != WindowKind::RadioButton))
        return -1;
    return w->check;
}

RECT ws_window_rect(HWND hwnd)
{
    RECT r;
    GetWindowRect(hwnd, &r);
    return r;
}

RECT ws_client_rect_on_screen(HWND hwnd)
{
    Window *w = find(hwnd);
    return w ? client_on_screen(w) : RECT{};
}

HWND ws_owner(HWND hwnd)
{
    Window *w = find(hwnd);
    return w ? w->owner : nullptr;
}

bool ws_hidden_by_owner(HWND hwnd)
{
    Window *w = find(hwnd);
    return w && w->hiddenByOwner;
}

std::size_t ws_edit_capacity(HWND edit)
{
    Window *w = find(edit);
    return w && w->kind == WindowKind::Edit ? edit_capacity(w) : 0;
}

HICON ws_class_icon(HWND hwnd)
{
    Window *w = find(hwnd);
    return w ? w->icon : nullptr;
}
