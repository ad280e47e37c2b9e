#include "platform/win32/dialog_template.h"

namespace {

// Far beyond any dialog of kavsh's (a few thousand words): a template that runs past it is
// not read.
constexpr std::size_t kMaxWords = 32768;

// The words of a name field from w: an ordinal (0xFFFF and its number), or a NUL-ended string
// (the empty one is the single NUL); 0 when it runs past room.
std::size_t name_words(const WORD *w, std::size_t room)
{
    if (room >= 2 && w[0] == 0xFFFF)
        return 2;
    for (std::size_t n = 0; n < room; ++n)
        if (!w[n])
            return n + 1;
    return 0;
}

// Whether the class field cls names the class name, ASCII letters in any case.
bool is_class(const WORD *cls, const char *name)
{
    for (; *name; ++cls, ++name) {
        WORD a = *cls;
        char b = *name;
        if (a >= 'a' && a <= 'z')
            a = static_cast<WORD>(a - 'a' + 'A');
        if (b >= 'a' && b <= 'z')
            b = static_cast<char>(b - 'a' + 'A');
        if (a != static_cast<unsigned char>(b))
            return false;
    }
    return *cls == 0;
}

struct Item {
    std::size_t at, words; // where in the template, how long
    DWORD style;           // as arranged
    bool shade;
};

} // namespace

namespace win32 {

std::vector<WORD> arranged_template(const DLGTEMPLATE *tmpl)
{
    const WORD *t = reinterpret_cast<const WORD *>(tmpl);
    if (!t || (t[0] == 1 && t[1] == 0xFFFF))
        return {}; // DLGTEMPLATEEX
    // style, extended style, item count, x, y, cx, cy; then the menu, class and caption.
    std::size_t at = 9;
    for (int field = 0; field < 3; ++field) {
        const std::size_t n = name_words(t + at, kMaxWords - at);
        if (!n)
            return {};
        at += n;
    }
    if (tmpl->style & DS_SETFONT) {
        if (++at >= kMaxWords) // the point size
            return {};
        const std::size_t n = name_words(t + at, kMaxWords - at);
        if (!n)
            return {};
        at += n;
    }
    const std::size_t header = at;

    std::vector<Item> items;
    items.reserve(tmpl->cdit);
    bool in_radio_group = false;
    for (WORD i = 0; i < tmpl->cdit; ++i) {
        at = (at + 1) & ~std::size_t{1}; // items start on a DWORD
        const std::size_t start = at;
        at += 9; // style, extended style, x, y, cx, cy, id
        if (at >= kMaxWords)
            return {};
        const WORD *cls = t + at;
        std::size_t n = name_words(cls, kMaxWords - at);
        if (!n)
            return {};
        at += n;
        n = name_words(t + at, kMaxWords - at); // the title
        if (!n || at + n >= kMaxWords)
            return {};
        at += n;
        // The creation data: its size in bytes, the size word included; 0 when there is none.
        const WORD data = t[at];
        at += data ? (data + 1u) / 2u : 1u;
        if (at >= kMaxWords)
            return {};

        DWORD style = (DWORD{t[start + 1]} << 16 | t[start]) | WS_CLIPSIBLINGS;
        const bool shade = cls[0] != 0xFFFF && is_class(cls, "BorShade");
        const bool radio = cls[0] != 0xFFFF && is_class(cls, "BorRadio");
        const bool isStatic = cls[0] == 0xFFFF ? cls[1] == 0x0082 : is_class(cls, "STATIC");
        bool stop = !isStatic;
        if (shade) {
            stop = false;
        } else if (radio) {
            stop = !in_radio_group || (style & WS_GROUP);
            in_radio_group = true;
        } else {
            in_radio_group = false;
        }
        if (stop)
            style |= WS_TABSTOP;
        items.push_back({start, at - start, style, shade});
    }

    std::vector<WORD> out(t, t + header);
    auto put = [&](const Item &item) {
        if (out.size() % 2)
            out.push_back(0);
        const std::size_t to = out.size();
        out.insert(out.end(), t + item.at, t + item.at + item.words);
        out[to] = LOWORD(item.style);
        out[to + 1] = HIWORD(item.style);
    };
    for (const Item &item : items)
        if (!item.shade)
            put(item);
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        if (it->shade)
            put(*it);
    return out;
}

} // namespace win32
