/*
 * Turns the text lines of the run record back into RunDetail values. recorded_runs reads the
 * record whole and walks it from the end, handing each line to recorded_run, which checks the
 * fields and rebuilds the command line and the way the run ended. Output files are not opened
 * during that walk; read_recorded_output loads one for a given run when asked.
 */
#include "platform/win32/run_record.h"

#include "platform/loader/loader.h"
#include "platform/loader/record_line.h"
#include "platform/loader/run_output.h"
#include "platform/win32/utf.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

// The whole file at path ("" when it cannot be read), shared with its writers.
std::string read_file(const std::wstring &path)
{
    std::string bytes;
    // Sharing for write and delete lets another process go on appending to, or replacing, the file
    // while it is read here.
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return bytes;
    char buffer[65536];
    DWORD got = 0;
    while (ReadFile(h, buffer, sizeof buffer, &got, nullptr) && got > 0)
        bytes.append(buffer, got);
    CloseHandle(h);
    return bytes;
}

// The record's time ("2027-01-01T21:05:03Z", or with a zone "+01:00"), 0 when it is none.
std::time_t time_of(const std::string &text)
{
    std::tm t{};
    char zone = 'Z';
    int zh = 0, zm = 0;
    const int n = std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c%2d:%2d", &t.tm_year,
                              &t.tm_mon, &t.tm_mday, &t.tm_hour, &t.tm_min, &t.tm_sec, &zone, &zh,
                              &zm);
    // A time ending in Z fills 7 fields and one with an offset 9. Anything else is refused.
    if (n < 7 || (zone != 'Z' && n != 9))
        return 0;
    t.tm_year -= 1900;
    t.tm_mon -= 1;
    // The offset is taken off to reach UTC: 21:05:03+01:00 has an offset of 3600 seconds and
    // becomes 20:05:03.
    const long offset = zone == 'Z' ? 0 : (zone == '-' ? -1 : 1) * (zh * 3600L + zm * 60L);
    // _mkgmtime reads the fields as UTC, where mktime would apply the machine's own zone.
    const std::time_t utc = _mkgmtime(&t);
    return utc == static_cast<std::time_t>(-1) ? 0 : utc - offset;
}

// A number's value in the line; false when it is null or missing.
bool number_of(const std::string &line, const char *key, double &out)
{
    const std::size_t at = record_line::value_at(line, key);
    if (at == std::string::npos || line.compare(at, 4, "null") == 0)
        return false;
    char *end = nullptr;
    out = std::strtod(line.c_str() + at, &end);
    // If strtod moved no further than its start there was no number, and the answer is false.
    return end != line.c_str() + at;
}

// The loader's answer a failed start's text stands for.
UINT code_of(const std::string &error)
{
    // The record keeps the error's text and not its code, so the code is found by comparing texts.
    // An unknown text counts as a bad format.
    for (UINT code : {LOADER_FILE_NOT_FOUND, LOADER_PATH_NOT_FOUND, LOADER_OUT_OF_MEMORY})
        if (error == win32::start_error_text(code))
            return code;
    return LOADER_BAD_FORMAT;
}

} // namespace

namespace win32 {

bool recorded_run(const std::string &line, RunDetail &run)
{
    // Built in a local and moved out at the end, so a refused line leaves the caller's run
    // untouched.
    RunDetail r;
    r.recorded = true;
    std::string started, error;
    RunView &v = r.view;
    if (!record_line::string_of(line, "program", v.program) ||
        !record_line::string_of(line, "cwd", r.cwd) ||
        !record_line::string_of(line, "started", started) ||
        !record_line::string_of(line, "output", r.outputFile) ||
        !record_line::string_of(line, "error", error))
        return false;
    // The rest of the command line as one string; the Linux record has its words.
    std::vector<std::string> words;
    // A single string is tried first, then a list of words, which are joined with blanks: -a and b
    // become "-a b".
    if (!record_line::string_of(line, "args", v.args)) {
        if (!record_line::strings_of(line, "args", words))
            return false;
        for (const std::string &word : words)
            v.args += (v.args.empty() ? "" : " ") + word;
    }
    r.started = time_of(started);
    // A program's name with blanks goes in quotes, so Run again starts that program.
    const bool blanks = v.program.find_first_of(" \t") != std::string::npos;
    r.cmdLine = (blanks ? "\"" + v.program + "\"" : v.program) + (v.args.empty() ? "" : " " + v.args);
    double pid = 0, exit = 0, seconds = 0;
    r.pid = number_of(line, "pid", pid) ? static_cast<DWORD>(pid) : 0;
    number_of(line, "seconds", seconds);
    v.seconds = seconds;
    // An error text decides first, then an exit code; a line with neither is a run whose end was
    // not recorded.
    if (!error.empty()) {
        v.how = MAKELONG(code_of(error), RUN_END_NOT_STARTED);
        r.output = error;
    } else if (number_of(line, "exit", exit)) {
        // The code has one word in how, so it is clamped and not cut off: 3 stays 3, while 70000
        // and negative codes become 0xFFFF. Cutting 65536 to a word would have shown it as 0, a
        // success.
        const double code = exit < 0 ? 0xFFFF : exit;
        v.how = MAKELONG(code > 0xFFFF ? 0xFFFF : static_cast<WORD>(code), RUN_END_EXITED);
    } else {
        v.live = true; // still going when its kavsh ended
    }
    run = std::move(r);
    return true;
}

std::vector<RunDetail> recorded_runs(std::size_t most)
{
    std::vector<RunDetail> runs;
    const std::wstring folder = kavsh_folder(L"LOCALAPPDATA");
    if (folder.empty())
        return runs;
    const std::string record = read_file(folder + L"\\runs.jsonl");
    // The newest lines, read from the end.
    std::size_t end = record.size();
    while (end > 0 && runs.size() < most) {
        // For "a\nb\n" the first step finds the last newline with nothing after it and skips it;
        // the next two give b and then a. Refused lines do not count towards most.
        const std::size_t from = record.rfind('\n', end - 1);
        const std::size_t begin = from == std::string::npos ? 0 : from + 1;
        if (end > begin) {
            std::string line = record.substr(begin, end - begin);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            RunDetail run;
            if (recorded_run(line, run))
                runs.push_back(std::move(run));
        }
        if (from == std::string::npos)
            break;
        end = from;
    }
    // The runs were gathered newest first, and callers get them oldest first.
    std::reverse(runs.begin(), runs.end());
    return runs;
}

bool read_recorded_output(RunDetail &run)
{
    if (run.outputFile.empty())
        return false;
    const std::wstring path = widen(run.outputFile.c_str());
    // read_file gives an empty string for a missing file and an empty one alike, so a missing file
    // is told apart here and leaves the run's output as it was.
    if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES)
        return false;
    run_output_decode(read_file(path), run.output, run.spans);
    return true;
}

} // namespace win32
