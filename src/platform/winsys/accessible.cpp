// Roles and names for assistive technology; see accessible.h.
#include "platform/winsys/accessible.h"

#include "platform/winsys/resources.h"
#include "platform/winsys/window_system.h"
#include "resource.h"

using namespace ws;

namespace {

// A shade without text has no name to announce, so it serves neither as a group nor as a frame for
// fields.
bool is_group(const Window *w) { return w->kind == WindowKind::Shade && !w->text.empty(); }

// Touching edges count as inside, so a rectangle contains itself.
bool contains(const RECT &outer, const RECT &inner)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

long area(const RECT &r) { return long(r.right - r.left) * long(r.bottom - r.top); }

const ControlPurpose *purpose_of(const Window *w)
{
    for (std::size_t i = 0; i < kControlPurposeCount; ++i)
        if (kControlPurposes[i].id == w->id)
            return &kControlPurposes[i];
    return nullptr;
}

// A button that chooses is named by its purpose even when it has text. Others go by their text,
// and only a textless one with a known purpose gets that purpose's name plus the first-use
// wording.
std::string button_name(const Window *w)
{
    const ControlPurpose *p = purpose_of(w);
    if (p && p->kind == ControlPurpose::Chooses)
        return ws_text(p->name);
    if (!w->text.empty() || !p)
        return w->text;
    return std::string(ws_text(p->name)) + ws_text(IDS_PURPOSE_FIRST_USE);
}

// The sibling right before or after w in creation order, or null.
Window *sibling(const Window *w, int step)
{
    Window *parent = find(w->parent);
    if (!parent)
        return nullptr;
    const std::vector<HWND> &sib = parent->children;
    for (std::size_t i = 0; i < sib.size(); ++i)
        if (sib[i] == handle_of(w)) {
            // A step of -1 wraps as unsigned: from i = 3 it gives 2, and from i = 0 the largest
            // value, which the bounds test below turns into null.
            std::size_t j = i + static_cast<std::size_t>(step);
            return j < sib.size() ? find(sib[j]) : nullptr;
        }
    return nullptr;
}

// Inside a frame the name is the frame's text, with a number when several fields share it, so that
// they can be told apart. The second field of a frame "Input", right after a check box "Use",
// becomes "Input Use 2".
std::string field_name(const Window *w)
{
    Window *frame = find(ws_frame_of(handle_of(w)));
    if (!frame) {
        // The nearest static text before it labels it.
        for (Window *s = sibling(w, -1); s; s = sibling(s, -1))
            if (s->kind == WindowKind::Static)
                return s->text;
        return std::string();
    }
    int number = 0, count = 0;
    // The parent needs no null test here, as ws_frame_of finds a frame only through it. A field in
    // a smaller frame nested in this one has that as its frame and is not counted.
    for (HWND h : find(w->parent)->children) {
        Window *o = find(h);
        if (o && o->kind == WindowKind::Edit && ws_frame_of(h) == handle_of(frame)) {
            ++count;
            if (o == w)
                number = count;
        }
    }
    if (count < 2)
        return frame->text;
    std::string name = frame->text + " ";
    // Only the sibling directly before the field counts; a check box further back adds nothing.
    Window *before = sibling(w, -1);
    if (before && before->kind == WindowKind::CheckBox && !before->text.empty())
        name += before->text + " ";
    return name + std::to_string(number);
}

} // namespace

// Gives text only for a push button without its own, whose purpose is to start something and has a
// shown wording; anything else, an unknown handle included, gives an empty string.
std::string ws_placeholder(HWND control)
{
    Window *w = find(control);
    if (!w || !w->text.empty() ||
        (w->kind != WindowKind::PushButton && w->kind != WindowKind::DefPushButton))
        return std::string();
    const ControlPurpose *p = purpose_of(w);
    if (!p || p->kind != ControlPurpose::Starts || !p->shown)
        return std::string();
    return ws_text(p->shown);
}

AccessibleRole ws_accessible_role(HWND hwnd)
{
    Window *w = find(hwnd);
    if (!w)
        return AccessibleRole::None;
    switch (w->kind) {
    case WindowKind::Dialog: return AccessibleRole::Dialog;
    case WindowKind::Shade: return is_group(w) ? AccessibleRole::Group : AccessibleRole::None;
    case WindowKind::Static: return AccessibleRole::Label;
    case WindowKind::Edit: return AccessibleRole::Field;
    case WindowKind::PushButton:
    case WindowKind::DefPushButton: return AccessibleRole::PushButton;
    case WindowKind::CheckBox: return AccessibleRole::CheckBox;
    case WindowKind::RadioButton: return AccessibleRole::RadioButton;
    // A plain window leaves the switch and gets no role, like an unknown handle.
    case WindowKind::Window: break;
    }
    return AccessibleRole::None;
}

// The role decides where the name comes from, so a change to ws_accessible_role can change names
// too. A check box without text borrows that of the next sibling, whatever its kind, and has an
// empty name if there is none.
std::string ws_accessible_name(HWND hwnd)
{
    Window *w = find(hwnd);
    if (!w)
        return std::string();
    switch (ws_accessible_role(hwnd)) {
    case AccessibleRole::Field:
        return field_name(w);
    case AccessibleRole::PushButton:
        return button_name(w);
    case AccessibleRole::CheckBox:
        if (w->text.empty())
            if (Window *beside = sibling(w, 1))
                return beside->text;
        return w->text;
    default:
        return w->text;
    }
}

// Picks the smallest titled shade among the siblings that encloses the control, so the innermost
// of nested frames wins: 100 by 50 (5000) beats 300 by 200 (60000). Of equal areas the one created
// first stays.
HWND ws_frame_of(HWND control)
{
    Window *w = find(control);
    Window *parent = w ? find(w->parent) : nullptr;
    if (!parent)
        return nullptr;
    HWND best = nullptr;
    long bestArea = 0;
    for (HWND h : parent->children) {
        Window *f = find(h);
        // A shade encloses its own rectangle, so without f == w it could become its own frame.
        if (!f || f == w || !is_group(f) || !contains(f->rect, w->rect))
            continue;
        if (!best || area(f->rect) < bestArea) {
            best = h;
            bestArea = area(f->rect);
        }
    }
    return best;
}
