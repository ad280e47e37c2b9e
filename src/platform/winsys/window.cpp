// The window tree: window records and their handles, classes, creating and destroying windows,
// the parent, owner and child links, and the front end's registration.
#include "platform/winsys/window_system.h"

#include <algorithm>
#include <map>
#include <memory>

namespace ws {
namespace {

// Keeps the window records and the links between them in one shared Tree. A class must be
// registered before create_window can copy its procedure and icon into a new record, link that
// record to a parent or into the z-order, and send WM_CREATE. Other code holds handles and turns
// them into records with find, which hides dead ones. DestroyWindow takes a window and everything
// it owns or contains out of the links but leaves the records in place, so procedures still
// running on them keep valid pointers until reset clears the tree.
struct WindowClass {
    std::string name;
    WNDPROC proc = nullptr;
    HICON icon = nullptr;
};

struct Tree {
    std::map<std::string, WindowClass> classes;   // by lower-case name
    // Keyed by handle number, and numbers only count up, so walking the map visits windows in
    // creation order; owned_windows relies on this.
    std::map<std::uintptr_t, std::unique_ptr<Window>> windows;
    std::uintptr_t nextNumber = 0x10;              // above the special HWND values 0, 1, -1
    std::vector<HWND> zOrder;                      // top-level windows, front to back
    const FrontEnd *frontEnd = nullptr;
};

Tree &tree()
{
    static Tree t;
    return t;
}

// Climbs the parent links, so a button inside a dialog leads to the dialog. Owner links are not
// followed.
HWND top_level_of(HWND hwnd)
{
    Window *w = find(hwnd);
    while (w && w->parent)
        w = find(w->parent);
    return w ? handle_of(w) : nullptr;
}

} // namespace

HWND handle_of(const Window *w) { return reinterpret_cast<HWND>(w->number); }

Window *find(HWND hwnd)
{
    auto &windows = tree().windows;
    auto it = windows.find(reinterpret_cast<std::uintptr_t>(hwnd));
    // A window being destroyed is still found until alive is cleared, so its procedure can use its
    // handle during WM_DESTROY.
    if (it == windows.end() || !it->second->alive)
        return nullptr;
    return it->second.get();
}

bool is_descendant(HWND hwnd, HWND ancestor)
{
    // The walk starts at hwnd itself, so a window counts as its own descendant. It ends at a
    // top-level window, whose null parent is never found.
    for (Window *w = find(hwnd); w; w = find(w->parent))
        if (handle_of(w) == ancestor)
            return true;
    return false;
}

std::vector<HWND> owned_windows(HWND owner)
{
    std::vector<HWND> owned;
    for (auto &[n, wp] : tree().windows)
        if (wp->alive && wp->owner == owner)
            owned.push_back(handle_of(wp.get()));
    return owned;
}

std::vector<HWND> &z_order() { return tree().zOrder; }

const FrontEnd *frontend() { return tree().frontEnd; }

void notify(HWND hwnd, WindowChange what)
{
    if (const FrontEnd *fe = tree().frontEnd)
        fe->window_changed(hwnd, what);
}

HWND create_window(const char *className, const char *text, DWORD style, RECT rect,
                   HWND parentOrOwner, int id, void *param, DLGPROC dialogProc)
{
    Tree &t = tree();
    // Has to run before the lookup, since reset also forgets the built-in classes.
    register_builtin_classes();
    auto cls = t.classes.find(ascii_lower(className));
    if (cls == t.classes.end())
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
    w->number = t.nextNumber++;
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
    w->control = control_kind(w->className.c_str(), style);
    if (w->control)
        w->kind = w->control->kind;
    else if (dialogProc)
        w->kind = WindowKind::Dialog;
    HWND h = handle_of(w.get());
    // The pointer is taken before the record moves into the map. It stays valid even if the window
    // is destroyed during WM_CREATE, because the record itself is kept.
    Window *raw = w.get();
    t.windows.emplace(raw->number, std::move(w));
    if (parent)
        parent->children.push_back(h);
    else
        t.zOrder.insert(t.zOrder.begin(), h);
    // Done only now because edit_fit works from the finished record.
    if (raw->kind == WindowKind::Edit)
        raw->text = edit_fit(raw, raw->text);

    notify(h, WindowChange::Created);
    if (SendMessage(h, WM_CREATE, 0, reinterpret_cast<LPARAM>(param)) == -1) {
        DestroyWindow(h);
        return nullptr;
    }
    // The procedure may have destroyed the window during WM_CREATE without answering -1, so the
    // handle is looked up again before it is announced or returned.
    if (!find(h))
        return nullptr;
    if (raw->style & WS_VISIBLE)
        notify(h, WindowChange::Shown);
    return h;
}

// Frees the records and restarts the numbering, so no Window pointer or handle from before may be
// used afterwards: an old handle could name a new window.
void reset()
{
    Tree &t = tree();
    t.classes.clear();
    t.windows.clear();
    t.nextNumber = 0x10;
    t.zOrder.clear();
    t.frontEnd = nullptr;
    reset_messages();
    reset_focus();
}

void register_class(const char *name, WNDPROC proc)
{
    Tree &t = tree();
    std::string k = ascii_lower(name);
    // The first registration wins, so repeated calls change nothing.
    if (!t.classes.count(k))
        t.classes[k] = WindowClass{name, proc, nullptr};
}

} // namespace ws

using namespace ws;

void set_frontend(const FrontEnd *frontEnd) { tree().frontEnd = frontEnd; }

ATOM RegisterClass(const WNDCLASS *wc)
{
    if (!wc || !wc->lpszClassName || !*wc->lpszClassName || !wc->lpfnWndProc)
        return 0;
    Tree &t = tree();
    // Built-in names are taken first, so a program's class of the same name is refused below.
    register_builtin_classes();
    std::string k = ascii_lower(wc->lpszClassName);
    if (t.classes.count(k))
        return 0;
    t.classes[k] = WindowClass{wc->lpszClassName, wc->lpfnWndProc, wc->hIcon};
    return static_cast<ATOM>(0xC000 + t.classes.size());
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
    // Negative sizes become zero: x 10 with width -5 gives left and right both 10.
    RECT r{x, y, x + std::max(width, 0), y + std::max(height, 0)};
    int id = static_cast<int>(reinterpret_cast<std::uintptr_t>(menu));
    return create_window(className, windowName, style, r, parent, id, param, nullptr);
}

BOOL DestroyWindow(HWND hwnd)
{
    Window *w = find(hwnd);
    // The destroying flag ends recursion: a procedure that calls DestroyWindow on its own window
    // from WM_DESTROY gets FALSE.
    if (!w || w->destroying)
        return FALSE;
    Tree &t = tree();
    w->destroying = true;
    // The focus leaves silently: a dying dialog's fields must not notify while it goes.
    drop_focus_within(hwnd);

    // Owned windows go first, then the window itself gets WM_DESTROY, then its children.
    for (HWND o : owned_windows(hwnd))
        DestroyWindow(o);
    SendMessage(hwnd, WM_DESTROY, 0, 0);
    // A copy is walked because each child erases itself from w->children as it goes.
    std::vector<HWND> children = w->children;
    for (HWND c : children)
        DestroyWindow(c);

    // Repeated because the procedures called since the first time may have moved the focus back
    // inside.
    drop_focus_within(hwnd);
    w->alive = false;
    w->children.clear();
    if (Window *p = find(w->parent))
        std::erase(p->children, hwnd);
    std::erase(t.zOrder, hwnd);
    for (auto &[n, wp] : t.windows)
        if (wp->lastFocus == hwnd)
            wp->lastFocus = nullptr;
    // Comes after WM_DESTROY so that messages posted while handling it are dropped too.
    drop_messages(hwnd);
    // Sent last, when the links are gone and find no longer answers for this handle.
    notify(hwnd, WindowChange::Destroyed);
    return TRUE;
}

BOOL IsWindow(HWND hwnd) { return find(hwnd) != nullptr; }

HWND GetParent(HWND hwnd)
{
    Window *w = find(hwnd);
    if (!w)
        return nullptr;
    return w->parent ? w->parent : w->owner;
}
