// The run record on disk, for the user and for scripts.
//
// The folder is $XDG_STATE_HOME/kavsh (an absolute $XDG_STATE_HOME, else ~/.local/state/kavsh),
// made with mode 0700 where missing. It holds runs.jsonl, one JSON object per run and line, oldest
// first, with the keys program, args (array), cwd, started (ISO 8601 with zone), pid, ended,
// exit (number or null), signal (name or null), seconds, output (the file holding the kept output,
// or null) and error (the start failure's text, or null); and one output file per run (its
// format below, at run_output_encode). A byte of a name that is no UTF-8 is written as the escaped
// lone surrogate U+DC80 + (byte - 0x80), so the name's bytes can be had back (Python's
// "surrogateescape"). The
// newest RUNS_KEPT runs are kept and older output files deleted. Every file is mode 0600 and the
// folder is kept 0700. Each store is one atomic replace of runs.jsonl (os/safe_file.h) under the
// lock file runs.lock beside it, waited for RUN_STORE_WAIT_MS at most. A store that fails
// (read-only folder, full disk, the lock held or not the user's) loses that run's record only,
// with a line on standard error: nothing else changes and the next store tries again. Root with
// another user's folder makes nothing there and records nothing.
#pragma once

#include "platform/loader/runs.h"

#include "platform/loader/json_text.h"

#include <string>
#include <vector>

constexpr int RUN_STORE_WAIT_MS = 2000; // the longest wait for another store's lock

// The record folder, or "" when neither XDG_STATE_HOME nor HOME is absolute.
std::string run_store_folder();

// Makes folder (mode 0700) or finds it, and makes one of the user's that others may enter 0700.
// false, said once on standard error, where the record cannot be kept there: root with another
// user's folder, a folder that is not the user's or cannot be written.
bool run_store_prepare_folder(const std::string &folder);

// A time as runs.jsonl writes it ("started", "ended"): ISO 8601 local time with its zone,
// to the second. With the pid it names one run of the record across sessions.
std::string run_time_text(std::chrono::system_clock::time_point t);

// The run of runs.jsonl in folder with that start ("started", as run_time_text writes it) and
// process (pid; 0: a start that failed), read back into run: program, args, cwd, pid, start and
// end, how it ended, seconds, and the output from its file (a failed start: the failure's text as
// its output). false when the record does not hold that run (any more).
bool run_store_find(const std::string &folder, const std::string &started, int pid, RunInfo &run);

// The run's line of runs.jsonl (without the line break); outputFile "" gives null.
std::string run_json_line(const RunInfo &run, const std::string &outputFile);

// Writes run (its output to a new file, unless it never started) and trims the record to the
// newest RUNS_KEPT. On success sets run.outputFile and answers true.
bool run_store(const std::string &folder, RunInfo &run);

// Reads the output file at path (a regular file, no link followed) and decodes it; false when it
// cannot be read.
bool run_output_read(const std::string &path, std::string &text, std::vector<OutputSpan> &spans);
