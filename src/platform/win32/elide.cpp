#include "platform/win32/elide.h"

namespace {

const wchar_t ELLIPSIS[] = L"\u2026";

bool high_surrogate(wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool low_surrogate(wchar_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

int width_of(const std::wstring &s, win32::TextWidth width, void *context)
{
    return width(s.c_str(), static_cast<int>(s.size()), context);
}

// The first half of kept units of text, "…", the second half; a pair of units stays whole or
// goes whole.
std::wstring cut(const std::wstring &text, std::size_t kept)
{
    std::size_t front = (kept + 1) / 2, back = kept - front;
    if (front > 0 && high_surrogate(text[front - 1]))
        --front;
    if (back > 0 && low_surrogate(text[text.size() - back]))
        --back;
    return text.substr(0, front) + ELLIPSIS + text.substr(text.size() - back);
}

} // namespace

namespace win32 {

std::wstring elide_middle(const std::wstring &text, int room, TextWidth width, void *context)
{
    if (width_of(text, width, context) <= room)
        return text;
    // The most units kept that still fit, found by halving: fewer kept is never wider.
    std::size_t fits = 0, wider = text.size();
    while (wider - fits > 1) {
        const std::size_t kept = fits + (wider - fits) / 2;
        if (width_of(cut(text, kept), width, context) <= room)
            fits = kept;
        else
            wider = kept;
    }
    return cut(text, fits);
}

std::wstring elide_line(const std::wstring &head, const std::wstring &tail, int room,
                        TextWidth width, void *context)
{
    const std::wstring whole = head + tail;
    if (width_of(whole, width, context) <= room)
        return whole;
    const int left = room - width_of(tail, width, context);
    if (!tail.empty() && left >= 6 * width_of(ELLIPSIS, width, context))
        return elide_middle(head, left, width, context) + tail;
    return elide_middle(whole, room, width, context);
}

} // namespace win32
