#include "platform/win32/shown.h"

#include "platform/win32/dialog.h"
#include "resource.h"

#include <string>

namespace {

LANGID ui_language = LANGID_GERMAN;

// The button's own window procedure, kept in its user data while kavsh paints over it.
WNDPROC original(HWND hwnd) { return reinterpret_cast<WNDPROC>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)); }

void paint_placeholder(HWND hwnd)
{
    // Nothing to draw on a hidden button (the dialog while it is being set up): its first
    // WM_PAINT draws the text.
    if (!IsWindowVisible(hwnd) || GetWindowTextLengthW(hwnd) > 0)
        return;
    const std::wstring text = win32::placeholder_text(
        reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(hwnd, GWLP_HINSTANCE)), GetDlgCtrlID(hwnd));
    if (text.empty())
        return;
    HDC dc = GetDC(hwnd);
    RECT r;
    GetClientRect(hwnd, &r);
    InflateRect(&r, -3, -3);
    if (SendMessageW(hwnd, BM_GETSTATE, 0, 0) & BST_PUSHED)
        OffsetRect(&r, 1, 1);
    HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageW(hwnd, WM_GETFONT, 0, 0));
    HGDIOBJ old = SelectObject(dc, font ? font : GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
}

// The system draws a button on these messages, outside WM_PAINT too: the shown text follows.
LRESULT CALLBACK placeholder_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    const WNDPROC own = original(hwnd);
    const LRESULT result = CallWindowProcW(own, hwnd, msg, wParam, lParam);
    switch (msg) {
    case WM_PAINT: case WM_SETTEXT: case WM_ENABLE: case WM_SETFOCUS: case WM_KILLFOCUS:
    case BM_SETSTATE: case WM_LBUTTONDOWN: case WM_LBUTTONUP: case WM_CAPTURECHANGED:
        paint_placeholder(hwnd);
        break;
    case WM_NCDESTROY:
        SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(own));
        break;
    }
    return result;
}

// The SHOWN resource: pairs of a button's id and its text's string id, ended by a 0 (null when
// there is none).
const WORD *shown_pairs(HINSTANCE instance)
{
    HRSRC found = FindResourceW(instance, L"SHOWN", MAKEINTRESOURCEW(10)); // RT_RCDATA
    HGLOBAL data = found ? LoadResource(instance, found) : nullptr;
    return data ? static_cast<const WORD *>(LockResource(data)) : nullptr;
}

} // namespace

namespace win32 {

bool ui_german() { return ui_language == LANGID_GERMAN; }

std::wstring placeholder_text(HINSTANCE instance, int id)
{
    for (const WORD *pairs = shown_pairs(instance); pairs && pairs[0]; pairs += 2)
        if (pairs[0] == id) {
            const UINT text = ui_language == LANGID_GERMAN ? pairs[1] : pairs[1] + IDS_ENGLISH;
            const wchar_t *s = nullptr;
            const int n = LoadStringW(instance, text, reinterpret_cast<wchar_t *>(&s), 0);
            return n > 0 ? std::wstring(s, static_cast<std::size_t>(n)) : std::wstring();
        }
    return std::wstring();
}

void show_placeholders(HWND dlg)
{
    const HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(dlg, GWLP_HINSTANCE));
    // The buttons the resource names, each found by its id: a look-up each, where walking the
    // dialog's children would cost one per child.
    for (const WORD *pairs = shown_pairs(instance); pairs && pairs[0]; pairs += 2)
        if (HWND c = GetDlgItem(dlg, pairs[0]);
            c && !placeholder_text(instance, pairs[0]).empty() && !original(c)) {
            SetWindowLongPtrW(c, GWLP_USERDATA, GetWindowLongPtrW(c, GWLP_WNDPROC));
            SetWindowLongPtrW(c, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(placeholder_proc));
        }
}

} // namespace win32

LANGID SetThreadUILanguage(LANGID lang)
{
    ui_language = lang;
    // The system's own dialogs speak it too, where the system offers the call.
    using SystemCall = LANGID(WINAPI *)(LANGID);
    if (HMODULE kernel = GetModuleHandleW(L"kernel32.dll"))
        if (auto call = reinterpret_cast<SystemCall>(
                reinterpret_cast<void (*)(void)>(GetProcAddress(kernel, "SetThreadUILanguage"))))
            call(lang);
    if (HWND dlg = win32::program_dialog())
        RedrawWindow(dlg, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    return lang;
}
