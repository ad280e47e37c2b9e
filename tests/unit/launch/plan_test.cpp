// A program button's tooltip and its press come from one plan: for every program button in each
// state of the table, kavsh-script shows the tooltip, then presses the button. A tooltip that
// names a command line and folder must be followed by exactly that start (or, when the file is
// not there yet, by the warning that names it); a tooltip that names none by no start at all.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char *const kButtons[] = {"convert",     "source_edit", "dest_exec", "dest_edit",
                                "param_exec",  "param_edit",  "result_exec", "result_edit",
                                "logfile",     "hypfile",     "treefile"};

struct Case {
    const char *name;
    const char *profile; // $BIN: the folder of the stand-in's names; $DIR: the documents' folder
    const char *lines;   // scenario lines after start, before the buttons
    int starts;          // how many presses must start a program
};

const char kAll[] = "[KAV]\nApp=$BIN/kav386\nOpt=-q\n[Editor]\nApp=$BIN/editor\n"
                    "[HTML]\nDestApp=$BIN/viewer\nDestOpt=-v --fast\nDestEdit=$BIN/editor\n"
                    "FinalApp=$BIN/tool\nFinalEdit=$BIN/editor\n"
                    "[LaTeX]\nParamApp=$BIN/tool\nParamOpt=--index\nParamEdit=$BIN/editor\n"
                    "ParamUnix=true\nDestApp=$BIN/my tool\n"
                    "[Shell]\nLogfile=TRUE\nTreefile=TRUE\nHypfile=TRUE\nLanguage=English\n";

#define LONG_NAME "a-document-name-long-enough-to-fill-most-of-a-command-line-and-then-some"
#define LONG_OPTION                                                                            \
    "--option-long-enough-to-fill-the-rest-of-the-command-line-that-the-loader-takes-once-the-" \
    "names-are-in-it-too"

const Case kCases[] = {
    // HTML: every row but the parameter row; no hyphenation file.
    {"EveryProgramChosen", kAll, "type source $DIR/manual.k\nclick fmt_html\n", 8},
    // A relative name with a folder, a program with a blank, the Unix switch, the folder box.
    {"RelativeNamesInLaTeX", kAll, "type source doc/manual.k\nclick fmt_latex\nclick folder\n", 5},
    // Nothing chosen: every press asks (the picker is cancelled) and starts nothing.
    {"NothingChosen", "[Shell]\nLogfile=TRUE\n", "type source $DIR/manual.k\nclick fmt_html\n", 0},
    // Names that exist nowhere: the command line is shown, the press warns instead.
    {"FilesNotThereYet", kAll, "type source $DIR/missing.k\nclick fmt_html\n", 0},
    // A destination typed as the source, options with an unpaired quote, a name with a quote.
    {"Refusals",
     "[KAV]\nApp=$BIN/kav386\n[Editor]\nApp=$BIN/editor\n[HTML]\nDestApp=$BIN/viewer\n"
     "DestOpt=-x \"y\nFinalApp=$BIN/tool\nFinalOpt=--a\n",
     "type source $DIR/manual.k\nclick fmt_html\ntype dest $DIR/manual.k\n", 2},
    {"QuotedName", kAll, "type source $DIR/q\"uote.k\nclick fmt_html\n", 0},
    // No names at all: the rows' own warnings or nothing.
    {"NoNames", kAll, "type source \ntype dest \n", 0},
    // A program of blanks only: refused as the loader's "file not found".
    {"BlankPrograms", "[KAV]\nApp=\"  \"\n[Editor]\nApp=$BIN/editor\n[HTML]\nDestApp=\" \"\n",
     "type source $DIR/manual.k\nclick fmt_html\n", 1},
    // Options and names that made command lines longer than 255 bytes: they fit now.
    {"LongOptions",
     "[KAV]\nApp=$BIN/kav386\nOpt=" LONG_OPTION "\n[Editor]\nApp=$BIN/editor\n"
     "[HTML]\nDestApp=$BIN/viewer\nDestOpt=" LONG_OPTION "\nDestEdit=$BIN/editor\n",
     "type source $DIR/" LONG_NAME ".k\nclick fmt_html\n", 4},
};

std::string read(const fs::path &p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string replace_all(std::string s, const std::string &from, const std::string &to)
{
    for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
    return s;
}

// The quoted texts of a transcript line, unescaped, in order.
std::vector<std::string> quoted_texts(const std::string &line)
{
    std::vector<std::string> out;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] != '"')
            continue;
        std::string t;
        for (++i; i < line.size() && line[i] != '"'; ++i) {
            if (line[i] == '\\' && i + 1 < line.size()) {
                ++i;
                t += line[i] == 'n' ? '\n' : line[i];
            } else {
                t += line[i];
            }
        }
        out.push_back(t);
    }
    return out;
}

class PlanTest : public ::testing::TestWithParam<Case> {
protected:
    fs::path root;
    void SetUp() override
    {
        std::string tmpl = (fs::temp_directory_path() / "kavsh-plan-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        root = tmpl;
    }
    void TearDown() override { fs::remove_all(root); }
};

TEST_P(PlanTest, TooltipIsWhatThePressStarts)
{
    const Case &c = GetParam();
    const std::string d = root.string(), bin = d + "/bin", dir = d + "/cwd/doc";
    for (const char *sub : {"config", "state", "bin", "cwd/doc/latex"})
        fs::create_directories(root / sub);
    for (const char *n : {"kav386", "editor", "viewer", "tool", "my tool"})
        fs::create_symlink(KAVSH_BINARY_DIR "/kavsh-stand-in", root / "bin" / n);
    for (const char *f : {"manual.k", "manual.htm", "manual.klh", "manual.kth", "manual.kha",
                          "manual.txt", "q\"uote.k", "q\"uote.htm", LONG_NAME ".k",
                          LONG_NAME ".htm", "latex/manual.tex", "latex/manual.idx"})
        std::ofstream(root / "cwd" / "doc" / f) << "text\n";
    auto fill = [&](std::string s) { return replace_all(replace_all(s, "$BIN", bin), "$DIR", dir); };
    std::ofstream(root / "config" / "kavsh.ini") << fill(c.profile);
    std::string scn = "start\n" + fill(c.lines);
    for (const char *b : kButtons)
        scn += std::string("tip ") + b + "\nclick " + b + "\n";
    std::ofstream(root / "s.scn") << scn << "click exit\n";
    const std::string cmd = "cd '" + d + "/cwd' && env HOME='" + d + "' XDG_CONFIG_HOME='" + d +
                            "/config' XDG_RUNTIME_DIR='" + d + "' XDG_STATE_HOME='" + d +
                            "/state' PATH=/usr/bin:/bin '" KAVSH_BINARY_DIR "/kavsh-script' '" + d +
                            "/s.scn' > '" + d + "/out' 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << read(root / "out");

    // Each tooltip with the lines its press printed, up to the next tooltip.
    std::istringstream in(read(root / "out"));
    std::string line;
    std::vector<std::pair<std::string, std::vector<std::string>>> presses;
    while (std::getline(in, line)) {
        if (line.rfind("tip ", 0) == 0)
            presses.push_back({quoted_texts(line).at(0), {}});
        else if (!presses.empty())
            presses.back().second.push_back(line);
    }
    ASSERT_EQ(presses.size(), std::size(kButtons)) << read(root / "out");

    int starts = 0;
    for (std::size_t i = 0; i < presses.size(); ++i) {
        const std::string &tip = presses[i].first;
        std::vector<std::string> execs, boxes;
        for (const std::string &l : presses[i].second) {
            if (l.rfind("exec ", 0) == 0)
                execs.push_back(l);
            if (l.rfind("box ", 0) == 0)
                boxes.push_back(quoted_texts(l).at(1));
        }
        SCOPED_TRACE(std::string(kButtons[i]) + ": tip \"" + tip + "\"");
        const std::size_t folder = tip.find("\nFolder: ");
        if (folder == std::string::npos) {
            EXPECT_TRUE(execs.empty()) << execs.front();
            continue;
        }
        const std::string command = tip.substr(0, folder), cwd = tip.substr(folder + 9);
        if (execs.empty()) {
            // Nothing started: only because the file the command names is not there yet.
            ASSERT_EQ(boxes.size(), 1u);
            const std::string missing = "This file doesn't exist:\n";
            ASSERT_EQ(boxes[0].rfind(missing, 0), 0u) << boxes[0];
            EXPECT_NE(command.find(boxes[0].substr(missing.size())), std::string::npos);
            continue;
        }
        ASSERT_EQ(execs.size(), 1u);
        const std::vector<std::string> q = quoted_texts(execs[0]);
        EXPECT_EQ(q.at(0), command);
        EXPECT_EQ(q.at(1), cwd);
        ++starts;
    }
    EXPECT_EQ(starts, c.starts) << read(root / "out");
}

INSTANTIATE_TEST_SUITE_P(, PlanTest, ::testing::ValuesIn(kCases),
                         [](const auto &i) { return std::string(i.param.name); });

} // namespace
