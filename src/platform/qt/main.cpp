// kavsh: the program in a real desktop window. Built a second time as kavsh-bench, the
// start-up benchmark's copy, with the benchmark's ready hook compiled in (KAVSH_BENCH_HOOK).
#include "platform/entry/run_program.h"
#include "platform/os/handover.h"
#include "platform/winsys/frontend.h"
#include "platform/qt/display_check.h"
#include "platform/qt/qt_frontend.h"
#include "platform/qt/session.h"
#include "platform/qt/session_bus.h"
#include "platform/qt/startup_speed.h"
#include "platform/qt/widgets.h"

#ifdef KAVSH_BENCH_HOOK
#include "bench_hook.h"
#endif

#include <QApplication>

#include <cstdio>
#include <string>

// For sanitizer builds: the D-Bus client library that Qt loads keeps a buffer until the
// process ends; that is not ours to free. Without the sanitizer this is never called.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}

int main(int argc, char **argv)
{
    kavsh_qt::ignore_broken_pipes();
    const kavsh_qt::DisplayChoice display = kavsh_qt::choose_display();
    if (!display.usable) {
        std::fprintf(stderr, "%s\n", display.message.c_str());
        return 1;
    }
    // The command line belongs to the program (a source file name); Qt sees only the platform
    // chosen above, so a file named like a Qt option ("-style") stays a file name.
    char platformOption[] = "-platform";
    std::string platform = display.platform;
    int qtArgc = 3;
    char *qtArgv[] = {argv[0], platformOption, platform.data(), nullptr};
    // Qt takes the launcher's token out of the environment as it starts; a second start must
    // still hand it to the running kavsh.
    handover_launch_token();
    // The application ID is the desktop entry's name, so the desktop shows kavsh's icon and
    // groups its window with the launcher: Wayland's app_id is io.github.kavsh.kavsh, X's
    // WM_CLASS the program's name, which the entry gives as its StartupWMClass.
    QApplication::setApplicationName(QStringLiteral("kavsh"));
    QApplication::setDesktopFileName(QStringLiteral("io.github.kavsh.kavsh"));
    kavsh_qt::before_application();
    kavsh_qt::before_toolkit_bus();
    kavsh_qt::begin_toolkit_start();
    QApplication app(qtArgc, qtArgv);
    kavsh_qt::end_toolkit_start();
    kavsh_qt::after_toolkit_bus();
    kavsh_qt::after_application();
    kavsh_qt::release_display_probe();
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setPalette(kavsh_qt::steel_palette());
    kavsh_qt::install_session_end();
#ifdef KAVSH_BENCH_HOOK
    kavsh_qt::set_first_shown(kavsh_bench::arm_ready_hook);
#endif
    set_frontend(kavsh_qt::qt_frontend());
    const int code = run_program(argc, argv);
    set_frontend(nullptr);
    return code;
}
