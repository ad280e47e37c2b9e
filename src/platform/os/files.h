// File identity and readability, on POSIX paths.
#pragma once

// 1 when a and b both name existing files and they are one and the same file (the same device
// and inode, whatever path leads there, links included); 0 otherwise.
int same_file(const char *a, const char *b);

// 1 when s names a regular file that can be opened for reading; 0 for anything else (missing,
// unreadable, a folder, a pipe or a device). Never blocks and reads nothing.
int readable_file(const char *s);
