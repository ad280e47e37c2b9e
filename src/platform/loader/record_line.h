// A line of the run record (runs.jsonl) read back: its values by key, as the record's writers on
// every system put them (json_string's escapes: \" \\ \u00XX and \udcXX for a byte that is no
// UTF-8). No system call here: the record's readers on POSIX and on Windows both use it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace record_line {

// Where the value of key begins in the line, or npos.
std::size_t value_at(const std::string &line, const char *key);
// The JSON string at line[at] (its opening quote), back as the bytes it was made of; at then
// follows its closing quote. false for anything the record's writers do not write.
bool string_back(const std::string &line, std::size_t &at, std::string &out);
// A string value of the line (null: ""); false when it is neither.
bool string_of(const std::string &line, const char *key, std::string &out);
// An array of strings, each back as its bytes; false when the value is no such array.
bool strings_of(const std::string &line, const char *key, std::vector<std::string> &out);

} // namespace record_line
