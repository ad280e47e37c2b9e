// The record's lines keep a name's bytes: every control byte escaped, each byte that is no UTF-8
// as its escaped lone surrogate, and a JSON reader gets the very bytes back.
#include "platform/loader/run_store.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// Cuts the program value out of the line by the text around it, so it holds only while "program"
// is the first key and "args" the next. If the "args" mark is not found, the whole line comes back
// and the caller's comparison shows it.
std::string program_field(const std::string &program)
{
    RunInfo r;
    r.program = program;
    r.state = RunState::Exited;
    const std::string line = run_json_line(r, "");
    const std::string start = "{\"program\":\"";
    const std::size_t end = line.find("\",\"args\"");
    EXPECT_EQ(line.compare(0, start.size(), start), 0) << line;
    return end == std::string::npos ? line : line.substr(start.size(), end - start.size());
}

TEST(RunLineBytes, ControlBytesAreEscapedEveryOne)
{
    for (int c = 0; c < 0x20; ++c) {
        // Backslash, u, four digits and the ending null take 7 bytes.
        char want[8];
        std::snprintf(want, sizeof want, "\\u%04x", c);
        // Built by count, because a plain C string would lose byte 0.
        EXPECT_EQ(program_field(std::string(1, char(c))), want) << "byte " << c;
    }
    EXPECT_EQ(program_field("\x7f"), "\\u007f");
    EXPECT_EQ(program_field(" ~"), " ~");
}

TEST(RunLineBytes, BytesThatAreNoUtf8KeepTheirValue)
{
    const struct {
        std::string bytes, field;
    } cases[] = {
        {"caf\xe9.k", "caf\\udce9.k"},
        {"caf\xe8.k", "caf\\udce8.k"},
        {"\x80\xbf\xc0\xc1\xf5\xff", "\\udc80\\udcbf\\udcc0\\udcc1\\udcf5\\udcff"},
        {"\xc3", "\\udcc3"},                               // cut short
        {"\xe0\x80\x80", "\\udce0\\udc80\\udc80"},         // overlong
        {"\xed\xa0\x80", "\\udced\\udca0\\udc80"},         // a surrogate's own encoding
        {"\xed\xbf\xbf", "\\udced\\udcbf\\udcbf"},
        {"\xf4\x90\x80\x80", "\\udcf4\\udc90\\udc80\\udc80"}, // past U+10FFFF
        {"\xed\x9f\xbf", "\xed\x9f\xbf"},                  // U+D7FF is text
        {"gr\xc3\xbc\xc3\x9f" "e \xe2\x82\xac \xf0\x9f\x98\x80", "gr\xc3\xbc\xc3\x9f" "e \xe2\x82\xac \xf0\x9f\x98\x80"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(program_field(c.bytes), c.field) << c.field;
}

// A JSON reader takes the line, and undoing the escapes gives the name's bytes.
TEST(RunLineBytes, JsonReaderGetsTheBytesBack)
{
    if (std::system("command -v python3 >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "needs python3 as the JSON reader";
    RunInfo r;
    // The count of 17 covers the whole literal, so it must change along with it.
    r.program = std::string("/opt/caf\xe9/k\x1f\xed\xa0\x80\xc3\xa4", 17);
    r.args = {"-o", "x\xff.htm"};
    r.cwd = "/home/\xe8";
    r.state = RunState::Exited;
    const std::string line = run_json_line(r, "");
    char name[] = "/tmp/kavsh-run-line-XXXXXX";
    const int fd = ::mkstemp(name);
    ASSERT_GE(fd, 0);
    FILE *f = ::fdopen(fd, "w");
    std::fputs(line.c_str(), f);
    std::fclose(f);
    // surrogateescape turns each code from U+DC80 to U+DCFF back into its one byte. Printing hex
    // keeps the output plain ASCII whatever the locale.
    const std::string cmd = std::string("python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); "
                                        "e=lambda s: s.encode(\"utf-8\",\"surrogateescape\").hex(); "
                                        "print(e(d[\"program\"]), e(d[\"args\"][1]), e(d[\"cwd\"]))' ") +
                            name;
    FILE *p = ::popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    char out[512] = "";
    const bool got = std::fgets(out, sizeof out, p) != nullptr;
    ::pclose(p);
    ::unlink(name);
    // Checked only after the pipe is closed and the temporary removed, since a failed ASSERT
    // returns at once.
    ASSERT_TRUE(got) << line;
    auto hex = [](const std::string &s) {
        std::string h;
        char b[3];
        // With a signed char, 0xe9 would widen to ffffffe9 and be cut to "ff" in the buffer.
        for (unsigned char c : s) {
            std::snprintf(b, sizeof b, "%02x", c);
            h += b;
        }
        return h;
    };
    EXPECT_EQ(std::string(out), hex(r.program) + " " + hex(r.args[1]) + " " + hex(r.cwd) + "\n") << line;
}

} // namespace
