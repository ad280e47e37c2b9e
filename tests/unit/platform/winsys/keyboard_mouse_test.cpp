// The keyboard and the mouse leave the same state and the same profile: each case is played once
// with clicks and once with keys by kavsh-script, from the same profile, and both runs must show
// the same controls and write the same kavsh.ini byte for byte.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

const char kProfile[] = "[Shell]\nSource=/d/a.k\nFormat=ASCII\nLanguage=English\n";

// Shown at the end of both runs, before the program ends.
const char kShows[] = "show source\nshow dest\nshow param\nshow result\nshow fmt_ascii\n"
                      "show fmt_latex\nshow use_log\nshow folder\nshow use_symbol1\n"
                      "show use_symbol2\nshow symbol1\nshow testmode\nshow info\n";

struct Case {
    const char *name;
    const char *mouse;  // scenario lines after start
    const char *keys;   // the same with the keyboard; "key K*N" presses K N times
    bool endsItself;    // the lines end the program (no Exit click after the shows)
};

const Case kCases[] = {
    // The focus starts in the source field: the formats are 14 stops on, Exit 5 back.
    {"FormatByArrows", "click fmt_latex\n", "key tab*14\nkey down*4\n", false},
    {"FormatRoundTheGroupsEnd", "click fmt_pascal\n", "key tab*14\nkey up\n", false},
    {"CheckBoxesBySpace", "click use_symbol2\nclick folder\nclick use_log\n",
     "key shift+tab*8\nkey space\nkey shift+tab*3\nkey space\nkey shift+tab*8\nkey space\n", false},
    {"SymbolSwitchedOnThenTyped", "click use_symbol1\ntype symbol1 FOO\n",
     "key shift+tab*10\nkey space\ntype symbol1 FOO\n", false},
    {"LanguageBySpace", "answer yes\nclick language\n", "answer yes\nkey shift+tab*2\nkey space\n", false},
    {"ExitBySpace", "click fmt_html\nclick exit\n",
     "key tab*14\nkey down*3\nkey tab*19\nkey space\n", true},
};

// "key K*N" written out as N lines.
std::string expand(const std::string &lines)
{
    std::istringstream in(lines);
    std::string line, out;
    while (std::getline(in, line)) {
        std::size_t star = line.rfind('*');
        int n = 1;
        if (line.rfind("key ", 0) == 0 && star != std::string::npos) {
            n = std::atoi(line.c_str() + star + 1);
            line.erase(star);
        }
        for (int i = 0; i < n; ++i)
            out += line + "\n";
    }
    return out;
}

std::string read(const fs::path &p)
{
    std::ifstream in(p, std::ios::binary);
    if (!in)
        return "(no file)";
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The transcript without the key lines, which only the keyboard run has.
std::string without_keys(const std::string &transcript)
{
    std::istringstream in(transcript);
    std::string line, out;
    while (std::getline(in, line))
        if (line.rfind("key ", 0) != 0)
            out += line + "\n";
    return out;
}

struct Outcome {
    std::string transcript, profile;
};

Outcome play(const fs::path &dir, const std::string &lines, bool endsItself)
{
    fs::create_directories(dir / "config");
    fs::create_directories(dir / "cwd");
    std::ofstream(dir / "config" / "kavsh.ini") << kProfile;
    std::ofstream(dir / "s.scn") << "start\n" << expand(lines) << (endsItself ? "" : kShows)
                                 << (endsItself ? "" : "click exit\n");
    const std::string d = dir.string();
    const std::string cmd = "cd '" + d + "/cwd' && env HOME='" + d + "' XDG_CONFIG_HOME='" + d +
                            "/config' XDG_RUNTIME_DIR='" + d + "' XDG_STATE_HOME='" + d +
                            "/state' PATH=/usr/bin:/bin '" KAVSH_BINARY_DIR "/kavsh-script' '" + d +
                            "/s.scn' > '" + d + "/out' 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << read(dir / "out");
    return {read(dir / "out"), read(dir / "config" / "kavsh.ini")};
}

class KeyboardAndMouse : public ::testing::TestWithParam<Case> {
protected:
    fs::path root;
    void SetUp() override
    {
        std::string tmpl = (fs::temp_directory_path() / "kavsh-keys-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        root = tmpl;
    }
    void TearDown() override { fs::remove_all(root); }
};

TEST_P(KeyboardAndMouse, LeaveTheSameStateAndTheSameProfile)
{
    const Case &c = GetParam();
    const Outcome mouse = play(root / "mouse", c.mouse, c.endsItself);
    const Outcome keys = play(root / "keys", c.keys, c.endsItself);
    EXPECT_EQ(without_keys(keys.transcript), mouse.transcript);
    EXPECT_NE(keys.transcript.find("key "), std::string::npos) << "the keyboard run pressed keys";
    EXPECT_EQ(keys.profile, mouse.profile);
    EXPECT_NE(mouse.profile, kProfile) << "the case changes something that is saved";
}

INSTANTIATE_TEST_SUITE_P(, KeyboardAndMouse, ::testing::ValuesIn(kCases),
                         [](const auto &i) { return std::string(i.param.name); });

} // namespace
