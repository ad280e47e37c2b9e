#include "core/text.h"

#include "platform/utf8.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

std::size_t text_cut_length(const char *s, std::size_t max)
{
    // A text that ends before max needs no cut, and s[max] may lie past its end; else s[max]
    // is the first byte dropped.
    std::size_t n = strnlen(s, max);
    return n < max ? n : utf8_cut(s, max + 1, max);
}

// Puts the first len bytes of src at dst + at, cut to what cap leaves; answers 1 when whole.
static int put(char *dst, std::size_t cap, std::size_t at, const char *src, std::size_t len)
{
    if (cap == 0)
        return len == 0;
    std::size_t room = cap - 1 - at;
    int whole = len <= room;
    std::size_t n = whole ? len : text_cut_length(src, room);
    std::memmove(dst + at, src, n);
    dst[at + n] = '\0';
    return whole;
}

int text_copy(char *dst, std::size_t cap, const char *src)
{
    return put(dst, cap, 0, src, std::strlen(src));
}

int text_append(char *dst, std::size_t cap, const char *src)
{
    if (cap == 0)
        return *src == '\0';
    std::size_t at = strnlen(dst, cap - 1);
    return put(dst, cap, at, src, std::strlen(src));
}

int text_format(char *dst, std::size_t cap, const char *fmt, ...)
{
    char small[2048];
    va_list ap;
    va_start(ap, fmt);
    int len = std::vsnprintf(small, sizeof small, fmt, ap);
    va_end(ap);
    if (len < 0) {
        if (cap > 0)
            dst[0] = '\0';
        return 0;
    }
    if (static_cast<std::size_t>(len) < sizeof small)
        return put(dst, cap, 0, small, static_cast<std::size_t>(len));

    // Longer than the scratch buffer: format straight into dst; when that cut it, drop a
    // character left incomplete at the end.
    if (cap == 0)
        return 0;
    va_start(ap, fmt);
    std::vsnprintf(dst, cap, fmt, ap);
    va_end(ap);
    if (static_cast<std::size_t>(len) < cap)
        return 1;
    dst[utf8_complete(dst, std::strlen(dst))] = '\0';
    return 0;
}
