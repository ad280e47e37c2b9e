// File identity: whether two names reach the same file.
#pragma once

// 1 when a and b both name existing files and they are one and the same file (the same device
// and inode, whatever path leads there, links included); 0 otherwise.
int same_file(const char *a, const char *b);
