// The dialog template arranged before the dialog is made: the shaded boxes last and the first
// of them lowest, the tab stops and sibling clipping in the item styles, every other word kept.
#include "platform/win32/dialog_template.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A DLGTEMPLATE built word by word, as a resource compiler lays it out.
struct Builder {
    std::vector<WORD> w;
    void dword(DWORD d) { w.push_back(LOWORD(d)), w.push_back(HIWORD(d)); }
    void text(const wchar_t *s)
    {
        do
            w.push_back(static_cast<WORD>(*s));
        while (*s++);
    }
    void align() { if (w.size() % 2) w.push_back(0); }

    Builder(WORD items, DWORD style = WS_POPUP | DS_SETFONT)
    {
        dword(style), dword(0), w.push_back(items);
        for (WORD v : {7, 17, 320, 220})
            w.push_back(v);
        w.push_back(0), w.push_back(0); // no menu, the dialog class
        text(L"KAV-Shell");
        if (style & DS_SETFONT)
            w.push_back(8), text(L"MS Sans Serif");
    }
    // cls a class name, or null for the ordinal 0x0082 (STATIC); data the creation data's bytes.
    void item(WORD id, const wchar_t *cls, DWORD style, const wchar_t *title = L"",
              std::vector<WORD> data = {})
    {
        align();
        dword(WS_CHILD | WS_VISIBLE | style), dword(0);
        for (WORD v : {4, 4, 60, 12})
            w.push_back(v);
        w.push_back(id);
        if (cls)
            text(cls);
        else
            w.push_back(0xFFFF), w.push_back(0x0082);
        text(title);
        if (data.empty()) {
            w.push_back(0);
        } else {
            w.push_back(static_cast<WORD>(2 * (data.size() + 1)));
            w.insert(w.end(), data.begin(), data.end());
        }
    }
    const DLGTEMPLATE *get() const { return reinterpret_cast<const DLGTEMPLATE *>(w.data()); }
};

struct Read {
    WORD id;
    DWORD style;
    std::wstring cls, title;
    std::vector<WORD> data;
};

// The items of an arranged template, read back in their order.
std::vector<Read> read_items(const std::vector<WORD> &t, std::size_t header, WORD count)
{
    std::vector<Read> out;
    std::size_t at = header;
    auto name = [&](std::wstring &s) {
        if (t[at] == 0xFFFF) {
            s = L"#" + std::to_wstring(t[at + 1]);
            at += 2;
            return;
        }
        while (t[at])
            s += static_cast<wchar_t>(t[at++]);
        ++at;
    };
    for (WORD i = 0; i < count; ++i) {
        at = (at + 1) & ~std::size_t{1};
        Read r;
        r.style = DWORD{t[at + 1]} << 16 | t[at];
        r.id = t[at + 8];
        at += 9;
        name(r.cls);
        name(r.title);
        const WORD bytes = t[at++];
        for (std::size_t k = 1; bytes && k < bytes / 2u; ++k)
            r.data.push_back(t[at++]);
        out.push_back(r);
    }
    return out;
}

constexpr DWORD kShadeStyle = 0x1, kRadioStyle = 0x9;

TEST(ArrangedTemplate, ShadesLastTabStopsAndEveryWordKept)
{
    Builder b(10);
    b.item(1, L"BorShade", kShadeStyle);                       // the background box
    b.item(2, L"EDIT", ES_AUTOHSCROLL);
    b.item(3, L"BUTTON", 0, L"Exec", {0x1234, 0x5678});
    b.item(4, L"BorShade", kShadeStyle, L"Format:");
    b.item(5, L"BorRadio", kRadioStyle, L"ASCII");
    b.item(6, L"borradio", kRadioStyle, L"RTF");               // any case
    b.item(7, L"BorRadio", kRadioStyle | WS_GROUP, L"HTML");   // a group of its own
    b.item(8, nullptr, SS_LEFT, L"Label");
    b.item(9, L"BorCheck", 0, L"Log");
    b.item(10, L"BorRadio", kRadioStyle, L"After the check box");
    const std::size_t header = 9 + 2 + 10 + 1 + 14; // fixed part, menu and class, caption, font
    const std::vector<WORD> out = win32::arranged_template(b.get());
    ASSERT_GT(out.size(), header); // the items' padding may differ in their new order
    ASSERT_TRUE(std::equal(b.w.begin(), b.w.begin() + header, out.begin()));

    const std::vector<Read> items = read_items(out, header, 10);
    const struct {
        WORD id;
        bool stop;
    } want[] = {{2, true}, {3, true}, {5, true}, {6, false}, {7, true}, {8, false}, {9, true},
                {10, true}, {4, false}, {1, false}};
    ASSERT_EQ(items.size(), std::size(want));
    for (std::size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE("item " + std::to_string(i));
        EXPECT_EQ(items[i].id, want[i].id);
        EXPECT_EQ((items[i].style & WS_TABSTOP) != 0, want[i].stop);
        EXPECT_TRUE(items[i].style & WS_CLIPSIBLINGS);
        EXPECT_TRUE(items[i].style & WS_CHILD);
    }
    EXPECT_EQ(items[1].cls, L"BUTTON");
    EXPECT_EQ(items[1].title, L"Exec");
    EXPECT_EQ(items[1].data, (std::vector<WORD>{0x1234, 0x5678}));
    EXPECT_EQ(items[4].style & WS_GROUP, DWORD{WS_GROUP});
    EXPECT_EQ(items[5].cls, L"#130");
    EXPECT_EQ(items[8].title, L"Format:");
}

TEST(ArrangedTemplate, WithoutAFontAndWithoutShades)
{
    Builder b(2, WS_POPUP);
    b.item(1, L"EDIT", 0);
    b.item(2, L"BorCheck", 0, L"Log");
    const std::vector<WORD> out = win32::arranged_template(b.get());
    const std::vector<Read> items = read_items(out, 9 + 2 + 10, 2);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].id, 1);
    EXPECT_EQ(items[1].id, 2);
    EXPECT_TRUE(items[1].style & WS_TABSTOP);
}

TEST(ArrangedTemplate, AnExtendedTemplateIsLeftAlone)
{
    const WORD extended[] = {1, 0xFFFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_TRUE(win32::arranged_template(reinterpret_cast<const DLGTEMPLATE *>(extended)).empty());
}

} // namespace
