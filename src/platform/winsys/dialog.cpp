// Modeless dialogs from a template in memory, dialog items, and the default dialog processing
// that runs when a dialog procedure answers 0.
#include "platform/winsys/window_system.h"

namespace ws {
namespace {

// A dialog unit rectangle in pixels: x*cx/4, y*cy/8, rounded, with the front end's base units.
RECT dialog_units_to_pixels(int x, int y, int cx, int cy)
{
    int bx, by;
    base_units(&bx, &by);
    int left = mul_div(x, bx, 4), top = mul_div(y, by, 8);
    return RECT{left, top, left + mul_div(cx, bx, 4), top + mul_div(cy, by, 8)};
}

HWND first_tab_stop(const Window *dlg)
{
    for (HWND c : dlg->children)
        if (Window *w = find(c); w && (w->style & WS_TABSTOP) && !(w->style & WS_DISABLED))
            return c;
    return nullptr;
}

// Where a dialog's focus starts: the first field a person types into (its first enabled edit
// field with the visible style, in creation order), else its first tab stop. The template marks
// only some fields as tab stops, while the keyboard handling visits every field from the first.
HWND initial_focus(const Window *dlg)
{
    for (HWND c : dlg->children)
        if (Window *w = find(c); w && w->kind == WindowKind::Edit && (w->style & WS_VISIBLE) &&
                                 !(w->style & WS_DISABLED))
            return c;
    return first_tab_stop(dlg);
}

} // namespace

LRESULT dialog_window_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    Window *w = find(hwnd);
    if (!w)
        return 0;
    if (w->dialogProc && msg != WM_CREATE) { // a dialog procedure starts with WM_INITDIALOG
        BOOL handled = w->dialogProc(hwnd, msg, wParam, lParam);
        if (handled)
            return handled;
        if (!find(hwnd))
            return 0;
    }
    switch (msg) {
    case WM_INITDIALOG:
        return 0;
    case WM_SETFOCUS: {
        // The focus goes back to the control that had it last, else to where it starts, else to
        // the first control.
        HWND target = find(w->lastFocus) ? w->lastFocus : initial_focus(w);
        if (!target && !w->children.empty())
            target = w->children.front();
        if (target)
            SetFocus(target);
        return 0;
    }
    default:
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

} // namespace ws

using namespace ws;

FARPROC MakeProcInstance(DLGPROC proc, HINSTANCE) { return proc; }

void FreeProcInstance(FARPROC) {}

namespace {
int templateCx = 0, templateCy = 0; // the size of the latest dialog template, dialog units
}

bool ws_dialog_template_size(int *cx, int *cy)
{
    *cx = templateCx;
    *cy = templateCy;
    return templateCx > 0 && templateCy > 0;
}

HWND CreateDialogIndirect(HINSTANCE, const DLGTEMPLATE *tmpl, HWND owner, DLGPROC proc)
{
    if (!tmpl || (tmpl->cdit > 0 && !tmpl->items) || (owner && !IsWindow(owner)))
        return nullptr;
    // Known before the first conversion asks the front end for its base units, so the front end
    // can pick a font at which the whole dialog fits the screen.
    templateCx = tmpl->cx;
    templateCy = tmpl->cy;

    // The dialog's client area has the template's size; a dialog is placed relative to its
    // owner's client area.
    RECT r = dialog_units_to_pixels(tmpl->x, tmpl->y, tmpl->cx, tmpl->cy);
    if (Window *o = find(owner)) {
        RECT oc = client_on_screen(o);
        r.left += oc.left;
        r.right += oc.left;
        r.top += oc.top;
        r.bottom += oc.top;
    }
    DWORD style = tmpl->style & ~static_cast<DWORD>(WS_VISIBLE | WS_CHILD);
    int border, caption;
    frame_metrics(style, &border, &caption);
    r.right += 2 * border;
    r.bottom += 2 * border + caption;

    const char *cls = tmpl->windowClass ? tmpl->windowClass : "Dialog";
    HWND dlg = create_window(cls, tmpl->caption, style, r, owner, 0, nullptr, proc);
    if (!dlg)
        return nullptr;
    Window *d = find(dlg);
    d->kind = WindowKind::Dialog;
    d->dialogProc = proc;
    d->proc = dialog_window_proc;

    for (WORD i = 0; i < tmpl->cdit; ++i) {
        const DLGITEMTEMPLATE &it = tmpl->items[i];
        RECT ir = dialog_units_to_pixels(it.x, it.y, it.cx, it.cy);
        if (!create_window(it.windowClass, it.title, it.style | WS_CHILD, ir, dlg, it.id, nullptr,
                           nullptr)) {
            DestroyWindow(dlg);
            return nullptr;
        }
    }

    // WM_INITDIALOG names the first tab stop; answering non-zero gives it the focus.
    HWND tab = first_tab_stop(d);
    LRESULT init = SendMessage(dlg, WM_INITDIALOG,
                               static_cast<WPARAM>(reinterpret_cast<std::uintptr_t>(tab)), 0);
    if (!IsWindow(dlg))
        return nullptr;
    // Answering non-zero puts the focus where it starts (after what the procedure chose).
    if (init && (tab = initial_focus(d)))
        SetFocus(tab);
    if ((tmpl->style & WS_VISIBLE) && IsWindow(dlg))
        ShowWindow(dlg, SW_SHOW);
    return IsWindow(dlg) ? dlg : nullptr;
}

HWND GetDlgItem(HWND dlg, int id)
{
    Window *d = find(dlg);
    if (!d)
        return nullptr;
    for (HWND c : d->children)
        if (Window *w = find(c); w && w->id == id)
            return c;
    return nullptr;
}

int GetDlgItemText(HWND dlg, int id, char *text, int maxCount)
{
    HWND item = GetDlgItem(dlg, id);
    if (!item) {
        if (text && maxCount > 0)
            text[0] = '\0';
        return 0;
    }
    return GetWindowText(item, text, maxCount);
}

void SetDlgItemText(HWND dlg, int id, const char *text)
{
    if (HWND item = GetDlgItem(dlg, id))
        SetWindowText(item, text);
}

LRESULT SendDlgItemMessage(HWND dlg, int id, UINT msg, WPARAM wParam, LPARAM lParam)
{
    HWND item = GetDlgItem(dlg, id);
    return item ? SendMessage(item, msg, wParam, lParam) : 0;
}

BOOL CheckDlgButton(HWND dlg, int id, UINT check)
{
    HWND item = GetDlgItem(dlg, id);
    if (!item)
        return FALSE;
    SendMessage(item, BM_SETCHECK, check, 0);
    return TRUE;
}

UINT IsDlgButtonChecked(HWND dlg, int id)
{
    return static_cast<UINT>(SendDlgItemMessage(dlg, id, BM_GETCHECK, 0, 0));
}
