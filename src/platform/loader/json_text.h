// JSON strings as the run record and the queue file write them.
#pragma once

#include <string>

// Appends s to out as a JSON string; a byte that is no part of UTF-8 becomes the escape of a lone
// low surrogate \udcXX holding the byte (read back as that byte).
void json_string(std::string &out, const std::string &s);
