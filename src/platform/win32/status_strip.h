// The height of the status line below the dialog's template area, in dialog units: the resource
// script's dialog is taller by this much on Windows, and the status line fills that strip.
// Included by the resource generator too, so it holds nothing but the number.
#pragma once

namespace win32 {

constexpr int STATUS_LINE_DLU = 13;

} // namespace win32
