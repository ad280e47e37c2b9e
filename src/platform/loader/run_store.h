// The run record on disk, for the user and for scripts.
//
// The folder is $XDG_STATE_HOME/kavsh (an absolute $XDG_STATE_HOME, else ~/.local/state/kavsh),
// made with mode 0700 where missing. It holds runs.jsonl, one JSON object per run and line, oldest
// first, with the keys program, args (array), cwd, started (ISO 8601 with zone), pid, ended,
// exit (number or null), signal (name or null), seconds, output (the file holding the kept output,
// or null) and error (the start failure's text, or null); and one output file per run. A byte of
// a name that is no UTF-8 is written as the escaped lone surrogate U+DC80 + (byte - 0x80), so the
// name's bytes can be had back (Python's "surrogateescape"). The
// newest RUNS_KEPT runs are kept and older output files deleted. Each store is one atomic replace
// of runs.jsonl under a lock beside it. A store that fails (read-only folder, full disk) loses
// that run's record only: nothing else changes and the next store tries again.
#pragma once

#include "platform/loader/runs.h"

#include <string>

// The record folder, or "" when neither XDG_STATE_HOME nor HOME is absolute.
std::string run_store_folder();

// The run's line of runs.jsonl (without the line break); outputFile "" gives null.
std::string run_json_line(const RunInfo &run, const std::string &outputFile);

// Writes run (its output to a new file, unless it never started) and trims the record to the
// newest RUNS_KEPT. On success sets run.outputFile and answers true.
bool run_store(const std::string &folder, RunInfo &run);

