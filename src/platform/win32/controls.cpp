#include "platform/win32/controls.h"

namespace win32 {

HFONT dialog_font_of(HWND dlg) { return reinterpret_cast<HFONT>(SendMessageW(dlg, WM_GETFONT, 0, 0)); }

HWND make_control(HWND parent, HWND dlg, const wchar_t *cls, DWORD style, int id)
{
    const HINSTANCE instance =
        reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(parent, GWLP_HINSTANCE));
    HWND c = CreateWindowExW(0, cls, L"", WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, parent,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
    SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(dialog_font_of(dlg)), FALSE);
    return c;
}

} // namespace win32
