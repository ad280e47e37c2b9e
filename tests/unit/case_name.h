// Test names for table cases: a text with every character that GoogleTest takes in no name
// (anything but ASCII letters and digits) written as '_'.
#pragma once

#include <string>

inline std::string case_name(const char *text)
{
    std::string out;
    for (const char *p = text; *p; p++) {
        const char c = *p;
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        out += plain ? c : '_';
    }
    return out;
}
