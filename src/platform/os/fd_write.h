// Writing whole buffers to descriptors.
#pragma once

#include <cstddef>
#include <string>

// Writes all of bytes to fd, going on after interrupted and partial writes; false on any
// failure (errno tells).
bool write_all(int fd, const char *bytes, std::size_t n);
bool write_all(int fd, const std::string &bytes);
