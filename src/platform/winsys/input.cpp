// The front end's input calls: a person's clicks, focus, typing, window-manager commands and the
// session's end, turned into the messages the program would get from them.
#include "platform/winsys/window_system.h"

namespace ws {

bool enabled(const Window *w)
{
    for (; w; w = find(w->parent))
        if (w->style & WS_DISABLED)
            return false;
    return true;
}

} // namespace ws

using namespace ws;

bool ws_click(HWND control)
{
    Window *w = find(control);
    if (!w || !w->parent || !enabled(w) || !IsWindowVisible(control))
        return false;
    if (!is_button(w))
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
    typing_begins();
    edit_set_text(w, text ? text : "", true);
    typing_ends();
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
    std::vector<HWND> windows = z_order();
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

bool ws_status_action(HWND dialog, WPARAM action)
{
    if (!find(dialog))
        return false;
    SendMessage(dialog, WM_STATUSACTION, action, 0);
    return true;
}
