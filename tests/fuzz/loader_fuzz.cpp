// Fuzzes the command-line splitter: it reads nothing past the input's end, no word keeps a
// double quote, and the words joined back (a word with a blank or tab, or an empty one, in
// double quotes) split into the same words.
#include "platform/loader/loader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

std::string join_quoted(const std::vector<std::string> &words)
{
    std::string line;
    for (const std::string &w : words) {
        if (!line.empty())
            line += ' ';
        bool quote = w.empty() || w.find_first_of(" \t") != std::string::npos;
        if (quote)
            line += '"';
        line += w;
        if (quote)
            line += '"';
    }
    return line;
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // Exactly the input and its terminator, so a read past them lands in the sanitizer's way.
    std::unique_ptr<char[]> line(new char[size + 1]);
    std::memcpy(line.get(), data, size);
    line[size] = '\0';

    std::vector<std::string> words;
    int n = split_command_line(line.get(), words);
    if (n != static_cast<int>(words.size()))
        std::abort();
    for (const std::string &w : words)
        if (w.find('"') != std::string::npos || w.find('\0') != std::string::npos)
            std::abort();

    std::vector<std::string> again;
    split_command_line(join_quoted(words).c_str(), again);
    if (again != words)
        std::abort();
    return 0;
}
