// The benchmark's yardstick on Windows: a minimal Win32 dialog program, one static text in a
// dialog of kavsh's size (320 dialog units wide, 220 tall and the status line's strip below,
// 8 point "MS Sans Serif"), built as statically as kavsh.exe and with its manifest. It shows the
// dialog and runs its message loop until closed.
#include <windows.h>

#include "platform/win32/status_strip.h"

#include <cstdint>

namespace {

// An in-memory DLGTEMPLATE with one STATIC item; WORD-aligned as the dialog manager reads it.
struct alignas(4) Template {
    WORD words[128];
};

int put(WORD *w, const wchar_t *s)
{
    int n = 0;
    do
        w[n] = static_cast<WORD>(s[n]);
    while (s[n++]);
    return n;
}

INT_PTR CALLBACK proc(HWND hwnd, UINT msg, WPARAM, LPARAM)
{
    if (msg == WM_CLOSE) {
        DestroyWindow(hwnd);
        PostQuitMessage(0);
        return TRUE;
    }
    return msg == WM_INITDIALOG;
}

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    static Template t{};
    WORD *w = t.words;
    const DWORD style = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | DS_SETFONT;
    *w++ = LOWORD(style), *w++ = HIWORD(style), *w++ = 0, *w++ = 0; // style, no extended style
    *w++ = 1;                                                       // one item
    *w++ = 7, *w++ = 17, *w++ = 320, *w++ = 220 + win32::STATUS_LINE_DLU;
    *w++ = 0, *w++ = 0;                                             // no menu, the dialog class
    w += put(w, L"KAV-Shell");
    *w++ = 8;
    w += put(w, L"MS Sans Serif");
    if (reinterpret_cast<std::uintptr_t>(w) & 2)
        ++w;                                                        // items are DWORD-aligned
    const DWORD item = WS_CHILD | WS_VISIBLE | SS_LEFT;
    *w++ = LOWORD(item), *w++ = HIWORD(item), *w++ = 0, *w++ = 0;
    *w++ = 8, *w++ = 8, *w++ = 300, *w++ = 10, *w++ = 100;          // x, y, cx, cy, id
    *w++ = 0xFFFF, *w++ = 0x0082;                                   // STATIC
    w += put(w, L"KAV source file:");
    *w++ = 0;                                                       // no creation data
    if (!CreateDialogIndirectParamW(instance, reinterpret_cast<DLGTEMPLATE *>(t.words), nullptr,
                                    proc, 0))
        return 1;
    MSG m;
    while (GetMessageW(&m, nullptr, 0, 0) > 0) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
    return 0;
}
