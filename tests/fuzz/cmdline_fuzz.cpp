// The command line builders on any working state and tool settings: never past a buffer, an
// empty text whenever they answer 0, and when they answer 1 the loader's word splitting of the
// finished command line gives exactly the words meant: the program, the words of the options as
// typed, and every inserted file name whole as one word.
#include "config/config.h"
#include "core/cmdline.h"
#include "core/state.h"
#include "core/text.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include "fuzz_check.h"

using Words = std::vector<std::string>;


// The program loader's rule: words at runs of blanks and tabs (leading and trailing ones make
// no word); a pair of double quotes keeps blanks inside one word and is removed.
static Words split_words(const std::string &line)
{
    Words words;
    std::string word;
    bool in_word = false, quoted = false;
    for (char c : line) {
        if (c == '"') {
            quoted = !quoted;
            in_word = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (in_word)
                words.push_back(word);
            word.clear();
            in_word = false;
        } else {
            word += c;
            in_word = true;
        }
    }
    if (in_word)
        words.push_back(word);
    return words;
}

static void add(Words &to, const Words &more) { to.insert(to.end(), more.begin(), more.end()); }

// A file name as the words it is meant to be: one word, or none when empty.
static Words name_words(const std::string &name) { return name.empty() ? Words{} : Words{name}; }

// Bytes a file name takes on the command line.
static std::size_t name_length(const std::string &name)
{
    return name.size() + (name.find_first_of(" \t") != std::string::npos ? 2 : 0);
}

// A file a program works on: one beginning with '-' is passed as "./NAME", the same file, so
// that the program cannot take it for an option.
static std::string file_word(const std::string &name) { return name[0] == '-' ? "./" + name : name; }
static Words file_words(const std::string &name) { return name_words(file_word(name)); }
static std::size_t file_length(const std::string &name)
{
    return name_length(name) + (name[0] == '-' ? 2 : 0);
}

static bool passable(const std::string &name) { return name.find('"') == std::string::npos; }

static bool balanced(const std::string &opt)
{
    return std::count(opt.begin(), opt.end(), '"') % 2 == 0;
}

// An output buffer exactly as large as the builder's contract, so any overrun is caught.
static std::unique_ptr<char[]> buffer(std::size_t n)
{
    auto b = std::make_unique<char[]>(n);
    std::memset(b.get(), 'Z', n);
    return b;
}

// Names and options drawn mostly from blanks, tabs, quotes and letters, so the interesting
// cases come often.
static std::string text(FuzzedDataProvider &in, std::size_t max)
{
    std::string s = in.ConsumeRandomLengthString(max);
    for (char &c : s) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x80)
            c = " \t\"ab/\\.-"[u % 9];
    }
    return s;
}

// An answer of 1 must give the words meant; an answer of 0 an empty text and a reason.
static void check_line(int answer, const char *out, const Words &meant, bool refusable,
                       std::size_t needed)
{
    if (answer) {
        check(std::strlen(out) < CMDLINE_SIZE);
        if (split_words(out) != meant) {
            std::fprintf(stderr, "line [%s]\nmeant:", out);
            for (const std::string &w : meant)
                std::fprintf(stderr, " [%s]", w.c_str());
            std::fprintf(stderr, "\n");
        }
        check(split_words(out) == meant);
    } else {
        check(out[0] == '\0');
        check(refusable || needed >= CMDLINE_SIZE);
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    destformat = in.ConsumeIntegralInRange<short>(1100, 1118);
    use_log = in.ConsumeBool(), use_hyp = in.ConsumeBool(), use_tree = in.ConsumeBool();
    mode_test = in.ConsumeBool(), mode_verb = in.ConsumeBool();
    use_symbol1 = in.ConsumeBool(), use_symbol2 = in.ConsumeBool(), use_symbol3 = in.ConsumeBool();
    for (char *s : {symbol, symbol2, symbol3, fdest, fsource})
        text_copy(s, NAME_SIZE, text(in, 140).c_str());
    text_copy(config.opt, text(in, 140).c_str());
    text_copy(config.kav, text(in, 140).c_str());
    std::string tool_opt = text(in, 140), tool_file = text(in, 140), tool = text(in, 140);

    auto option = buffer(OPTION_SIZE);
    build_option_string(option.get());
    check(std::strlen(option.get()) < OPTION_SIZE);

    // The converter: program, standing options, option string, "-o" destination, source.
    std::string kav = config.kav, opt = config.opt, dest = fdest, source = fsource;
    auto args = buffer(ARGS_SIZE), launch = buffer(ARGS_SIZE), line = buffer(CMDLINE_SIZE);
    int answer = build_converter_args(args.get(), option.get(), fdest);
    check(answer ? std::strlen(args.get()) < ARGS_SIZE : args[0] == '\0');
    if (answer) {
        answer = build_launch_args(launch.get(), config.opt, args.get(), fsource);
        check(answer ? std::strlen(launch.get()) < ARGS_SIZE : launch[0] == '\0');
    }
    if (answer)
        answer = build_command_line(line.get(), config.kav, launch.get());
    else
        line[0] = '\0';

    Words meant = name_words(kav);
    add(meant, split_words(opt));
    add(meant, split_words(option.get()));
    meant.push_back("-o");
    add(meant, file_words(dest));
    add(meant, file_words(source));
    bool refusable = !passable(dest) || !passable(source) || !passable(kav) || !balanced(opt) ||
                     !balanced(option.get());
    std::size_t args_len = std::strlen(option.get()) + 4 + file_length(dest);
    std::size_t launch_len = opt.size() + 1 + args_len + 1 + file_length(source);
    std::size_t needed = std::max(args_len, launch_len) + (args_len < ARGS_SIZE && launch_len < ARGS_SIZE
                                                               ? name_length(kav) + 1 : 0);
    check_line(answer, line.get(), meant, refusable, needed);

    // A follow-up program: program, its options as typed, the file.
    auto targs = buffer(ARGS_SIZE), tline = buffer(CMDLINE_SIZE);
    answer = build_tool_args(targs.get(), tool_opt.c_str(), tool_file.c_str());
    check(answer ? std::strlen(targs.get()) < ARGS_SIZE : targs[0] == '\0');
    if (answer)
        answer = build_command_line(tline.get(), tool.c_str(), targs.get());
    else
        tline[0] = '\0';
    meant = name_words(tool);
    add(meant, split_words(tool_opt));
    add(meant, file_words(tool_file));
    std::size_t targs_len = tool_opt.size() + 1 + file_length(tool_file);
    check_line(answer, tline.get(), meant,
               !passable(tool) || !passable(tool_file) || !balanced(tool_opt),
               targs_len + (targs_len < ARGS_SIZE ? name_length(tool) + 1 : 0));

    // An editor: program and the file alone.
    auto farg = buffer(ARGS_SIZE), fline = buffer(CMDLINE_SIZE);
    answer = build_file_arg(farg.get(), tool_file.c_str());
    check(answer ? std::strlen(farg.get()) < ARGS_SIZE : farg[0] == '\0');
    if (answer)
        answer = build_command_line(fline.get(), tool.c_str(), farg.get());
    else
        fline[0] = '\0';
    meant = name_words(tool);
    add(meant, file_words(tool_file));
    std::size_t farg_len = file_length(tool_file);
    check_line(answer, fline.get(), meant, !passable(tool) || !passable(tool_file),
               farg_len + (farg_len < ARGS_SIZE ? name_length(tool) + 1 : 0));
    return 0;
}
