// Starting programs: loader codes, no shell, PATH lookup, what the child receives.
#include "loader_support.h"
#include "platform/loader/loader.h"

#include <csignal>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string replace_all(std::string text, const std::string &from, const std::string &to)
{
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// A folder with one file of each kind the loader must tell apart. In command-line templates
// '@' stands for the folder and '%S' for the stand-in.
class LoaderDir : public testing::Test {
protected:
    void SetUp() override
    {
        write_file(dir / "plain", "not a program\n", 0644);
        ::mkdir((dir / "sub").c_str(), 0755);
        // Executable but no program: a shell would run it and leave the marker.
        write_file(dir / "garbage", "touch " + marker() + "\n", 0755);
        write_file(dir / "script", "#!/bin/sh\nexit 0\n", 0755);
        write_file(dir / "orphan", "#!/kavsh-no-such-interpreter\n", 0755);
    }
    void TearDown() override { EXPECT_EQ(loader_wait_started(5000), 1); }

    std::string marker() const { return dir / "marker"; }
    std::string expand(const std::string &tmpl) const
    {
        return replace_all(replace_all(tmpl, "@", dir.path), "%S", stand_in());
    }

    TempDir dir;
};

struct CodeCase {
    const char *name;
    const char *cmdLine;
    UINT code; // LOADER_STARTED: any answer of 32 or more
};

void PrintTo(const CodeCase &c, std::ostream *os) { *os << '"' << c.cmdLine << '"'; }

class Codes : public LoaderDir, public testing::WithParamInterface<CodeCase> {};

TEST_P(Codes, AnswerTheLoaderCode)
{
    UINT code = WinExec(expand(GetParam().cmdLine).c_str(), SW_SHOW);
    if (GetParam().code == LOADER_STARTED)
        EXPECT_GE(code, 32u);
    else
        EXPECT_EQ(code, GetParam().code);
    EXPECT_EQ(loader_wait_started(5000), 1);
    EXPECT_FALSE(exists(marker())) << "something ran through a shell";
}

const CodeCase code_cases[] = {
    {"empty", "", LOADER_FILE_NOT_FOUND},
    {"blanks", " \t ", LOADER_FILE_NOT_FOUND},
    {"empty_program", "\"\" arg", LOADER_FILE_NOT_FOUND},
    {"missing", "@/missing", LOADER_FILE_NOT_FOUND},
    {"not_in_path", "kavsh-no-such-program-4711 x", LOADER_FILE_NOT_FOUND},
    {"missing_folder", "@/missing/prog", LOADER_PATH_NOT_FOUND},
    {"file_as_folder", "@/plain/prog", LOADER_PATH_NOT_FOUND},
    {"file_with_slash", "@/plain/", LOADER_PATH_NOT_FOUND},
    {"plain_file", "@/plain", LOADER_BAD_FORMAT},
    {"folder", "@/sub", LOADER_BAD_FORMAT},
    {"root", "/", LOADER_BAD_FORMAT},
    {"executable_text", "@/garbage", LOADER_BAD_FORMAT},
    {"missing_interpreter", "@/orphan", LOADER_BAD_FORMAT}, // there, but its interpreter is not
    {"script", "@/script arg", LOADER_STARTED},
    {"quoted_script", "\"@/script\"", LOADER_STARTED},
    // Shell syntax is only part of a name or an argument.
    {"semicolon", "true;touch @/marker", LOADER_FILE_NOT_FOUND},
    {"command_substitution", "$(touch @/marker)", LOADER_FILE_NOT_FOUND},
    {"backquotes", "`touch @/marker`", LOADER_FILE_NOT_FOUND},
    {"pipe", "true|touch @/marker", LOADER_FILE_NOT_FOUND},
    {"ampersand", "true&touch @/marker", LOADER_FILE_NOT_FOUND},
    {"redirection", "true>@/marker", LOADER_PATH_NOT_FOUND},
    {"semicolon_argument", "@/script ; touch @/marker", LOADER_STARTED},
    {"shell_syntax_arguments",
     "@/script $(touch @/marker) `touch @/marker` | touch @/marker & > @/marker", LOADER_STARTED},
};

INSTANTIATE_TEST_SUITE_P(Loader, Codes, testing::ValuesIn(code_cases),
                         [](const auto &info) { return std::string(info.param.name); });

std::string record_of(const std::string &name, const std::string &cwd,
                      const std::vector<std::string> &args)
{
    std::string r = "run " + name + "\ncwd " + cwd + "\n";
    for (const std::string &a : args)
        r += "arg " + a + "\n";
    return r;
}

struct Observed {
    std::string cmdLine, cwd;
    UINT code = 0;
    int calls = 0;
} observed;

void observe(const char *cmdLine, const char *cwd, UINT code)
{
    observed = {cmdLine, cwd, code, observed.calls + 1};
}

class Child : public LoaderDir {
protected:
    void SetUp() override
    {
        LoaderDir::SetUp();
        if (stand_in().empty())
            GTEST_SKIP() << "kavsh-stand-in is not built";
        ::setenv("KAVSH_RECORD", (dir / "record").c_str(), 1);
    }
    std::string record() { return loader_wait_started(5000) ? read_file(dir / "record") : "?"; }

    KeepEnv keep_record{"KAVSH_RECORD"}, keep_path{"PATH"};
    KeepCwd keep_cwd;
};

TEST_F(Child, GetsTheWordsAndTheCurrentFolder)
{
    std::string work = dir / "my work";
    ASSERT_EQ(::mkdir(work.c_str(), 0755), 0);
    ASSERT_EQ(::chdir(work.c_str()), 0);
    loader_set_observer(observe);
    std::string line = "\"" + stand_in() +
                       "\"   \"a b\"  c\\d \"\" e\"f g\"h 'q' tab\"\t\"x ;|&>$(x)`y` ";
    EXPECT_GE(WinExec(line.c_str(), SW_SHOW), 32u);
    EXPECT_EQ(record(), record_of("kavsh-stand-in", work,
                                  {"a b", "c\\\\d", "", "ef gh", "'q'", "tab\\tx",
                                   ";|&>$(x)`y`"}));
    EXPECT_EQ(observed.calls, 1);
    EXPECT_EQ(observed.cmdLine, line);
    EXPECT_EQ(observed.cwd, work);
    EXPECT_GE(observed.code, 32u);

    EXPECT_EQ(WinExec("kavsh-no-such-program-4711", SW_SHOW), LOADER_FILE_NOT_FOUND);
    EXPECT_EQ(observed.calls, 2);
    EXPECT_EQ(observed.code, LOADER_FILE_NOT_FOUND);
    loader_set_observer(nullptr);
}

TEST_F(Child, NameWithShellSyntaxIsOnlyAName)
{
    std::string odd = dir / "a;b|c&d>e$(f)`g`";
    ASSERT_EQ(::symlink(stand_in().c_str(), odd.c_str()), 0);
    EXPECT_GE(WinExec(("\"" + odd + "\" x").c_str(), SW_SHOW), 32u);
    EXPECT_EQ(record(), record_of("a;b|c&d>e$(f)`g`", keep_cwd.saved, {"x"}));
}

// A tool that starts in its file's folder finds a relative name with a '/' (bin/tool) from
// there, not from kavsh's folder: kavsh's folder has no bin/, the tool's folder has, and the
// other way round the name leads nowhere (code 3) even though kavsh's folder has one.
TEST_F(Child, RelativeNameWithASlashIsFoundFromTheToolsFolder)
{
    const std::string tools = dir / "tools", work = dir / "work";
    for (const std::string &d : {tools, tools + "/bin", work, work + "/other"})
        ASSERT_EQ(::mkdir(d.c_str(), 0755), 0);
    ASSERT_EQ(::symlink(stand_in().c_str(), (tools + "/bin/tool").c_str()), 0);
    ASSERT_EQ(::chdir(work.c_str()), 0);
    EXPECT_GE(WinExecIn("bin/tool x", SW_SHOW, tools.c_str()), 32u);
    EXPECT_EQ(record(), record_of("tool", tools, {"x"}));

    ASSERT_EQ(::chdir(tools.c_str()), 0);
    EXPECT_EQ(WinExecIn("bin/tool y", SW_SHOW, (work + "/other").c_str()), LOADER_PATH_NOT_FOUND);
    EXPECT_EQ(WinExecIn("other/tool y", SW_SHOW, work.c_str()), LOADER_FILE_NOT_FOUND);
}

// PATH holds, in order, a folder with an unrunnable "prog" file, one with a "prog" folder,
// one with the stand-in as "prog" and one with a script "prog" that leaves the marker.
class PathLookup : public Child {
protected:
    void SetUp() override
    {
        Child::SetUp();
        if (IsSkipped())
            return;
        for (const char *d : {"a", "b", "c", "d"})
            ::mkdir((dir / d).c_str(), 0755);
        write_file(dir / "a/prog", "#!/bin/sh\ntouch " + marker() + "\n", 0644);
        ::mkdir((dir / "b/prog").c_str(), 0755);
        ASSERT_EQ(::symlink(stand_in().c_str(), (dir / "c/prog").c_str()), 0);
        write_file(dir / "d/prog", "#!/bin/sh\ntouch " + marker() + "\n", 0755);
    }
    UINT run_with_path(const std::string &path)
    {
        ::setenv("PATH", expand(path).c_str(), 1);
        return WinExec("prog 1", SW_SHOW);
    }
};

TEST_F(PathLookup, FirstRunnableEntryWins)
{
    EXPECT_GE(run_with_path("@/missing:@/a:@/b:@/c:@/d"), 32u);
    EXPECT_EQ(record(), record_of("prog", keep_cwd.saved, {"1"}));
    EXPECT_FALSE(exists(marker()));
}

// Only absolute entries are searched: an empty or relative one would find "prog" in whatever
// folder kavsh is in, here the folder c holding the stand-in as "prog".
TEST_F(PathLookup, EmptyAndRelativeEntriesAreSkipped)
{
    ASSERT_EQ(::chdir((dir / "c").c_str()), 0);
    for (const char *path : {"", ":", "@/missing::@/b", "@/a:", ".", "./", "c", "../c",
                             "@/missing:.:c:../c"}) {
        SCOPED_TRACE(path);
        EXPECT_GE(run_with_path(path), 2u);
        EXPECT_LT(run_with_path(path), 32u);
    }
    EXPECT_EQ(loader_wait_started(5000), 1);
    EXPECT_FALSE(exists(dir / "record"));
    // The same folder named absolutely is searched.
    EXPECT_GE(run_with_path("@/missing::.:@/c"), 32u);
    EXPECT_EQ(record(), record_of("prog", dir / "c", {"1"}));
    EXPECT_FALSE(exists(marker()));
}

TEST_F(PathLookup, NothingRunnableFound)
{
    EXPECT_EQ(run_with_path("@/a:@/b"), LOADER_BAD_FORMAT);
    EXPECT_EQ(run_with_path("@/missing:@/sub"), LOADER_FILE_NOT_FOUND);
    EXPECT_EQ(loader_wait_started(5000), 1);
    EXPECT_FALSE(exists(marker()));
    EXPECT_FALSE(exists(dir / "record"));
}

TEST_F(Child, NoZombieStaysBehind)
{
    for (int i = 0; i < 5; ++i)
        ASSERT_GE(WinExec(stand_in().c_str(), SW_SHOW), 32u);
    // Nothing of ours reaps here: the loader must do it by itself.
    EXPECT_TRUE(children_gone());
}

TEST_F(Child, WaitStartedWaitsForEveryProgram)
{
    ASSERT_GE(WinExec("sleep 30", SW_SHOW), 32u);
    ASSERT_GE(WinExec(stand_in().c_str(), SW_SHOW), 32u);
    EXPECT_EQ(loader_wait_started(200), 0);
    std::vector<int> running = own_children();
    ASSERT_EQ(running.size(), 1u);
    ::kill(running[0], SIGKILL);
    EXPECT_EQ(loader_wait_started(5000), 1);
    EXPECT_TRUE(own_children().empty());
    EXPECT_EQ(read_file(dir / "record"), record_of("kavsh-stand-in", keep_cwd.saved, {}));
}

}
