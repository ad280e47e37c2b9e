/*
 * Compares two names through stat, so a failed lookup of either answers 0.
 */
#include "platform/files.h"

#include <sys/stat.h>

int same_file(const char *a, const char *b)
{
    struct stat sa, sb;
    if (::stat(a, &sa) != 0 || ::stat(b, &sb) != 0)
        return 0;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}
