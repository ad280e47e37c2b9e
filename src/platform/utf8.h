// UTF-8 for names and texts kept as bytes: where a cut may fall, and what is a whole character.
//
// Header only, no heap and no system call, so the program and every front end use the same
// rules: a cut never splits a character, and a byte that starts no valid sequence is one
// character of its own.
#pragma once

#include <cstddef>

// True for the continuation bytes 10xxxxxx of a UTF-8 sequence.
inline bool utf8_continues(unsigned char c) { return (c & 0xC0) == 0x80; }

// The bytes a cut of s[0..len) to at most max bytes keeps: len when it fits, else max moved
// back to the start of the character that s[max] continues.
inline std::size_t utf8_cut(const char *s, std::size_t len, std::size_t max)
{
    if (len <= max)
        return len;
    std::size_t n = max;
    while (n > 0 && utf8_continues(static_cast<unsigned char>(s[n])))
        --n;
    return n;
}

// The bytes of s[0..len) that hold at most max characters (a character: any byte that does not
// continue a sequence, with the bytes that continue it).
inline std::size_t utf8_cut_chars(const char *s, std::size_t len, std::size_t max)
{
    std::size_t chars = 0;
    for (std::size_t i = 0; i < len; ++i)
        if (!utf8_continues(static_cast<unsigned char>(s[i]))) {
            if (chars == max)
                return i;
            ++chars;
        }
    return len;
}

// The length of s[0..len) without a character that its end leaves incomplete.
inline std::size_t utf8_complete(const char *s, std::size_t len)
{
    std::size_t lead = len;
    while (lead > 0 && len - lead < 4 && utf8_continues(static_cast<unsigned char>(s[lead - 1])))
        lead--;
    if (lead == 0)
        return len;
    unsigned char c = static_cast<unsigned char>(s[lead - 1]);
    std::size_t need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    return len - (lead - 1) < need ? lead - 1 : len;
}

// The length of the valid UTF-8 sequence at s[i] of s[0..len) (shortest form, no surrogates,
// nothing above U+10FFFF), or 0 when the byte there starts none.
inline std::size_t utf8_sequence(const char *s, std::size_t len, std::size_t i)
{
    const auto at = [&](std::size_t k) {
        return k < len ? static_cast<unsigned char>(s[k]) : 0u;
    };
    const auto cont = [&](std::size_t k) { return utf8_continues(static_cast<unsigned char>(at(k))); };
    const unsigned b0 = at(i), b1 = at(i + 1);
    if (b0 < 0x80)
        return 1;
    if (b0 >= 0xC2 && b0 <= 0xDF)
        return cont(i + 1) ? 2 : 0;
    if (b0 >= 0xE0 && b0 <= 0xEF) {
        if ((b0 == 0xE0 && b1 < 0xA0) || (b0 == 0xED && b1 >= 0xA0))
            return 0;
        return cont(i + 1) && cont(i + 2) ? 3 : 0;
    }
    if (b0 >= 0xF0 && b0 <= 0xF4) {
        if ((b0 == 0xF0 && b1 < 0x90) || (b0 == 0xF4 && b1 >= 0x90))
            return 0;
        return cont(i + 1) && cont(i + 2) && cont(i + 3) ? 4 : 0;
    }
    return 0;
}
