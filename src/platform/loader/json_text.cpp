// JSON strings of the run record and the queue file.
#include "platform/loader/json_text.h"

#include "platform/utf8.h"

#include <cstdio>

void json_string(std::string &out, const std::string &s)
{
    out += '"';
    const unsigned char *begin = reinterpret_cast<const unsigned char *>(s.data());
    const unsigned char *p = begin, *end = begin + s.size();
    while (p < end) {
        unsigned char c = *p;
        // A run of plain printable ASCII goes in as one piece.
        const unsigned char *plain = p;
        while (plain < end && *plain >= 0x20 && *plain < 0x7f && *plain != '"' && *plain != '\\')
            ++plain;
        if (plain > p) {
            out.append(reinterpret_cast<const char *>(p), static_cast<std::size_t>(plain - p));
            p = plain;
            continue;
        }
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
            ++p;
        } else if (c < 0x20 || c == 0x7f) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
            ++p;
        } else if (std::size_t len = utf8_sequence(s.data(), s.size(), static_cast<std::size_t>(p - begin))) {
            out.append(reinterpret_cast<const char *>(p), len);
            p += len;
        } else {
            // Any other byte is one that no UTF-8 name holds: written as the lone surrogate
            // U+DC80 + (byte - 0x80), so a reader can have the name's bytes back.
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\udc%02x", c);
            out += buf;
            ++p;
        }
    }
    out += '"';
}
