#include "platform/kavsh.h"
#include "platform/os/folders.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

// 1 when name begins with a drive part, a character and ':'.
bool has_drive(const char *name) { return name[0] != '\0' && name[1] == ':'; }

// The plain form of the absolute name full: '/' runs and "." dropped, ".." taking the folder
// before it (none above the root). A trailing '/' stays.
std::string plain(const std::string &full)
{
    std::string out;
    std::size_t i = 0;
    while (i < full.size()) {
        std::size_t j = full.find('/', i);
        if (j == std::string::npos)
            j = full.size();
        const std::string part = full.substr(i, j - i);
        if (part == "..")
            out.resize(out.empty() ? 0 : out.rfind('/'));
        else if (!part.empty() && part != ".")
            out += "/" + part;
        i = j + 1;
    }
    const char last = full.back();
    if (out.empty() || last == '/' ||
        (full.size() >= 2 && full.compare(full.size() - 2, 2, "/.") == 0) ||
        (full.size() >= 3 && full.compare(full.size() - 3, 3, "/..") == 0))
        out += "/";
    return out;
}

} // namespace

int full_name(const char *name, const char *folder, char *out, std::size_t cap)
{
    if (cap == 0)
        return 0;
    std::string result;
    if (name[0] == '\0' || has_drive(name)) {
        result = name;
    } else if (name[0] == '/') {
        result = plain(name);
    } else {
        std::string base;
        if (folder)
            base = folder;
        else if (!current_folder(base))
            base.clear();
        result = base.empty() || base[0] != '/' ? std::string(name) : plain(base + "/" + name);
    }
    if (result.size() >= cap) {
        out[0] = '\0';
        return 0;
    }
    std::memcpy(out, result.c_str(), result.size() + 1);
    return 1;
}
