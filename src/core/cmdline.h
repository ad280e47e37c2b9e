// The converter's command line and the argument texts of every launch.
//
// Built in layers, each one fixed text format:
//   option string        the format's option word and the chosen switches
//   converter arguments  "%s -o %s"  option string, destination
//   launch arguments     "%s %s %s"  standing options (config.opt), converter arguments, source
//   command line         "%s %s"     program file, argument text           (every launch)
//   tool arguments       "%s %s"     a tool's options, the file it works on (follow-up programs)
//
// A file name that the program inserts (program file, destination, source, a tool's file) goes
// in as one word: in double quotes when it holds a blank or a tab, as it is otherwise; a file
// the started program works on that begins with '-' gets "./" before it, so it is never taken
// for an option. Options and symbols go in exactly as typed. Nothing is ever cut: a text that would not fit its buffer,
// a file name holding a double quote (which cannot be passed as one word), or options holding an
// odd number of double quotes (whose open quote would swallow the file names after them) make
// the builder answer 0 and leave an empty text; the caller then starts nothing.
#pragma once

#include <cstddef>

enum {
    OPTION_SIZE = 16384, // option string, terminator included: three symbols of the longest
    ARGS_SIZE = 32768,   // converter arguments, launch arguments, tool arguments
    CMDLINE_SIZE = 32768, // command line handed to the loader: 32 KiB, terminator included
};

// 1 when name can be passed as one word of a command line (it holds no double quote), else 0.
int name_is_passable(const char *name);

// 1 when options (standing options, a tool's options, an option string or any argument text)
// leave no quote open behind them (an even number of double quotes), else 0.
int options_are_passable(const char *opt);

// The option string from destformat and the flags and symbols of the working state.
void build_option_string(char option[OPTION_SIZE]);

// The converter arguments "%s -o %s" of option and dest. 1, or 0 (see above).
int build_converter_args(char args[ARGS_SIZE], const char *option, const char *dest);

// The launch's argument text "%s %s %s" of opt, args and source. 1, or 0.
int build_launch_args(char out[ARGS_SIZE], const char *opt, const char *args, const char *source);

// A tool's argument text "%s %s" of opt and file. 1, or 0.
int build_tool_args(char out[ARGS_SIZE], const char *opt, const char *file);

// The file name alone as a whole argument text (editors, parameter and final programs). 1, or 0.
int build_file_arg(char out[ARGS_SIZE], const char *file);

// The command line "%s %s" of exe and args. 1, or 0.
int build_command_line(char out[CMDLINE_SIZE], const char *exe, const char *args);
