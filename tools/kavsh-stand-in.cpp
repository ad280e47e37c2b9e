// A stand-in for the programs kavsh starts: records how it was run, writes what a converter
// would, and exits 0.
//
// For every run it appends to the file named by $KAVSH_RECORD (nothing when unset) the lines
// "run NAME" (basename of argv[0]), "cwd DIR" and one "arg WORD" per argument, with '\' written
// "\\", LF "\n", CR "\r" and TAB "\t". All lines go out in one write so concurrent runs never
// interleave.
//
// Run as the converter ("--html -l -y -o doc.htm doc.k": the format's option word, the switches,
// "-o" and the destination, the source last), it writes the destination and the companion files
// the switches ask for beside it: the log file without "-l", the hyphenation file without "-y"
// (for the formats that have one), the tree file with "--tree". Each holds a few lines naming
// the source and the format, so a follow-up program has a file to open.
#include "core/formats.h"
#include "naming/fsplit.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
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

bool write_all(int fd, const std::string &text)
{
    const char *data = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        ssize_t n = ::write(fd, data, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

const FORMAT *format_of_option(const char *option)
{
    for (int id = FORMAT_FIRST; id <= FORMAT_LAST; ++id)
        if (const FORMAT *f = find_format(id); f && std::strcmp(f->option, option) == 0)
            return f;
    return nullptr;
}

void write_result(const std::string &path, const char *what, const char *source, const FORMAT *f)
{
    const std::string text = std::string("kavsh-stand-in wrote this ") + what +
                             " in place of the converter.\nSource: " + source + "\nFormat: " +
                             f->label + " (" + f->option + ")\n";
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0)
        return;
    write_all(fd, text);
    ::close(fd);
}

// The converter's work, when the words are a converter's: the format's option word first, the
// source last, "-o DEST" before it.
void convert(int argc, char **argv)
{
    if (argc < 5)
        return;
    const FORMAT *f = format_of_option(argv[1]);
    const char *source = argv[argc - 1];
    if (!f || std::strcmp(argv[argc - 3], "-o") != 0)
        return;
    bool log = true, hyp = f->hyphenation != 0, tree = false;
    for (int i = 2; i < argc - 3; ++i) {
        if (std::strcmp(argv[i], "-D") == 0) { // "-D SYMBOL": the symbol is no switch
            ++i;
            continue;
        }
        log = log && std::strcmp(argv[i], "-l") != 0;
        hyp = hyp && std::strcmp(argv[i], "-y") != 0;
        tree = tree || std::strcmp(argv[i], "--tree") == 0;
    }
    const std::string dest = argv[argc - 2];
    // Folder mode names a destination in a folder of the format's: made as a converter would.
    if (std::size_t slash = dest.rfind('/'); slash != std::string::npos && slash > 0)
        ::mkdir(dest.substr(0, slash).c_str(), 0777);
    write_result(dest, "destination", source, f);
    // The companions: the destination's folder and name with the format's log suffix, its
    // third character 'h' for the hyphenation file and 't' for the tree file.
    if (dest.size() >= SPLIT_SIZE)
        return;
    char drive[SPLIT_DRIVE_SIZE], path[SPLIT_SIZE], name[SPLIT_SIZE], suffix[SPLIT_SIZE];
    fsplit(dest.c_str(), drive, path, name, suffix);
    const std::string stem = std::string(drive) + path + name;
    auto companion = [&](char third) {
        std::string s = f->log_suffix;
        if (third && s.size() > 2)
            s[2] = third;
        return stem + s;
    };
    if (log)
        write_result(companion(0), "log file", source, f);
    if (hyp)
        write_result(companion('h'), "hyphenation file", source, f);
    if (tree)
        write_result(companion('t'), "tree file", source, f);
}

} // namespace

int main(int argc, char **argv)
{
    convert(argc, argv);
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
    const bool written = write_all(fd, lines);
    return ::close(fd) == 0 && written ? 0 : 1;
}
