// The front end's queries: what a front end reads to show the window system's state.
#include "platform/winsys/window_system.h"

using namespace ws;

// Answers a front end from the live window records without changing them. A query about one window
// looks the handle up with find and reads or computes the value from its record, so an unknown or
// destroyed handle mostly gives an empty or neutral answer. The window lists are copies, so a
// caller may create or destroy windows while walking one.
std::vector<HWND> ws_top_level_windows() { return z_order(); }

std::vector<HWND> ws_dialogs()
{
    std::vector<HWND> shown, hidden;
    // Both lists keep the z-order, so with A hidden, B shown and C shown from front to back the
    // answer is B, C, A.
    for (HWND h : z_order())
        if (Window *w = find(h); w && w->kind == WindowKind::Dialog)
            (IsWindowVisible(h) ? shown : hidden).push_back(h);
    shown.insert(shown.end(), hidden.begin(), hidden.end());
    return shown;
}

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
    // -1 tells a window that has no check state from an unchecked box, which answers 0.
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
