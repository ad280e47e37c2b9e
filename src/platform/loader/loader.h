// The program loader: WinExec on POSIX (WinExecIn and the run calls in kavsh.h), and hooks for
// the entry and the front ends.
//
// WinExec splits its command line into words (split_command_line), looks the first word up in
// the absolute entries of PATH when it holds no '/', and starts it with posix_spawn: never
// through a shell, with the current directory and environment, no signal blocked or ignored, in
// a session of its own, not waited for. Every start, and every start that fails, is a run of the
// run record (runs.h), whose reaper thread reads the program's output and reaps it the moment it
// ends, so none lingers as a zombie. Answers: 33 when started, 2 file not found (also an empty
// command line), 3 path not found, 11 not a program or not allowed to run, 0 out of memory.
#pragma once

#include "platform/kavsh.h"

#include <string>
#include <vector>

// Loader codes WinExec answers below 32.
enum : UINT {
    LOADER_OUT_OF_MEMORY = 0,
    LOADER_FILE_NOT_FOUND = 2,
    LOADER_PATH_NOT_FOUND = 3,
    LOADER_BAD_FORMAT = 11,
    LOADER_STARTED = 33,
};

// Splits cmdLine into words at runs of blanks and tabs; a pair of double quotes keeps blanks
// inside one word and is removed (it may open in the middle of a word; an unclosed quote runs
// to the end). Replaces words' contents; answers the number of words.
int split_command_line(const char *cmdLine, std::vector<std::string> &words);

// WinExec's look-up of a name without '/' on PATH: 0 and the absolute path found, else a
// loader code (LOADER_BAD_FORMAT: only unrunnable files of that name were seen).
UINT search_path(const std::string &name, std::string &found);

// Called after every WinExec with its command line, the absolute current directory and the
// answer. Null removes the observer.
void loader_set_observer(void (*observer)(const char *cmdLine, const char *cwd, UINT code));

// Called as every WinExec begins, before anything is started (the entry flushes the settings
// here, so a started program sees them as they are now). Null calls nothing.
void loader_set_before_start(void (*hook)(void));

// Waits up to timeout_ms for every program started so far to end, reaping each; 1 when all have
// ended, 0 when some still run at the timeout.
int loader_wait_started(int timeout_ms);

// The text SetFailedStartHint last set ("" when none), for the front ends' run display.
std::string loader_failed_start_hint();
