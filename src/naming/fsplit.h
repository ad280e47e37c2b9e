// Taking a file name apart into drive, directory, name and extension.
//
// Works on the characters alone, never on the file system. '\' and '/' both separate
// directories; ':' marks a drive only as the second character. Put back together in the order
// drive, path, filename, suffix, the parts give the input exactly.
#pragma once

enum {
    SPLIT_INPUT_MAX = 8191, // longer input is split as its first 8,191 bytes
    SPLIT_SIZE = 8192,      // each of path, filename and suffix may be as long as the input
    SPLIT_DRIVE_SIZE = 3,  // "X:" and the terminator
};

// Splits s into drive (SPLIT_DRIVE_SIZE), path, filename and suffix (SPLIT_SIZE each):
//   drive     "" or the first character and ':'
//   path      up to and including the last separator, after the drive
//   filename  after the last separator, up to its first '.'
//   suffix    from that '.' to the end, the '.' included
// s is only read, before any output is written, so it may also be one of the outputs.
void fsplit(const char *s, char *drive, char *path, char *filename, char *suffix);

// Reverses s in place and answers s.
char *strmir(char *s);
