// The profile calls of win.h and kavsh.h over the profile store (on every system).
#include "platform/profile/profile_files.h"
#include "platform/profile/profile_store.h"
#include "platform/kavsh.h"
#include "platform/win.h"

#include <cstring>

int GetPrivateProfileString(const char *section, const char *key, const char *defaultValue,
                            char *returned, int size, const char *fileName)
{
    if (!returned || size <= 0)
        return 0;
    if (section && key) {
        int n = profile::copy_value(fileName, section, key, returned,
                                    static_cast<std::size_t>(size));
        if (n >= 0)
            return n;
    }
    // Missing file, section or key: the default, without its trailing blanks, cut to the buffer.
    const char *def = defaultValue ? defaultValue : "";
    std::size_t len = 0;
    for (std::size_t i = 0; def[i]; i++)
        if (def[i] != ' ')
            len = i + 1;
    const std::size_t room = static_cast<std::size_t>(size) - 1;
    const std::size_t n = len < room ? len : room;
    if (n > 0)
        std::memcpy(returned, def, n);
    returned[n] = '\0';
    return static_cast<int>(n);
}

BOOL WritePrivateProfileString(const char *section, const char *key, const char *value,
                               const char *fileName)
{
    const std::string &path = profile::resolve_fixed(fileName);
    if (path.empty())
        return FALSE;
    // As on Windows, three nulls flush what is kept in memory: TRUE when it is all on disk.
    if (!section && !key && !value)
        return profile::flush(path) ? TRUE : FALSE;
    // Only the profile folder is made on demand; a path given with its folder is used as is.
    const bool in_home = !profile::files::names_folder(fileName);
    return profile::store(path, section, key, value, in_home) ? TRUE : FALSE;
}

BOOL BeginProfileSave(const char *file)
{
    const std::string &path = profile::resolve_fixed(file);
    return !path.empty() && profile::begin_full_save(path) ? TRUE : FALSE;
}

void EndProfileSave(const char *file)
{
    const std::string &path = profile::resolve_fixed(file);
    if (!path.empty())
        profile::end_full_save(path);
}
