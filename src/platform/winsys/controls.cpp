// The built-in control classes: "BUTTON" (push, default push, check box, radio button by
// style), "EDIT", "STATIC", and the shaded box, radio button and check box classes "BorShade",
// "BorRadio" and "BorCheck", which behave as their "BUTTON" and "STATIC" counterparts. One table
// says what kind of control a class and style make; creation, clicks and the front ends all go by
// the kind it gives.
#include "platform/winsys/window_system.h"

#include "platform/utf8.h"

#include <algorithm>
#include <cstring>

namespace ws {
namespace {

// An edit field without ES_AUTOHSCROLL takes as many characters as fit its inner width: the
// width less the border and a margin of one pixel on each side, counted in average character
// widths of the dialog font. One that scrolls takes up to 30000 bytes.
constexpr int kEditMargin = 1;
constexpr std::size_t kEditLimit = 30000;

// Whether a click checks w by itself (an auto check box toggles, an auto radio button checks).
bool is_automatic(const Window *w) { return w->control && w->control->automatic; }

void set_check(Window *w, int check)
{
    if (w->check == check)
        return;
    w->check = check;
    notify(handle_of(w), WindowChange::Check);
}

// Clears the other auto radio buttons of w's group.
void clear_group(Window *w)
{
    for (HWND h : group_of(w)) {
        Window *o = find(h);
        if (o && o != w && o->kind == WindowKind::RadioButton && is_automatic(o))
            set_check(o, 0);
    }
}

LRESULT button_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    Window *w = find(hwnd);
    if (!w)
        return 0;
    bool checkable = w->kind == WindowKind::CheckBox || w->kind == WindowKind::RadioButton;
    switch (msg) {
    case BM_GETCHECK:
        return checkable ? w->check : 0;
    case BM_SETCHECK:
        // Sets this button's state only: no notification, the group is left as it is.
        if (checkable)
            set_check(w, wParam ? 1 : 0);
        return 0;
    default:
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

LRESULT edit_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    Window *w = find(hwnd);
    if (!w)
        return 0;
    switch (msg) {
    case WM_SETTEXT:
        edit_set_text(w, lParam ? reinterpret_cast<const char *>(lParam) : "");
        return TRUE;
    case WM_SETFOCUS:
        notify_parent(w, EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        notify_parent(w, EN_KILLFOCUS);
        return 0;
    default:
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

LRESULT static_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

constexpr DWORD kAnyType = ~DWORD{0};

// From class and button type (the style's low four bits) to control kind: the first row that
// matches wins. A class's window procedure is that of its first row.
const ControlKind kControlKinds[] = {
    // class     type                 kind                       automatic  procedure
    {"BUTTON",   BS_PUSHBUTTON,       WindowKind::PushButton,    false, button_proc},
    {"BUTTON",   BS_DEFPUSHBUTTON,    WindowKind::DefPushButton, false, button_proc},
    {"BUTTON",   BS_CHECKBOX,         WindowKind::CheckBox,      false, button_proc},
    {"BUTTON",   BS_AUTOCHECKBOX,     WindowKind::CheckBox,      true,  button_proc},
    {"BUTTON",   BS_RADIOBUTTON,      WindowKind::RadioButton,   false, button_proc},
    {"BUTTON",   BS_3STATE,           WindowKind::CheckBox,      false, button_proc},
    {"BUTTON",   BS_AUTO3STATE,       WindowKind::CheckBox,      true,  button_proc},
    {"BUTTON",   BS_GROUPBOX,         WindowKind::Shade,         false, button_proc},
    {"BUTTON",   BS_AUTORADIOBUTTON,  WindowKind::RadioButton,   true,  button_proc},
    {"BUTTON",   kAnyType,            WindowKind::PushButton,    false, button_proc}, // other types
    {"BorRadio", BS_AUTORADIOBUTTON,  WindowKind::RadioButton,   true,  button_proc},
    {"BorRadio", kAnyType,            WindowKind::RadioButton,   false, button_proc},
    {"BorCheck", BS_AUTOCHECKBOX,     WindowKind::CheckBox,      true,  button_proc},
    {"BorCheck", BS_AUTO3STATE,       WindowKind::CheckBox,      true,  button_proc},
    {"BorCheck", kAnyType,            WindowKind::CheckBox,      false, button_proc},
    {"EDIT",     kAnyType,            WindowKind::Edit,          false, edit_proc},
    {"STATIC",   kAnyType,            WindowKind::Static,        false, static_proc},
    {"BorShade", kAnyType,            WindowKind::Shade,         false, static_proc}, // BSS_GROUP
};

} // namespace

std::vector<HWND> group_of(const Window *w)
{
    Window *parent = find(w->parent);
    if (!parent)
        return {};
    const std::vector<HWND> &sib = parent->children;
    auto self = std::find(sib.begin(), sib.end(), handle_of(w));
    if (self == sib.end())
        return {};
    auto first = self;
    while (first != sib.begin() && !(find(*first)->style & WS_GROUP))
        --first;
    auto end = self + 1;
    while (end != sib.end() && !(find(*end)->style & WS_GROUP))
        ++end;
    return std::vector<HWND>(first, end);
}

const ControlKind *control_kind(const char *className, DWORD style)
{
    DWORD type = style & BS_TYPEMASK;
    for (const ControlKind &k : kControlKinds)
        if (className && std::strcmp(k.className, className) == 0 &&
            (k.type == kAnyType || k.type == type))
            return &k;
    return nullptr;
}

void register_builtin_classes()
{
    for (const ControlKind &k : kControlKinds)
        register_class(k.className, k.proc);
    register_class("Dialog", dialog_window_proc);
}

void notify_parent(Window *w, UINT code)
{
    if (!w->parent)
        return;
    LPARAM lp = MAKELONG(static_cast<WORD>(w->number), code);
    SendMessage(w->parent, WM_COMMAND, static_cast<WPARAM>(w->id), lp);
}

bool button_click(Window *w)
{
    if (is_automatic(w) && w->kind == WindowKind::CheckBox) {
        set_check(w, w->check ? 0 : 1);
    } else if (is_automatic(w) && w->kind == WindowKind::RadioButton) {
        set_check(w, 1);
        clear_group(w);
    }
    if (find(handle_of(w)))
        notify_parent(w, BN_CLICKED);
    return true;
}

std::size_t edit_capacity(const Window *w)
{
    if (w->style & ES_AUTOHSCROLL)
        return kEditLimit;
    int cx, cy;
    base_units(&cx, &cy);
    int border, caption;
    frame_metrics(w->style, &border, &caption);
    int inner = (w->rect.right - w->rect.left) - 2 * border - 2 * kEditMargin;
    return inner > 0 ? static_cast<std::size_t>(inner / cx) : 0;
}

std::string edit_fit(const Window *w, const std::string &text)
{
    std::size_t keep = (w->style & ES_AUTOHSCROLL) ? utf8_cut(text, kEditLimit)
                                                   : utf8_cut_chars(text, edit_capacity(w));
    return text.substr(0, keep);
}

void edit_set_text(Window *w, const char *text, bool typed)
{
    HWND h = handle_of(w);
    std::string t(text);
    w->text = typed ? edit_fit(w, t) : t.substr(0, utf8_cut(t, kEditLimit));
    notify(h, WindowChange::Text);
    // The field notifies every change, whether the program set the text or a person typed it.
    notify_parent(w, EN_CHANGE);
}

bool is_button(const Window *w)
{
    return w->kind == WindowKind::PushButton || w->kind == WindowKind::DefPushButton ||
           w->kind == WindowKind::CheckBox || w->kind == WindowKind::RadioButton;
}

std::size_t utf8_cut(const std::string &s, std::size_t maxBytes)
{
    return ::utf8_cut(s.data(), s.size(), maxBytes);
}

std::size_t utf8_cut_chars(const std::string &s, std::size_t maxChars)
{
    return ::utf8_cut_chars(s.data(), s.size(), maxChars);
}

std::string ascii_lower(const char *s)
{
    std::string out = s ? s : "";
    for (char &c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

int copy_out(const std::string &s, char *buffer, int maxCount)
{
    if (!buffer || maxCount <= 0)
        return 0;
    std::size_t n = utf8_cut(s, static_cast<std::size_t>(maxCount - 1));
    std::memcpy(buffer, s.data(), n);
    buffer[n] = '\0';
    return static_cast<int>(n);
}

} // namespace ws
