#include "platform/win32/dialog.h"

#include "platform/win32/dialog_template.h"
#include "platform/win32/drop.h"
#include "platform/win32/queue_window.h"
#include "platform/win32/runs_window.h"
#include "platform/win32/settings_flush.h"
#include "platform/win32/shown.h"
#include "platform/win32/status.h"

#include <string>
#include <vector>

namespace {

HWND the_dialog;
bool made_arranged; // the dialog being made comes from arranged_template

bool is_class(HWND hwnd, const char *name)
{
    char cls[32];
    return GetClassNameA(hwnd, cls, sizeof cls) && lstrcmpiA(cls, name) == 0;
}

// The shaded boxes lie under the controls they frame (the first child is the topmost on
// Windows, so the template's background box would cover everything), and every control a person
// can act on is a tab stop, in the template's order; the radio buttons of a group are one stop
// (the dialog manager's arrows move inside it).
void arrange_children(HWND dlg)
{
    HWND shades[64];
    int shadeCount = 0;
    bool in_radio_group = false;
    for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        LONG_PTR style = GetWindowLongPtrA(c, GWL_STYLE) | WS_CLIPSIBLINGS;
        const bool radio = is_class(c, "BorRadio");
        bool stop = !is_class(c, "STATIC");
        if (is_class(c, "BorShade")) {
            stop = false;
            if (shadeCount < 64)
                shades[shadeCount++] = c;
        } else if (radio) {
            stop = !in_radio_group || (style & WS_GROUP);
            in_radio_group = true;
        } else {
            in_radio_group = false;
        }
        SetWindowLongPtrA(c, GWL_STYLE, stop ? style | WS_TABSTOP : style);
    }
    for (int i = shadeCount - 1; i >= 0; --i)
        SetWindowPos(shades[i], HWND_BOTTOM, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// The first visible and enabled edit field, in creation order (0: none).
HWND first_field(HWND dlg)
{
    for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (is_class(c, "EDIT") && (GetWindowLongPtrA(c, GWL_STYLE) & WS_VISIBLE) && IsWindowEnabled(c))
            return c;
    return 0;
}

// The real dialog procedure in front of the program's: the program's procedure rides in
// DWLP_USER from WM_INITDIALOG on, and its BOOL answer becomes the dialog manager's.
INT_PTR CALLBACK front(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_INITDIALOG) {
        SetWindowLongPtrA(hwnd, DWLP_USER, lParam);
        the_dialog = hwnd;
        if (!made_arranged)
            arrange_children(hwnd);
        win32::show_placeholders(hwnd);
        win32::attach_status_line(hwnd);
        DragAcceptFiles(hwnd, TRUE);
        lParam = 0;
    }
    // Files dropped onto the dialog reach the program as a start's names do.
    if (msg == WM_DROPFILES) {
        const std::string text = win32::dropped_documents(reinterpret_cast<HDROP>(wParam));
        DragFinish(reinterpret_cast<HDROP>(wParam));
        if (!text.empty())
            SendMessageA(hwnd, WM_OPENDOCUMENT, 0, reinterpret_cast<LPARAM>(text.c_str()));
        return TRUE;
    }
    // The program reads WM_COMMAND as win.h gives it: the control's ID alone in wParam, the
    // notification code in HIWORD(lParam); Win32 puts the code in HIWORD(wParam).
    if (msg == WM_COMMAND) {
        lParam = MAKELPARAM(LOWORD(lParam), HIWORD(wParam));
        wParam = LOWORD(wParam);
    }
    auto proc = reinterpret_cast<KAVSH_DLGPROC>(GetWindowLongPtrA(hwnd, DWLP_USER));
    if (msg == WM_NCDESTROY && hwnd == the_dialog)
        the_dialog = 0;
    const BOOL answer = proc ? proc(hwnd, msg, wParam, lParam) : FALSE;
    // An answer of TRUE lets the focus start where a person types first, the first field.
    if (msg == WM_INITDIALOG && answer) {
        if (HWND field = first_field(hwnd)) {
            SetFocus(field);
            return FALSE;
        }
    }
    return answer;
}

// Keys the dialog manager would take from the program: Enter presses no button and Esc does
// not cancel, so both stay ordinary keys of the focused control. The chain's and watching's
// keys go to the dialog as the status line's actions, wherever the focus is.
bool dialog_key(MSG *msg)
{
    if (win32::runs_window_key(msg) || win32::queue_window_key(msg))
        return true;
    if (!the_dialog || !IsWindow(the_dialog))
        return false;
    // Ctrl+J opens the queue window, wherever the focus is in the dialog.
    if (msg->message == WM_KEYDOWN && msg->wParam == 'J' && GetKeyState(VK_CONTROL) < 0 &&
        (msg->hwnd == the_dialog || IsChild(the_dialog, msg->hwnd))) {
        win32::open_queue_window(the_dialog);
        return true;
    }
    // F5 runs the chain, Shift+F5 stops it; F6 switches watching, Shift+F6 what a save runs.
    if (msg->message == WM_KEYDOWN && (msg->wParam == VK_F5 || msg->wParam == VK_F6) &&
        (msg->hwnd == the_dialog || IsChild(the_dialog, msg->hwnd))) {
        const bool shift = GetKeyState(VK_SHIFT) < 0;
        const WPARAM action = msg->wParam == VK_F5 ? (shift ? STATUS_STOP : STATUS_CHAIN)
                                                   : (shift ? STATUS_WATCH_CHAIN : STATUS_WATCH);
        SendMessageA(the_dialog, WM_STATUSACTION, action, 0);
        return true;
    }
    if ((msg->message == WM_KEYDOWN || msg->message == WM_CHAR) &&
        (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE || msg->wParam == '\r' ||
         msg->wParam == 0x1b))
        return false;
    return IsDialogMessageA(the_dialog, msg);
}

} // namespace

namespace win32 {

HWND program_dialog() { return the_dialog && IsWindow(the_dialog) ? the_dialog : 0; }

void take_handover(const char *cmdLine)
{
    HWND dlg = program_dialog();
    if (!dlg)
        return;
    if (cmdLine && *cmdLine)
        SendMessageA(dlg, WM_OPENDOCUMENT, 0, reinterpret_cast<LPARAM>(cmdLine));
    if (IsIconic(dlg))
        ShowWindow(dlg, SW_RESTORE);
    SetForegroundWindow(dlg);
}

} // namespace win32

FARPROC MakeProcInstance(KAVSH_DLGPROC proc, HINSTANCE)
{
    return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)(void)>(proc));
}

void FreeProcInstance(FARPROC) {}

HWND CreateDialogIndirect(HINSTANCE instance, const DLGTEMPLATE *tmpl, HWND owner, FARPROC proc)
{
    // Its children made as arrange_children would leave them, so they need no look and no
    // change each when the dialog starts.
    const std::vector<WORD> arranged = win32::arranged_template(tmpl);
    made_arranged = !arranged.empty();
    const auto *made = made_arranged ? reinterpret_cast<const DLGTEMPLATE *>(arranged.data()) : tmpl;
    const HWND dlg = CreateDialogIndirectParamA(instance, made, owner, front,
                                                reinterpret_cast<LPARAM>(proc));
    made_arranged = false;
    return dlg;
}

BOOL GetMessage(MSG *msg, HWND hwnd, UINT first, UINT last)
{
    for (;;) {
        // The message before has been handled (returned to the program, or taken here): its
        // writes reach the disk now, or within typing's second.
        win32::settings_between_messages();
        const BOOL got = GetMessageA(msg, hwnd, first, last);
        if (got <= 0) {
            if (got < 0)
                msg->wParam = 1; // the loop cannot go on: the program ends with code 1
            return FALSE;
        }
        if (!win32::settings_message_taken(*msg) && !dialog_key(msg))
            return TRUE;
    }
}
