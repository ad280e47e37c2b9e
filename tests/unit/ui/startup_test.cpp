// The settings are written once per run and never after a failed start, even when the platform
// destroys the main window afterwards (as a front end may do when the process ends). The
// scenario runner cannot show this: it ends the process without destroying windows.
//
// Each case runs the whole program, so it runs in a child process of its own (a fresh window
// system, profile cache and program state) and reports through its exit status. The child runs
// the fixture's set-up again (a folder of its own) but never its tear-down: it removes its folder
// itself before it exits.
#include "platform/winsys/frontend.h"
#include "platform/winsys/resources.h"
#include "ui/startup.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

std::string folder;
std::string profile() { return folder + "/kavsh.ini"; }

std::string read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_file(const std::string &path, const std::string &text)
{
    std::ofstream(path, std::ios::binary) << text;
}

int boxes = 0;
void (*on_idle)() = nullptr; // what the person does when the program waits; then it shuts down

const FrontEnd kFrontEnd = {
    [](HWND, WindowChange) {},
    [](HWND, const char *, const char *, UINT) -> int { ++boxes; return IDOK; },
    [](const FileRequest &) { return FileChoice{FileChoice::Cancelled, "", 0}; },
    [](HWND, const char *, UINT, DWORD) -> BOOL { return TRUE; },
    []() {
        if (on_idle) {
            void (*act)() = on_idle;
            on_idle = nullptr;
            act();
        }
        return false;
    },
    [](int *cx, int *cy) { *cx = 6; *cy = 13; },
};

const char kStored[] = "[Shell]\nSource=/d/keep.k\nFormat=HTML\n";
const char kChanged[] = "[Shell]\nSource=/d/changed-by-another-program.k\n";

// Removes the test's folder with whatever the program left in it.
void remove_folder()
{
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

// Ends the child with code, its folder removed first.
[[noreturn]] void leave(int code)
{
    remove_folder();
    std::_Exit(code);
}

// Ends the child: 0 when got equals want, else 1 with both on stderr.
[[noreturn]] void finish(const std::string &got, const std::string &want)
{
    if (got == want)
        leave(0);
    std::fprintf(stderr, "profile:\n%s\nexpected:\n%s\n", got.c_str(), want.c_str());
    leave(1);
}

int start()
{
    return WinMain(reinterpret_cast<HINSTANCE>(std::uintptr_t{1}), nullptr, "", SW_SHOW);
}

class Shutdown : public ::testing::Test {
protected:
    void SetUp() override
    {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        char tmpl[] = "/tmp/kavsh-ui-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        folder = tmpl;
        setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
        setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
        write_file(profile(), kStored);
    }
    void TearDown() override { remove_folder(); }
};

TEST_F(Shutdown, FailedStartLeavesTheProfileAloneWhenItsWindowIsDestroyed)
{
    EXPECT_EXIT(
        {
            set_frontend(&kFrontEnd);
            resource_hide("1000");
            int code = start();
            if (code != 0 || boxes != 1 || !hWndMain)
                leave(2);
            DestroyWindow(hWndMain); // the platform tidying up what the failed start left
            finish(read_file(profile()), kStored);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(Shutdown, ConfirmedSessionEndWritesOnlyOnce)
{
    EXPECT_EXIT(
        {
            set_frontend(&kFrontEnd);
            on_idle = [] {
                ws_end_session(true);
                if (read_file(profile()).find("Symbol3=") == std::string::npos)
                    leave(3); // the session end wrote nothing
                write_file(profile(), kChanged);
                DestroyWindow(hWndMain); // the process ending takes the windows with it
            };
            start();
            finish(read_file(profile()), kChanged);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
