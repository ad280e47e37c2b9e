// Fixed-capacity texts.
//
// Every text field of kavsh is a zero-terminated char array of a fixed capacity (the array's
// size, terminator included). These helpers are the only way the program fills one:
//
//   - they never write past the capacity and always leave the text terminated;
//   - when the text does not fit they cut it at a UTF-8 character boundary (never inside a
//     multi-byte character) and answer 0; when it fits whole they answer 1.
//
// A caller that must not work with a cut text (a name that will be opened, created or run)
// checks the answer and refuses; a caller that reads a field or a profile value just keeps the
// cut text, which is that value's defined behaviour.
#pragma once

#include <cstddef>

// Copies src into dst. Answers 1 when it fit whole, 0 when it was cut.
int text_copy(char *dst, std::size_t cap, const char *src);

// Appends src to the text already in dst. Answers 1 when it fit whole, 0 when it was cut.
int text_append(char *dst, std::size_t cap, const char *src);

// printf-style formatting into dst. Answers 1 when it fit whole, 0 when it was cut.
int text_format(char *dst, std::size_t cap, const char *fmt, ...)
    __attribute__((format(printf, 3, 4)));

// The length that a cut to at most max bytes keeps of s: max, moved back to the start of the
// UTF-8 character that max would split.
std::size_t text_cut_length(const char *s, std::size_t max);

// Array forms: the capacity is the array's size.
template <std::size_t N> int text_copy(char (&dst)[N], const char *src) { return text_copy(dst, N, src); }
template <std::size_t N> int text_append(char (&dst)[N], const char *src) { return text_append(dst, N, src); }
