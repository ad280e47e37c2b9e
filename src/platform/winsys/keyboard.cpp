// Dialog keyboard handling: the Tab order over a dialog's controls, the arrow keys inside a radio
// button group, and Space on a button; see keyboard.h.
#include "platform/winsys/keyboard.h"

#include "platform/winsys/window_system.h"

#include <algorithm>

using namespace ws;

namespace {

// Whether a person can act on w with the keyboard: a visible, enabled field or button.
bool takes_focus(const Window *w)
{
    switch (w->kind) {
    case WindowKind::Edit:
    case WindowKind::PushButton:
    case WindowKind::DefPushButton:
    case WindowKind::CheckBox:
    case WindowKind::RadioButton:
        return enabled(w) && IsWindowVisible(handle_of(w));
    default:
        return false;
    }
}

// The radio buttons of w's group that can take the focus, in creation order.
std::vector<HWND> radios_of(const Window *w)
{
    std::vector<HWND> radios;
    for (HWND h : group_of(w))
        if (Window *o = find(h); o && o->kind == WindowKind::RadioButton && takes_focus(o))
            radios.push_back(h);
    return radios;
}

// The button that takes the focus on entering w's radio button group: the checked one, else
// the first.
HWND group_entry(const Window *w)
{
    std::vector<HWND> radios = radios_of(w);
    for (HWND h : radios)
        if (find(h)->check)
            return h;
    return radios.empty() ? nullptr : radios.front();
}

// The stop that holds the focus, or -1 when the focus is on none of them.
int stop_index(const std::vector<HWND> &stops, HWND focus)
{
    Window *f = find(focus);
    if (!f)
        return -1;
    HWND at = f->kind == WindowKind::RadioButton ? group_entry(f) : focus;
    auto it = std::find(stops.begin(), stops.end(), at);
    return it == stops.end() ? -1 : static_cast<int>(it - stops.begin());
}

// Tab and Shift+Tab: the focus to the next or previous stop, round the end.
void move_between_stops(HWND dialog, HWND focus, bool forward)
{
    std::vector<HWND> stops = ws_tab_stops(dialog);
    if (stops.empty())
        return;
    const int n = static_cast<int>(stops.size());
    const int at = stop_index(stops, focus);
    int next;
    if (at < 0)
        next = forward ? 0 : n - 1;
    else
        next = forward ? (at + 1) % n : (at + n - 1) % n;
    SetFocus(stops[static_cast<std::size_t>(next)]);
}

// An arrow key on a radio button: the previous or next button of its group, round the end,
// chosen as a click chooses it (a button that does not check itself only takes the focus).
void move_in_group(Window *focused, bool forward)
{
    std::vector<HWND> radios = radios_of(focused);
    auto self = std::find(radios.begin(), radios.end(), handle_of(focused));
    if (self == radios.end() || radios.size() < 2)
        return;
    const std::size_t n = radios.size(), at = static_cast<std::size_t>(self - radios.begin());
    HWND target = radios[forward ? (at + 1) % n : (at + n - 1) % n];
    Window *t = find(target);
    if (t->control && t->control->automatic)
        ws_click(target);
    else
        SetFocus(target);
}

} // namespace

std::vector<HWND> ws_tab_stops(HWND dialog)
{
    std::vector<HWND> stops;
    Window *d = find(dialog);
    if (!d)
        return stops;
    for (HWND c : d->children) {
        Window *w = find(c);
        if (!w || !takes_focus(w))
            continue;
        HWND stop = w->kind == WindowKind::RadioButton ? group_entry(w) : c;
        // A group is one stop, where its first button stands.
        if (std::find(stops.begin(), stops.end(), stop) == stops.end())
            stops.push_back(stop);
    }
    return stops;
}

bool ws_dialog_key(HWND dialog, DialogKey key)
{
    Window *d = find(dialog);
    if (!d || d->kind != WindowKind::Dialog)
        return false;
    HWND focus = GetFocus();
    if (focus == dialog || !is_descendant(focus, dialog))
        focus = nullptr;
    Window *f = find(focus);
    switch (key) {
    case DialogKey::Tab:
    case DialogKey::BackTab:
        move_between_stops(dialog, focus, key == DialogKey::Tab);
        return true;
    case DialogKey::Left:
    case DialogKey::Up:
    case DialogKey::Right:
    case DialogKey::Down:
        if (!f || f->kind != WindowKind::RadioButton)
            return false;
        move_in_group(f, key == DialogKey::Right || key == DialogKey::Down);
        return true;
    case DialogKey::Space:
        if (!f || !is_button(f))
            return false;
        ws_click(focus);
        return true;
    case DialogKey::Enter:
    case DialogKey::Escape:
        return false;
    }
    return false;
}
