// A surrogate's own encoding (ED A0..BF xx) is no UTF-8: each of its bytes shows as its
// Windows-1252 character, as any other byte that is not UTF-8 does, never as U+FFFD.
#include "platform/qt/widgets.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(NameBytes, ASurrogatesEncodingShowsItsBytes)
{
    const struct {
        const char *bytes;
        const char *shown; // UTF-8
    } cases[] = {
        {"\xed\xa0\x80.k", "\xc3\xad\xc2\xa0\xe2\x82\xac.k"},   // í NBSP €
        {"\xed\xb0\x80", "\xc3\xad\xc2\xb0\xe2\x82\xac"},       // í ° €
        {"\xed\xbf\xbf", "\xc3\xad\xc2\xbf\xc2\xbf"},           // í ¿ ¿
        {"\xed\x9f\xbf", "\xed\x9f\xbf"},                       // U+D7FF is text
    };
    for (const auto &c : cases)
        EXPECT_EQ(kavsh_qt::readable_text(c.bytes), QString::fromUtf8(c.shown)) << c.shown;
}

} // namespace
