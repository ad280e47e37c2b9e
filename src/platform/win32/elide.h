// A line shortened in the middle to fit a width, its end kept whole where there is room.
//
// The status line's text is a head (what ran and how it ended) and a tail (the hint after a
// failed start): what does not fit is cut from the middle of the head, with "…" in its place,
// so the hint is never the part cut; only when not even six "…" of the head fit beside the tail
// is the whole line shortened in its middle. No pair of UTF-16 units is split. The widths come
// from the caller (the dialog's font on a device context, or a count in a test).
#pragma once

#include <string>

namespace win32 {

// The width of the first length units of text.
using TextWidth = int (*)(const wchar_t *text, int length, void *context);

// text shortened in its middle to fit room ("…" alone when nothing more fits).
std::wstring elide_middle(const std::wstring &text, int room, TextWidth width, void *context);
// head + tail, shortened as said at the top to fit room.
std::wstring elide_line(const std::wstring &head, const std::wstring &tail, int room,
                        TextWidth width, void *context);

} // namespace win32
