/*
 * Creates a path level by level, parents first, then checks the result.
 */
#include "platform/os/folders.h"

#include <cerrno>
#include <sys/stat.h>

bool make_folders(const std::string &dir)
{
    struct stat st;
    // Starting at 1 skips a leading '/': "/a/b" gives "/a", then "/a/b".
    for (std::size_t at = 1; at <= dir.size(); ++at) {
        if (at != dir.size() && dir[at] != '/')
            continue;
        const std::string part = dir.substr(0, at);
        // EEXIST passes because another process may create the folder between the two calls.
        if (stat(part.c_str(), &st) != 0 && mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return !dir.empty() && stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
