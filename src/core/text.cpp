#include "core/text.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

// True for the continuation bytes 10xxxxxx of a UTF-8 sequence.
static int is_continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The length of s[0..len) without a UTF-8 character that the end of that range leaves incomplete.
static std::size_t complete_length(const char *s, std::size_t len)
{
    std::size_t lead = len;
    while (lead > 0 && len - lead < 4 && is_continuation(static_cast<unsigned char>(s[lead - 1])))
        lead--;
    if (lead == 0)
        return len;
    unsigned char c = static_cast<unsigned char>(s[lead - 1]);
    std::size_t need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    return len - (lead - 1) < need ? lead - 1 : len;
}

std::size_t text_cut_length(const char *s, std::size_t max)
{
    // A text that ends before max needs no cut, and s[max] may lie past its end.
    std::size_t n = strnlen(s, max);
    if (n < max)
        return n;
    // s[max] is the first byte that is dropped; if it continues a character, that character
    // started before max and must go as a whole.
    while (n > 0 && is_continuation(static_cast<unsigned char>(s[n])))
        n--;
    return n;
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
    dst[complete_length(dst, std::strlen(dst))] = '\0';
    return 0;
}
