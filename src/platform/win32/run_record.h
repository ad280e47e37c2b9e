// The run record read back on Windows: the newest lines of %LOCALAPPDATA%\kavsh\runs.jsonl as the
// runs window shows them, each with its output file, so the runs of earlier sessions are there
// beside this session's. A line that cannot be read is left out.
#pragma once

#include "platform/win32/loader.h"

#include <cstddef>
#include <string>
#include <vector>

namespace win32 {

// The run of one line of the record (recorded set, id 0, its output not read); false for a line
// that is no run.
bool recorded_run(const std::string &line, RunDetail &run);
// The newest `most` runs of the record, oldest first.
std::vector<RunDetail> recorded_runs(std::size_t most);
// Reads run's output file into its output and spans; false when there is none to read.
bool read_recorded_output(RunDetail &run);

} // namespace win32
