#include "naming/fsplit.h"

#include <cstring>

static int is_separator(char c) { return c == '\\' || c == '/'; }

char *strmir(char *s)
{
    std::size_t sl = std::strlen(s);
    for (std::size_t i = 0; i < sl / 2; i++) {
        char c = s[i];
        s[i] = s[sl - 1 - i];
        s[sl - 1 - i] = c;
    }
    return s;
}

// Works from the end by reversing the name, so that a forward scan finds the last separator.
void fsplit(const char *s, char *drive, char *path, char *filename, char *suffix)
{
    char wrk[SPLIT_SIZE];

    // Longer input is taken as its first SPLIT_INPUT_MAX bytes; strnlen never reads past them.
    // The copy comes first, so s may also be one of the outputs.
    std::size_t wl = strnlen(s, SPLIT_INPUT_MAX);
    std::memcpy(wrk, s, wl);
    wrk[wl] = '\0';

    drive[0] = path[0] = filename[0] = suffix[0] = '\0';
    if (wl == 0)
        return;
    strmir(wrk);

    // A ':' as the second character marks a drive; the first character is kept as it is.
    if (wl >= 2 && wrk[wl - 2] == ':') {
        drive[0] = wrk[wl - 1];
        drive[1] = ':';
        drive[2] = '\0';
        wl -= 2;
        wrk[wl] = '\0';
    }

    // Name part: everything before the first separator of the reversed text.
    std::size_t fl = 0;
    while (fl < wl && !is_separator(wrk[fl]))
        fl++;
    std::memcpy(filename, wrk, fl);
    filename[fl] = '\0';
    strmir(filename);

    // Directory: what is left before the name part, its trailing separator included.
    strmir(wrk);
    wrk[wl - fl] = '\0';

    // Extension: from the first '.' of the name part; dots of the directory never count.
    if (char *found = std::strchr(filename, '.')) {
        std::strcpy(suffix, found);
        *found = '\0';
    }

    std::strcpy(path, wrk);
}
