/*
 * Asks the shell for the count, then for each name's length and text, and joins the names that
 * could be read.
 */
#include "platform/win32/drop.h"

#include "platform/win32/utf.h"

#include <vector>

namespace win32 {

std::string dropped_documents(HDROP drop)
{
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    std::vector<std::string> names;
    for (UINT i = 0; i < count; ++i) {
        const UINT length = DragQueryFileW(drop, i, nullptr, 0);
        std::wstring name(length + 1, L'\0');
        if (length && DragQueryFileW(drop, i, name.data(), length + 1) == length) {
            name.resize(length);
            names.push_back(narrow(name.c_str()));
        }
    }
    if (names.size() == 1)
        return names.front();
    // Names a and b become "\na\nb\n"; a name that stands alone has no newline around it.
    std::string list = names.empty() ? "" : "\n";
    for (const std::string &name : names)
        list += name + "\n";
    return list;
}

} // namespace win32
