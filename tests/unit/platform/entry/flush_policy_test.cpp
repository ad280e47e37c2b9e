// Settings kept as they are made: kavsh killed with SIGKILL after each step of a session finds
// that step in the profile; typing reaches the disk within a second, not per key; a session's
// profile is the one a single save at the end gives, byte for byte.
#include "unit/platform/entry/script_run.h"

#include <gtest/gtest.h>

#include <csignal>

#include <vector>

namespace {

struct Step {
    const char *lines; // scenario lines of the step
    const char *kept;  // what the profile holds after it
};

// Each step's change, in the order a person makes them; the last undoes the second.
const std::vector<Step> kSession = {
    {"click fmt_html\n", "Format=HTML\n"},
    {"pick /bin/true\nmenu convert choose\n", "[KAV]\nApp=/bin/true\n"},
    {"click use_log\n", "Logfile=TRUE\n"},
    {"click folder\nanswer yes\n", "Folder=TRUE\n"},
    {"type symbol1 DEBUG\n", "Symbol=DEBUG\n"},
    {"type source /d/other.k\n", "Source=/d/other.k\n"},
    {"answer yes\nclick language\n", "Language=Deutsch\n"},
    {"click fmt_latex\nmenu dest_exec none\nclick fmt_html\n", "[LaTeX]\nDestApp=\n"},
    {"menu convert none\n", "[KAV]\nApp=\n"},
};

TEST(KeptSettings, AKillAfterEachStepLeavesThatStepInTheProfile)
{
    for (std::size_t k = 0; k < kSession.size(); k++) {
        ScriptFolder f;
        std::string script = "start /d/doc.k\n";
        for (std::size_t j = 0; j <= k; j++)
            script += kSession[j].lines;
        ScriptRun r = f.run(script + "kill\n");
        ASSERT_EQ(r.status, 128 + SIGKILL) << k << ": " << r.err;
        const std::string ini = f.profile();
        for (std::size_t j = 0; j <= k; j++) {
            if (j == 1 && k >= 8)
                continue; // the converter is forgotten again
            EXPECT_NE(ini.find(kSession[j].kept), std::string::npos)
                << "after step " << k << ", step " << j << " is lost:\n" << ini;
        }
    }
}

TEST(KeptSettings, TypingWaitsUpToASecondAndLeavingTheFieldFlushes)
{
    struct Case {
        const char *name, *script, *kept, *lost;
    } cases[] = {
        // A key a second after the last flush goes out at once; the next within the second
        // waits.
        {"kill_while_typing", "idle 1100\nedit symbol1 A\nedit symbol1 AB\nkill\n", "Symbol=A\n",
         "Symbol=AB"},
        // With no message at all, the waiting text still reaches the disk within the second.
        {"kill_after_a_pause", "edit symbol1 A\nedit symbol1 AB\nidle 1500\nkill\n",
         "Symbol=AB\n", nullptr},
        // Leaving the field flushes at once.
        {"kill_after_leaving", "edit symbol1 A\nedit symbol1 AB\nkey tab\nkill\n", "Symbol=AB\n",
         nullptr},
    };
    for (const Case &c : cases) {
        ScriptFolder f;
        ScriptRun r = f.run(std::string("start /d/doc.k\n") + c.script);
        ASSERT_EQ(r.status, 128 + SIGKILL) << c.name << ": " << r.err;
        const std::string ini = f.profile();
        EXPECT_NE(ini.find(c.kept), std::string::npos) << c.name << ":\n" << ini;
        if (c.lost) {
            EXPECT_EQ(ini.find(c.lost), std::string::npos) << c.name << ":\n" << ini;
        }
    }
}

// A session whose changes come in another order than a save writes them (a format's final
// program before its destination program, the converter after a format's section): the
// profile a fresh start leaves is the one the single save at exit has always written.
TEST(KeptSettings, AFreshProfileAfterASessionIsWhatTheExitSaveWrites)
{
    ScriptFolder f;
    ScriptRun r = f.run("start /d/doc.k\nclick fmt_html\npick /bin/true\nmenu result_exec choose\n"
                        "pick /bin/true\nmenu dest_exec choose\npick /bin/true\nmenu convert choose\n"
                        "click use_log\ntype symbol1 DEBUG\nclick use_symbol1\nclick fmt_latex\n"
                        "menu dest_exec none\nclick fmt_html\nanswer yes\nclick language\n"
                        "click exit\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(f.profile(), "[LaTeX]\nDestApp=\nParamSuf=.idx\nFinalSuf=.dvi\n"
                           "[Shell]\nSource=/d/doc.k\nDest=/d/doc.htm\nLanguage=Deutsch\n"
                           "Format=HTML\nLogfile=TRUE\nHypfile=FALSE\nTreefile=FALSE\n"
                           "Testmode=FALSE\nFolder=FALSE\nVerbose=FALSE\nOptionD=TRUE\n"
                           "OptionD2=FALSE\nOptionD3=FALSE\nSymbol=DEBUG\nSymbol2=\nSymbol3=\n"
                           "[KAV]\nApp=/bin/true\nOpt=\n[Editor]\nApp=\n"
                           "[HTML]\nDestApp=/bin/true\nFinalApp=/bin/true\nFinalSuf=.htm\n");
}

} // namespace
