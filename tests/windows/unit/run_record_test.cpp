// The run record read back on Windows: a line of runs.jsonl as the runs window shows its run
// (Windows' lines and Linux's), the newest lines of the record, and a run's output file.
#include "platform/loader/run_output.h"
#include "platform/win32/run_record.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// Feeds run records to win32::recorded_run one line at a time, then a whole record file to
// win32::recorded_runs, and compares the RunDetail values that come back. The single lines are
// mostly a shared opening, left unfinished after the pid, plus an ending of the case's own. The
// file test writes its record and one output file under a temporary folder and points LOCALAPPDATA
// there, which must happen before the record is read. A run's output is then fetched in a second
// step, through read_recorded_output.
const char WIN[] = "{\"program\":\"C:\\\\k\\\\conv.exe\",\"args\":\"-o a.txt a.k\",\"cwd\":\"C:\\\\d\","
                   "\"started\":\"2027-01-01T21:05:03Z\",\"pid\":1234,";

// One record line and the fields expected from it. With ok false the remaining fields are
// placeholders, since the loop goes on to the next case before comparing them.
struct LineCase {
    const char *name;
    std::string line;
    bool ok;
    std::string cmdLine;
    // The ending packed as MAKELONG(code, kind). The code has only the low 16 bits, so exit
    // 3221225477 (0xC0000005) is expected as 0xFFFF; plain truncation would leave 5 and look like
    // an ordinary exit code. For a failed start the code comes from the error text: "file not
    // found" gives 2.
    LPARAM how;
    // True only for the line whose exit and error are both null. A null "ended" is not enough:
    // several cases have one beside an exit code and count as over.
    bool live;
    // Seconds since 1970 in UTC. The Linux line's 22:05:03+01:00 is the same instant as 21:05:03Z,
    // so it shares the value of the Windows lines.
    std::time_t started;
};

TEST(RecordedRun, ReadsWindowsAndLinuxLines)
{
    const std::time_t at = 1798837503; // 2027-01-01 21:05:03 UTC
    const LineCase cases[] = {
        {"ended well", std::string(WIN) + "\"ended\":\"2027-01-01T21:05:05Z\",\"exit\":0,\"signal\":null,"
                                          "\"seconds\":2,\"output\":null,\"error\":null}",
         true, "C:\\k\\conv.exe -o a.txt a.k", MAKELONG(0, RUN_END_EXITED), false, at},
        {"exit code", std::string(WIN) + "\"ended\":\"2027-01-01T21:05:05Z\",\"exit\":3,\"signal\":null,"
                                         "\"seconds\":2,\"output\":null,\"error\":null}",
         true, "C:\\k\\conv.exe -o a.txt a.k", MAKELONG(3, RUN_END_EXITED), false, at},
        {"a crash's code beyond a word", std::string(WIN) + "\"ended\":null,\"exit\":3221225477,"
                                         "\"signal\":null,\"seconds\":0,\"output\":null,\"error\":null}",
         true, "C:\\k\\conv.exe -o a.txt a.k", MAKELONG(0xFFFF, RUN_END_EXITED), false, at},
        {"left running", std::string(WIN) + "\"ended\":null,\"exit\":null,\"signal\":null,"
                                            "\"seconds\":null,\"output\":null,\"error\":null}",
         true, "C:\\k\\conv.exe -o a.txt a.k", 0, true, at},
        {"not started", "{\"program\":\"gone.exe\",\"args\":\"a.k\",\"cwd\":\"C:\\\\d\",\"started\":"
                        "\"2027-01-01T21:05:03Z\",\"pid\":null,\"ended\":\"2027-01-01T21:05:03Z\","
                        "\"exit\":null,\"signal\":null,\"seconds\":0,\"output\":null,"
                        "\"error\":\"file not found\"}",
         true, "gone.exe a.k", MAKELONG(2, RUN_END_NOT_STARTED), false, at},
        {"not a program", "{\"program\":\"x.txt\",\"args\":\"\",\"cwd\":\"C:\\\\d\",\"started\":"
                          "\"2027-01-01T21:05:03Z\",\"pid\":null,\"ended\":null,\"exit\":null,"
                          "\"signal\":null,\"seconds\":0,\"output\":null,"
                          "\"error\":\"not a program or not allowed to run\"}",
         true, "x.txt", MAKELONG(11, RUN_END_NOT_STARTED), false, at},
        {"Linux: words and a zone", "{\"program\":\"conv\",\"args\":[\"-o\",\"x \\\"y\\\".txt\",\"a.k\"],"
                                    "\"cwd\":\"/d\",\"started\":\"2027-01-01T22:05:03+01:00\",\"pid\":7,"
                                    "\"ended\":null,\"exit\":0,\"signal\":null,\"seconds\":1.5,"
                                    "\"output\":null,\"error\":null}",
         true, "conv -o x \"y\".txt a.k", MAKELONG(0, RUN_END_EXITED), false, at},
        {"a program with blanks in quotes", "{\"program\":\"C:\\\\my tools\\\\c.exe\",\"args\":\"a.k\","
                                            "\"cwd\":\"C:\\\\d\",\"started\":\"2027-01-01T21:05:03Z\","
                                            "\"pid\":1,\"ended\":null,\"exit\":0,\"signal\":null,"
                                            "\"seconds\":1,\"output\":null,\"error\":null}",
         true, "\"C:\\my tools\\c.exe\" a.k", MAKELONG(0, RUN_END_EXITED), false, at},
        {"empty", "", false, "", 0, false, 0},
        {"no string where one belongs", "{\"program\":1,\"args\":\"\",\"cwd\":\"\",\"started\":\"\","
                                        "\"output\":null,\"error\":null}",
         false, "", 0, false, 0},
        {"cut short", std::string(WIN) + "\"ended\":\"2027-01-01T21:0", false, "", 0, false, 0},
    };
    for (const LineCase &c : cases) {
        win32::RunDetail r;
        // ASSERT ends the test at the first wrong verdict, as the fields of a line that was not
        // read mean nothing.
        ASSERT_EQ(win32::recorded_run(c.line, r), c.ok) << c.name;
        if (!c.ok)
            continue;
        EXPECT_TRUE(r.recorded) << c.name;
        // The command line is rebuilt from two record fields. A program with blanks gets quotes,
        // empty args add no trailing blank, and Linux's array of words is joined with blanks, with
        // quotes inside a word left as they are.
        EXPECT_EQ(r.cmdLine, c.cmdLine) << c.name;
        EXPECT_EQ(r.view.how, c.how) << c.name;
        EXPECT_EQ(r.view.live, c.live) << c.name;
        EXPECT_EQ(r.started, c.started) << c.name;
    }
    win32::RunDetail r;
    ASSERT_TRUE(win32::recorded_run(cases[0].line, r));
    EXPECT_EQ(r.cwd, "C:\\d");
    EXPECT_EQ(r.pid, 1234u);
    EXPECT_DOUBLE_EQ(r.view.seconds, 2);
    // Index 4 is the "not started" case, so a case inserted before it shifts this number.
    ASSERT_TRUE(win32::recorded_run(cases[4].line, r));
    EXPECT_EQ(r.output, "file not found"); // what the view shows of a start that failed
}

// Binary mode keeps the record's \r\n and the encoded output byte for byte, and replaces what an
// earlier run left. A file that can't be opened is passed over here and shows up as a failed check
// in the caller.
void write(const std::wstring &path, const std::string &bytes)
{
    if (FILE *f = _wfopen(path.c_str(), L"wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

TEST(RecordedRuns, TheNewestLinesOldestFirstWithTheirOutput)
{
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // GetTempPathW's answer ends in a backslash, so the name is appended directly.
    const std::wstring base = std::wstring(temp) + L"kavsh-record-test";
    // CreateDirectoryW makes one level at a time, so the parent comes first. Its result is ignored
    // because the folder may exist from an earlier run.
    CreateDirectoryW(base.c_str(), nullptr);
    CreateDirectoryW((base + L"\\kavsh").c_str(), nullptr);
    wchar_t was[MAX_PATH * 4] = {};
    // Remembers whether the variable had a value, so that the end of the test can put it back or,
    // with nullptr, remove it again.
    const bool had = GetEnvironmentVariableW(L"LOCALAPPDATA", was, MAX_PATH * 4) > 0;
    SetEnvironmentVariableW(L"LOCALAPPDATA", base.c_str());

    // An output file as the loader writes it: out, err, out.
    const std::wstring output = base + L"\\kavsh\\run.out";
    // Lengths are in bytes and must add up to the text: "out 1\n", "err 1\n" and "out 2\n" are 6
    // each, 18 together.
    const std::vector<OutputSpan> spans = {{OutputStream::Out, 6}, {OutputStream::Err, 6},
                                           {OutputStream::Out, 6}};
    write(output, run_output_encode("out 1\nerr 1\nout 2\n", spans));
    // The same path in two spellings: utf8 is what the reader should return, json is the quoted
    // string for the record with each backslash doubled.
    std::string utf8, json = "\"";
    for (wchar_t c : output) {
        utf8 += static_cast<char>(c); // the temporary folder's name is ASCII
        json += c == L'\\' ? std::string("\\\\") : std::string(1, static_cast<char>(c));
    }
    json += "\"";
    std::string record;
    // Five runs more than the 100 asked for below, so p0 to p4 must drop out.
    for (int i = 0; i < 105; ++i) {
        // snprintf cuts what doesn't fit, so a longer template needs a larger buffer or the JSON
        // ends early.
        char line[512];
        // The minute wraps at 60, so p60 starts at 21:00 again, before p59's 21:59. The expected
        // order is therefore the order of the lines, not of the start times.
        std::snprintf(line, sizeof line,
                      "{\"program\":\"p%d.exe\",\"args\":\"\",\"cwd\":\"C:\\\\\",\"started\":"
                      "\"2027-01-01T21:%02d:00Z\",\"pid\":%d,\"ended\":null,\"exit\":0,"
                      "\"signal\":null,\"seconds\":1,\"output\":%s,\"error\":null}\r\n",
                      i, i % 60, i + 1, i == 104 ? json.c_str() : "null");
        record += line;
        // Both extra lines fall among the newest 100 and must not use up places. If they counted,
        // the last 100 of 107 lines would hold only 98 runs, starting at p7.
        if (i == 50)
            record += "a line that is no run\r\n\r\n";
    }
    write(base + L"\\kavsh\\runs.jsonl", record);

    std::vector<win32::RunDetail> runs = win32::recorded_runs(100);
    // Must stop the test on failure, since front() and back() need a vector that isn't empty.
    ASSERT_EQ(runs.size(), 100u);
    EXPECT_EQ(runs.front().view.program, "p5.exe");
    EXPECT_EQ(runs.back().view.program, "p104.exe");
    EXPECT_EQ(runs.back().outputFile, utf8);
    // Reads the file named in the run's record line and fills in the text and spans checked next,
    // so it has to come before them.
    ASSERT_TRUE(win32::read_recorded_output(runs.back()));
    EXPECT_EQ(runs.back().output, "out 1\nerr 1\nout 2\n");
    EXPECT_EQ(runs.back().spans, spans);
    EXPECT_FALSE(win32::read_recorded_output(runs.front())); // it has no output file
    // The limit counts from the end of the record: 3 gives p102, p103 and p104, oldest first.
    EXPECT_EQ(win32::recorded_runs(3).front().view.program, "p102.exe");

    SetEnvironmentVariableW(L"LOCALAPPDATA", had ? was : nullptr);
}

} // namespace
