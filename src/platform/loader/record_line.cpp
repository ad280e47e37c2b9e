/*
 * Reads single values out of one JSON line by searching its text, without parsing the whole
 * object. value_at finds where a key's value starts, string_back decodes a quoted string from
 * there, and string_of and strings_of combine the two for a string or an array. A position moves
 * forward through string_back, so an array is read word by word.
 */
#include "platform/loader/record_line.h"

#include <cstdio>

namespace record_line {

std::size_t value_at(const std::string &line, const char *key)
{
    // A quote inside a written string is preceded by a backslash, so text such as "pid": within a
    // value does not match the key.
    const std::string k = std::string("\"") + key + "\":";
    const std::size_t at = line.find(k);
    return at == std::string::npos ? at : at + k.size();
}

bool string_back(const std::string &line, std::size_t &at, std::string &out)
{
    out.clear();
    if (at >= line.size() || line[at] != '"')
        return false;
    for (++at; at < line.size(); ++at) {
        const char c = line[at];
        if (c == '"') {
            ++at;
            return true;
        }
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++at >= line.size())
            return false;
        if (line[at] == '"' || line[at] == '\\') {
            out += line[at];
            continue;
        }
        // \u00XX (a control character) or \udcXX (a byte that is no UTF-8): the byte XX.
        unsigned byte = 0;
        if (line[at] != 'u' || at + 4 >= line.size() ||
            (line.compare(at + 1, 2, "00") != 0 && line.compare(at + 1, 2, "dc") != 0) ||
            std::sscanf(line.c_str() + at + 3, "%2x", &byte) != 1)
            return false;
        out += static_cast<char>(byte);
        at += 4;
    }
    return false;
}

bool string_of(const std::string &line, const char *key, std::string &out)
{
    std::size_t at = value_at(line, key);
    out.clear();
    if (at != std::string::npos && line.compare(at, 4, "null") == 0)
        return true;
    return at != std::string::npos && string_back(line, at, out);
}

bool strings_of(const std::string &line, const char *key, std::vector<std::string> &out)
{
    out.clear();
    std::size_t at = value_at(line, key);
    if (at == std::string::npos || line[at] != '[')
        return false;
    for (++at; at < line.size() && line[at] != ']';) {
        std::string word;
        if (!string_back(line, at, word))
            return false;
        out.push_back(std::move(word));
        if (at < line.size() && line[at] == ',')
            ++at;
    }
    return at < line.size();
}

} // namespace record_line
