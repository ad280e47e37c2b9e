// kavsh-profile: runs profile calls from a script and prints what each one answered.
//
// Standard input holds one call per line, its fields separated by single TABs:
//
//   W<TAB>file<TAB>section<TAB>key<TAB>value                 prints  W 1  or  W 0
//   R<TAB>file<TAB>section<TAB>key<TAB>default<TAB>size      prints  R COUNT [ANSWER]
//
// COUNT is what the read returned and ANSWER the bytes it returned, escaped so that each answer
// stays on one line: \\ for a backslash, \n, \r, \t, \0, and \xHH (lower-case hex) for every
// other byte outside 32..126. The file is a path used as given: a bare name means the file in
// the current folder, not the one in the config folder. A malformed line prints one error on stderr and ends the
// run with exit code 2; calls before it have been made and printed.
//
// Each W reaches the disk before its answer is printed, as one replace made under the lock
// beside the file that every kavsh process respects: several runners and a running kavsh on
// one profile lose none of each other's writes.
#include "platform/win.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr long max_read_size = 16L << 20;

std::vector<std::string> split_tabs(const std::string &line)
{
    std::vector<std::string> fields;
    std::size_t b = 0;
    for (;;) {
        std::size_t t = line.find('\t', b);
        fields.push_back(line.substr(b, t == std::string::npos ? std::string::npos : t - b));
        if (t == std::string::npos)
            return fields;
        b = t + 1;
    }
}

// The size field: decimal digits only, at most max_read_size; -1 otherwise.
long parse_size(const std::string &s)
{
    if (s.empty() || s.size() > 9)
        return -1;
    long v = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return -1;
        v = v * 10 + (c - '0');
    }
    return v <= max_read_size ? v : -1;
}

void put_escaped(std::string &out, const char *p, std::size_t n)
{
    static const char hex[] = "0123456789abcdef";
    for (std::size_t i = 0; i < n; i++) {
        unsigned char c = static_cast<unsigned char>(p[i]);
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\0': out += "\\0"; break;
        default:
            if (c >= 32 && c <= 126) {
                out += static_cast<char>(c);
            } else {
                out += "\\x";
                out += hex[c >> 4];
                out += hex[c & 15];
            }
        }
    }
}

int fail(unsigned long lineno, const char *why)
{
    std::fflush(stdout);
    std::fprintf(stderr, "kavsh-profile: line %lu: %s\n", lineno, why);
    return 2;
}

} // namespace

int main()
{
    std::string line;
    unsigned long lineno = 0;
    int c;
    bool more = true;
    while (more) {
        line.clear();
        while ((c = std::getchar()) != EOF && c != '\n')
            line += static_cast<char>(c);
        if (c == EOF) {
            more = false;
            if (line.empty())
                break;
        }
        lineno++;
        std::vector<std::string> f = split_tabs(line);
        if (f.size() > 1 && f[1].find('/') == std::string::npos)
            f[1] = "./" + f[1];
        std::string out;
        if (f[0] == "W") {
            if (f.size() != 5)
                return fail(lineno, "a W line needs 5 fields: W, file, section, key, value");
            BOOL ok = WritePrivateProfileString(f[2].c_str(), f[3].c_str(), f[4].c_str(),
                                                f[1].c_str());
            out = ok ? "W 1" : "W 0";
        } else if (f[0] == "R") {
            if (f.size() != 6)
                return fail(lineno,
                            "an R line needs 6 fields: R, file, section, key, default, size");
            long size = parse_size(f[5]);
            if (size < 0)
                return fail(lineno, "the size must be a decimal number from 0 to 16777216");
            std::vector<char> buf(static_cast<std::size_t>(size) + 1, '\0');
            int n = GetPrivateProfileString(f[2].c_str(), f[3].c_str(), f[4].c_str(), buf.data(),
                                            static_cast<int>(size), f[1].c_str());
            out = "R " + std::to_string(n) + " [";
            put_escaped(out, buf.data(), n > 0 ? static_cast<std::size_t>(n) : 0);
            out += "]";
        } else {
            return fail(lineno, "a line must start with W or R followed by a TAB");
        }
        out += '\n';
        std::fwrite(out.data(), 1, out.size(), stdout);
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
