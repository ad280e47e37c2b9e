// The child controls of kavsh's own windows (the status line, the runs and queue windows): made
// visible, with the dialog's font, as the template's controls have it.
#pragma once

#include "platform/win.h"

namespace win32 {

// The font of the dialog dlg (the one its template names).
HFONT dialog_font_of(HWND dlg);
// A visible child control of parent: window class cls, style and id, in dlg's font.
HWND make_control(HWND parent, HWND dlg, const wchar_t *cls, DWORD style, int id);

} // namespace win32
