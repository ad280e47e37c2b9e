// Resource calls over the tables compiled in from res/.
#include "platform/winsys/resources.h"
#include "platform/winsys/window_system.h"
#include "string_table.h"

#include <cstdint>
#include <cstring>
#include <set>
#include <string>

namespace {

// Handles are small numbers: a kind in the high bits, the table index + 1 below.
constexpr std::uintptr_t kDialogHandle = 0x50000, kIconHandle = 0x30000, kKindMask = 0xF0000;
constexpr std::uintptr_t kArrowCursor = 32512;
// Stock objects get a kind of their own, so dialog_of and icon_of both refuse their handles.
constexpr std::uintptr_t kStockBase = 0x70000;
constexpr WORD kGroupIconType = 14, kIconType = 3;

std::set<std::string> &hidden()
{
    // Built at the first call, so the set is ready however early resource_hide runs.
    static std::set<std::string> names;
    return names;
}

// A resource name as text: "1000" for MAKEINTRESOURCE(1000) and "#1000", else the name.
std::string name_key(const char *name)
{
    // This test comes before name[0] is read: a numeric name is a number in a pointer's place, not
    // an address.
    if (IS_INTRESOURCE(name))
        return std::to_string(static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(name)));
    if (name[0] == '#')
        return ws::ascii_lower(name + 1);
    return ws::ascii_lower(name);
}

// The key must already be in name_key's form. Keys carry no resource type, so hiding "1000" hides
// a dialog, an icon and a string of that number alike.
bool is_hidden(const std::string &key) { return hidden().count(key) != 0; }

const DialogResource *dialog_of(std::uintptr_t h)
{
    if ((h & kKindMask) != kDialogHandle)
        return nullptr;
    // 0x50001 gives index 0. A low part of 0 wraps round to the largest size_t, which the count
    // check then refuses.
    std::size_t i = (h & 0xFFFF) - 1;
    return i < kDialogResourceCount ? &kDialogResources[i] : nullptr;
}

const IconResource *icon_of(std::uintptr_t h)
{
    if ((h & kKindMask) != kIconHandle)
        return nullptr;
    std::size_t i = (h & 0xFFFF) - 1;
    return i < kIconResourceCount ? &kIconResources[i] : nullptr;
}

// Answers the icon's handle or 0, which the callers cast to a null handle.
std::uintptr_t find_icon(const char *name)
{
    if (!name)
        return 0;
    std::string key = name_key(name);
    if (is_hidden(key))
        return 0;
    for (std::size_t i = 0; i < kIconResourceCount; ++i)
        if (ws::ascii_lower(kIconResources[i].name) == key)
            return kIconHandle | (i + 1);
    return 0;
}

} // namespace

void resource_hide(const char *idOrName) { hidden().insert(name_key(idOrName)); }

HRSRC FindResource(HINSTANCE, const char *name, const char *type)
{
    if (!name || !IS_INTRESOURCE(type))
        return nullptr;
    std::string key = name_key(name);
    if (is_hidden(key))
        return nullptr;
    WORD t = static_cast<WORD>(reinterpret_cast<std::uintptr_t>(type));
    // Dialogs are found by number only: the id is compared as decimal text, so 1000 and "#1000"
    // both match, while "#01000" does not.
    if (type == RT_DIALOG) {
        for (std::size_t i = 0; i < kDialogResourceCount; ++i)
            if (std::to_string(kDialogResources[i].id) == key)
                return reinterpret_cast<HRSRC>(kDialogHandle | (i + 1));
    } else if (t == kGroupIconType || t == kIconType) {
        // Both icon types give the same handle, which stands for the whole record with its images.
        return reinterpret_cast<HRSRC>(find_icon(name));
    }
    return nullptr;
}

HGLOBAL LoadResource(HINSTANCE, HRSRC res)
{
    std::uintptr_t h = reinterpret_cast<std::uintptr_t>(res);
    // Loading copies nothing: the same number serves as both handles, once it proves to name a
    // table entry.
    return dialog_of(h) || icon_of(h) ? reinterpret_cast<HGLOBAL>(h) : nullptr;
}

// What the pointer leads to depends on the kind: a dialog's template, but an icon's IconResource
// record. The caller must cast accordingly.
const void *LockResource(HGLOBAL res)
{
    std::uintptr_t h = reinterpret_cast<std::uintptr_t>(res);
    if (const DialogResource *d = dialog_of(h))
        return d->dialog;
    if (const IconResource *i = icon_of(h))
        return i;
    return nullptr;
}

// Compiled-in data is never moved or discarded: unlocking and freeing only end its use.
BOOL GlobalUnlock(HGLOBAL) { return FALSE; }

BOOL FreeResource(HGLOBAL) { return FALSE; }

int LoadString(HINSTANCE, UINT id, char *buffer, int bufferMax)
{
    if (!buffer || bufferMax <= 0)
        return 0;
    // Emptied before the lookups, so a hidden or unknown id leaves an empty text along with the
    // answer 0.
    buffer[0] = '\0';
    if (is_hidden(std::to_string(id)))
        return 0;
    const char *text = string_resource(id);
    return text ? ws::copy_out(text, buffer, bufferMax) : 0;
}

HICON LoadIcon(HINSTANCE, const char *name)
{
    return reinterpret_cast<HICON>(find_icon(name));
}

HCURSOR LoadCursor(HINSTANCE instance, const char *name)
{
    // The system cursors only; the program has no cursor resources.
    if (instance == nullptr && name == IDC_ARROW)
        return reinterpret_cast<HCURSOR>(kArrowCursor);
    return nullptr;
}

HGDIOBJ GetStockObject(int object)
{
    if (object < 0 || object > 16)
        return nullptr;
    // Object 0 becomes 0x70001 and object 16 becomes 0x70011.
    return reinterpret_cast<HGDIOBJ>(kStockBase + static_cast<std::uintptr_t>(object) + 1);
}

std::vector<IconImage> ws_icon_images(HICON icon)
{
    // A null handle or one of another kind has no record and gives an empty list.
    const IconResource *r = icon_of(reinterpret_cast<std::uintptr_t>(icon));
    if (!r)
        return {};
    return std::vector<IconImage>(r->images, r->images + r->count);
}
