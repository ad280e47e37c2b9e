// The desktop program's start: display check, QApplication, the Qt front end, run_program.
#include "platform/qt/desktop.h"

#include "platform/entry/run_program.h"
#include "platform/os/handover.h"
#include "platform/winsys/frontend.h"
#include "platform/qt/display_check.h"
#include "platform/qt/qt_frontend.h"
#include "platform/qt/session.h"
#include "platform/qt/session_bus.h"
#include "platform/qt/startup_speed.h"
#include "platform/qt/widgets.h"

#include <QApplication>

#include <cstdio>
#include <string>

// For sanitizer builds: the D-Bus client library that Qt loads keeps a buffer until the
// process ends; that is not ours to free. Without the sanitizer this is never called. (It lies
// here, beside run_desktop, so every desktop program links it.)
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}

namespace kavsh_qt {

int run_desktop(int argc, char **argv, void (*firstShown)(QWidget *window))
{
    ignore_broken_pipes();
    const DisplayChoice display = choose_display();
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
    before_application();
    before_toolkit_bus();
    begin_toolkit_start();
    QApplication app(qtArgc, qtArgv);
    end_toolkit_start();
    after_toolkit_bus();
    after_application();
    release_display_probe();
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setPalette(steel_palette());
    install_session_end();
    set_first_shown(firstShown);
    set_frontend(qt_frontend());
    const int code = run_program(argc, argv);
    set_frontend(nullptr);
    return code;
}

} // namespace kavsh_qt
