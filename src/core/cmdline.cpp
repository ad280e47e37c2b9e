#include "core/cmdline.h"

#include "core/formats.h"
#include "core/state.h"
#include "core/text.h"

#include <cstring>

int name_is_passable(const char *name) { return std::strchr(name, '"') == nullptr; }

int options_are_passable(const char *opt)
{
    int quotes = 0;
    for (; *opt; opt++)
        quotes += *opt == '"';
    return quotes % 2 == 0;
}

// 1 when name must be quoted to stay one word: the loader splits at blanks and tabs.
static int needs_quotes(const char *name) { return std::strpbrk(name, " \t") != nullptr; }

// Appends name to out as one word, in double quotes when it holds a blank or a tab.
static int append_name(char (&out)[ARGS_SIZE], const char *name)
{
    if (!needs_quotes(name))
        return text_append(out, name);
    return text_append(out, "\"") && text_append(out, name) && text_append(out, "\"");
}

// Hands a finished text to the caller's buffer, or an empty one when it did not fit whole.
// Building in a local buffer first lets a caller pass its own output as one of the inputs.
static int finish(char *out, const char (&built)[ARGS_SIZE], int whole)
{
    if (!whole) {
        out[0] = '\0';
        return 0;
    }
    std::memcpy(out, built, std::strlen(built) + 1);
    return 1;
}

void build_option_string(char option[OPTION_SIZE])
{
    // The longest result (option word, every switch, three symbols of 127) is far below the
    // capacity, so nothing here can be cut.
    get_cli_option(option);
    if (!use_log)
        text_append(option, OPTION_SIZE, " -l");
    if (!use_hyp)
        text_append(option, OPTION_SIZE, " -y");
    if (use_tree)
        text_append(option, OPTION_SIZE, " --tree");
    if (mode_test)
        text_append(option, OPTION_SIZE, " --test");
    if (mode_verb)
        text_append(option, OPTION_SIZE, " --verbose");
    const struct {
        short on;
        const char *text;
    } symbols[] = {{use_symbol1, symbol}, {use_symbol2, symbol2}, {use_symbol3, symbol3}};
    for (const auto &s : symbols) {
        if (s.on && s.text[0] != '\0') {
            text_append(option, OPTION_SIZE, " -D ");
            text_append(option, OPTION_SIZE, s.text);
        }
    }
}

int build_converter_args(char args[ARGS_SIZE], const char *option, const char *dest)
{
    char built[ARGS_SIZE] = "";
    int whole = name_is_passable(dest) && options_are_passable(option) &&
                text_append(built, option) && text_append(built, " -o ") && append_name(built, dest);
    return finish(args, built, whole);
}

int build_launch_args(char out[ARGS_SIZE], const char *opt, const char *args, const char *source)
{
    char built[ARGS_SIZE] = "";
    int whole = name_is_passable(source) && options_are_passable(opt) &&
                options_are_passable(args) && text_append(built, opt) && text_append(built, " ") &&
                text_append(built, args) && text_append(built, " ") && append_name(built, source);
    return finish(out, built, whole);
}

int build_tool_args(char out[ARGS_SIZE], const char *opt, const char *file)
{
    char built[ARGS_SIZE] = "";
    int whole = name_is_passable(file) && options_are_passable(opt) && text_append(built, opt) &&
                text_append(built, " ") && append_name(built, file);
    return finish(out, built, whole);
}

int build_file_arg(char out[ARGS_SIZE], const char *file)
{
    char built[ARGS_SIZE] = "";
    int whole = name_is_passable(file) && append_name(built, file);
    return finish(out, built, whole);
}

int build_command_line(char out[CMDLINE_SIZE], const char *exe, const char *args)
{
    static_assert(CMDLINE_SIZE == ARGS_SIZE, "the command line is built like an argument text");
    char built[ARGS_SIZE] = "";
    int whole = name_is_passable(exe) && options_are_passable(args) && append_name(built, exe) &&
                text_append(built, " ") && text_append(built, args);
    return finish(out, built, whole);
}
