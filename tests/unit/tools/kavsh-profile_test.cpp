// kavsh-profile, the script runner over the profile calls: its output format, escapes and
// refusal of malformed scripts.
#include "unit/platform/profile/profile_testing.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <sys/wait.h>

using profile_testing::slurp;
using profile_testing::spit;
using profile_testing::TempDir;

namespace {

struct ToolRun {
    int code;
    std::string out, err;
};

// Runs kavsh-profile in dir with script on its standard input.
ToolRun run_tool(const TempDir &dir, const std::string &script)
{
    std::string tool = std::string(KAVSH_BINARY_DIR) + "/kavsh-profile";
    spit(dir.file("script"), script);
    std::string cmd = "cd '" + dir.path() + "' && '" + tool + "' <script >out 2>err";
    int status = std::system(cmd.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(dir.file("out")),
            slurp(dir.file("err"))};
}

TEST(KavshProfileTool, RunsCallsAndEscapesAnswers)
{
    TempDir dir;
    spit(dir.file("p.ini"), "[S]\nu=Größe\nc=a\\b\tc\x01\x7f\n");
    spit(dir.file("n.ini"), std::string("[S]\nz=x\0y\n", 11)); // never written: holds a NUL
    ToolRun r = run_tool(dir, "W\tp.ini\tS\tk\tv\n"
                          "R\tp.ini\tS\tk\tdef\t128\n"
                          "R\tp.ini\tS\tu\t\t128\n"
                          "R\tp.ini\tS\tc\t\t128\n"
                          "R\tn.ini\tS\tz\t\t128\n"
                          "R\tp.ini\tS\tu\t\t4\n"
                          "R\tp.ini\tS\tmissing\tdef  \t0\n"
                          "R\tp.ini\tS\tmissing\tdef  \t128\n"
                          "W\tp.ini\tS\tk\ta\rb\n"
                          "R\tsub/q.ini\tS\tk\t\t8"); // last line without its line break
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "W 1\n"
                     "R 1 [v]\n"
                     "R 7 [Gr\\xc3\\xb6\\xc3\\x9fe]\n"
                     "R 7 [a\\\\b\\tc\\x01\\x7f]\n"
                     "R 3 [x\\0y]\n"
                     "R 3 [Gr\\xc3]\n"
                     "R 0 []\n"
                     "R 3 [def]\n"
                     "W 0\n"
                     "R 0 []\n");
    EXPECT_TRUE(r.err.empty());
    // A bare file name is the file in the current folder, not in the config folder.
    EXPECT_NE(slurp(dir.file("p.ini")).find("k=v\n"), std::string::npos);
}

TEST(KavshProfileTool, MalformedLineStopsWithOneErrorAndCode2)
{
    const char *bad[] = {"X\tp.ini\tS\tk\tv\n", "W\tp.ini\tS\tk\n", "W\tp.ini\tS\tk\tv\tx\n",
                         "R\tp.ini\tS\tk\td\n", "R\tp.ini\tS\tk\td\t-1\n",
                         "R\tp.ini\tS\tk\td\t12a\n", "R\tp.ini\tS\tk\td\t128\r\n", "\n"};
    for (const char *line : bad) {
        TempDir dir;
        ToolRun r = run_tool(dir, std::string("W\tp.ini\tS\tk\tv\n") + line + "W\tp.ini\tS\tj\tv\n");
        EXPECT_EQ(r.code, 2) << line;
        EXPECT_EQ(r.out, "W 1\n") << "calls before the bad line ran, none after it";
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_NE(r.err.find("line 2"), std::string::npos) << r.err;
    }
}

} // namespace
