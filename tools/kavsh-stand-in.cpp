// A stand-in for the programs kavsh starts: records how it was run and exits 0.
//
// For every run it appends to the file named by $KAVSH_RECORD (nothing when unset) the lines
// "run NAME" (basename of argv[0]), "cwd DIR" and one "arg WORD" per argument, with '\' written
// "\\", LF "\n", CR "\r" and TAB "\t". All lines go out in one write so concurrent runs never
// interleave.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

void append_escaped(std::string &out, const char *text)
{
    for (const char *c = text; *c; ++c) {
        switch (*c) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: out += *c;
        }
    }
}

std::string current_dir()
{
    std::string dir(256, '\0');
    while (::getcwd(dir.data(), dir.size()) == nullptr) {
        if (errno != ERANGE)
            return "?";
        dir.resize(dir.size() * 2);
    }
    dir.resize(std::strlen(dir.c_str()));
    return dir;
}

}

int main(int argc, char **argv)
{
    const char *record = std::getenv("KAVSH_RECORD");
    if (record == nullptr || *record == '\0')
        return 0;

    const char *name = argc > 0 && argv[0] ? argv[0] : "";
    if (const char *slash = std::strrchr(name, '/'))
        name = slash + 1;

    std::string lines = "run ";
    append_escaped(lines, name);
    lines += "\ncwd ";
    append_escaped(lines, current_dir().c_str());
    lines += '\n';
    for (int i = 1; i < argc; ++i) {
        lines += "arg ";
        append_escaped(lines, argv[i]);
        lines += '\n';
    }

    int fd = ::open(record, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return 1;
    // One write keeps the record of this run in one piece beside concurrent runs.
    const char *data = lines.data();
    std::size_t left = lines.size();
    while (left > 0) {
        ssize_t n = ::write(fd, data, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ::close(fd);
            return 1;
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    return ::close(fd) == 0 ? 0 : 1;
}
