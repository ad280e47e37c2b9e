// The Qt tests' entry: a temporary root for profiles and the instance lock, Qt's offscreen
// platform unless one is named, one QApplication.
//
// The program runs once per process (it writes its settings once), so a test that starts it
// needs a process of its own: ctest gives each test one, and test_qt run without a filter
// runs each of its tests in a child process of its own.
//
//   test_qt --screenshot=PATH   runs the program, saves a picture of its window, and ends.
#include "harness.h"

#include "platform/qt/qt_frontend.h"
#include "platform/qt/registry.h"
#include "platform/qt/widgets.h"

#include <QApplication>
#include <QPixmap>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

std::string g_test_root;

namespace {

int screenshot(const char *path)
{
    // A profile as after some use: a converter, an editor and a source are known.
    const std::string config = qt_test::fresh_dir("config");
    if (FILE *f = std::fopen((config + "/kavsh.ini").c_str(), "w")) {
        std::fputs("[Shell]\nSource=/home/anna/manual/manual.k\nFormat=HTML\nLanguage=English\n"
                   "Logfile=TRUE\nFolder=TRUE\nOptionD=TRUE\nSymbol=WIN\n"
                   "[KAV]\nApp=/usr/local/bin/kav386\n[Editor]\nApp=/usr/bin/gedit\n"
                   "[HTML]\nDestApp=/usr/bin/firefox\n",
                   f);
        std::fclose(f);
    }
    bool saved = false;
    qt_test::run_kavsh([&] {
        QWidget *w = kavsh_qt::widget_for(qt_test::dialog());
        saved = w && w->grab().save(QString::fromLocal8Bit(path), "PNG");
    }, config);
    std::fprintf(stderr, saved ? "saved %s\n" : "could not save %s\n", path);
    return saved ? 0 : 1;
}

} // namespace

// Runs every test in a child process of this program; answers the exit code.
int run_each_in_own_process(const char *self)
{
    int failed = 0, run = 0;
    const ::testing::UnitTest &all = *::testing::UnitTest::GetInstance();
    for (int i = 0; i < all.total_test_suite_count(); ++i) {
        const ::testing::TestSuite &suite = *all.GetTestSuite(i);
        for (int j = 0; j < suite.total_test_count(); ++j) {
            const std::string name = std::string(suite.name()) + "." + suite.GetTestInfo(j)->name();
            const std::string filter = "--gtest_filter=" + name;
            const pid_t pid = fork();
            if (pid == 0) {
                execl(self, self, filter.c_str(), (char *)nullptr);
                _exit(127);
            }
            int status = 0;
            waitpid(pid, &status, 0);
            ++run;
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
                ++failed;
                std::fprintf(stderr, "FAILED: %s\n", name.c_str());
            }
        }
    }
    std::printf("%d tests in their own processes, %d failed\n", run, failed);
    return failed ? 1 : 0;
}

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    const char *shot = nullptr;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--screenshot=", 13) == 0)
            shot = argv[i] + 13;
    if (!shot && !GTEST_FLAG_GET(list_tests) && GTEST_FLAG_GET(filter) == "*")
        return run_each_in_own_process(argv[0]);
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    char tmpl[] = "/tmp/kavsh-qt-test-XXXXXX";
    if (!mkdtemp(tmpl)) {
        std::perror("mkdtemp");
        return 2;
    }
    g_test_root = tmpl;
    const std::string runtime = g_test_root + "/runtime";
    mkdir(runtime.c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (g_test_root + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (g_test_root + "/data").c_str(), 1);
    // The run record and the queue of this process's tests, never the user's.
    setenv("XDG_STATE_HOME", (g_test_root + "/state").c_str(), 1);

    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setPalette(kavsh_qt::steel_palette());
    const int code = shot ? screenshot(shot) : RUN_ALL_TESTS();
    const std::string rm = "rm -rf '" + g_test_root + "'";
    if (std::system(rm.c_str()) != 0)
        std::fprintf(stderr, "could not remove %s\n", g_test_root.c_str());
    return code;
}
