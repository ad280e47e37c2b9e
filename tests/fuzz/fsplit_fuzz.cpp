// fsplit on any bytes: never past an output buffer or outside the input, and the four parts put
// together give back the input (its first SPLIT_INPUT_MAX bytes).
#include "naming/fsplit.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include "fuzz_check.h"

static int is_separator(char c) { return c == '\\' || c == '/'; }


extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The name exactly as long as the data, so any read before or after it is caught.
    auto s = std::make_unique<char[]>(size + 1);
    std::memcpy(s.get(), data, size);
    s[size] = '\0';
    auto drive = std::make_unique<char[]>(SPLIT_DRIVE_SIZE);
    auto path = std::make_unique<char[]>(SPLIT_SIZE);
    auto filename = std::make_unique<char[]>(SPLIT_SIZE);
    auto suffix = std::make_unique<char[]>(SPLIT_SIZE);

    fsplit(s.get(), drive.get(), path.get(), filename.get(), suffix.get());

    std::string input(s.get(), strnlen(s.get(), SPLIT_INPUT_MAX));
    std::string d = drive.get(), p = path.get(), f = filename.get(), x = suffix.get();
    check(d + p + f + x == input);
    check(d.empty() || (d.size() == 2 && d[1] == ':' && input.size() >= 2));
    check(p.empty() || is_separator(p.back()));
    for (char c : f + x)
        check(!is_separator(c));
    check(f.find('.') == std::string::npos && (x.empty() || x[0] == '.'));

    // strmir twice gives the text back.
    std::string twice = input;
    strmir(strmir(twice.data()));
    check(twice == input);
    return 0;
}
