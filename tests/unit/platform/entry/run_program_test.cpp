// A second start is never silent: when the running kavsh does not take its names, it says so,
// naming that kavsh's process, and exits 1; a runtime folder that is the profile's folder does
// not make kavsh find itself running.
#include "unit/platform/entry/script_run.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>

namespace {

TEST(SecondStart, NobodyListeningIsSaidWithTheRunningProcessAndExitsOne)
{
    for (const char *language : {"English", "Deutsch"}) {
        ScriptFolder f;
        std::ofstream(f.config + "/kavsh.ini") << "[Shell]\nLanguage=" << language << "\n";
        // This test holds the instance lock and listens nowhere, as a kavsh of another
        // runtime folder or a hung one would.
        const std::string lock = f.runtime + "/kavsh.lock";
        int fd = open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
        ScriptRun r = f.run("start /d/doc.k\n");
        close(fd);
        const std::string pid = "(" + std::to_string(getpid()) + ")";
        EXPECT_EQ(r.status, 1) << language << r.out;
        EXPECT_NE(r.err.find("A kavsh is running already " + pid), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("Ein kavsh läuft schon " + pid), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("/d/doc.k"), std::string::npos) << r.err;
        const std::string box = std::string(language) == "Deutsch"
                                    ? "box \"KAV Shell\" 0x30 \"Ein kavsh läuft schon " + pid
                                    : "box \"KAV Shell\" 0x30 \"A kavsh is running already " + pid;
        EXPECT_NE(r.out.find(box), std::string::npos) << r.out;
    }
}

TEST(SecondStart, ARuntimeFolderThatIsTheProfilesFolderIsNoRunningKavsh)
{
    ScriptFolder f;
    f.runtime = f.config;
    ScriptRun r = f.run("start /d/doc.k\nshow source\nclose\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("show 1011 \"/d/doc.k\""), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "");
}

} // namespace
