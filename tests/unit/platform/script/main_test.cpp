// kavsh-script's reading limit: a scenario file over 16 MiB (or an endless one) is refused with
// a message, one of exactly 16 MiB is played.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Outcome {
    int status;
    std::string err;
};

// Runs kavsh-script on file in a private folder; its exit status and standard error.
Outcome run_script(const std::string &dir, const std::string &file)
{
    std::string err = dir + "/stderr";
    std::string cmd = "cd '" + dir + "' && HOME='" + dir + "' XDG_CONFIG_HOME='" + dir +
                      "/config' XDG_RUNTIME_DIR='" + dir + "' '" KAVSH_BINARY_DIR
                      "/kavsh-script' '" +
                      file + "' >/dev/null 2>'" + err + "'";
    int status = std::system(cmd.c_str());
    std::ifstream in(err);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text};
}

class ScriptLimits : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/kavsh-script-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    // A scenario of exactly size bytes: a start, a close, and a comment filling the rest.
    std::string scenario_of(std::size_t size)
    {
        const std::string head = "start\nclose\n#";
        std::string path = dir + "/big.scn";
        std::ofstream out(path, std::ios::binary);
        out << head << std::string(size - head.size() - 1, 'x') << "\n";
        return path;
    }
    std::string dir;
};

TEST_F(ScriptLimits, AnEndlessOrOversizedScenarioIsRefused)
{
    for (const std::string &file : {std::string("/dev/zero"), scenario_of((16u << 20) + 1)}) {
        Outcome o = run_script(dir, file);
        EXPECT_EQ(o.status, 2) << file;
        EXPECT_NE(o.err.find("larger than 16 MiB"), std::string::npos) << file << ": " << o.err;
    }
}

TEST_F(ScriptLimits, AScenarioOfExactlyTheLimitIsPlayed)
{
    Outcome o = run_script(dir, scenario_of(16u << 20));
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err, "");
}

} // namespace
