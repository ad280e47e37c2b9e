#include "platform/qt/session.h"

#include "platform/loader/runs.h"
#include "platform/os/handover.h"
#include "platform/winsys/frontend.h"

#include <QGuiApplication>
#include <QSocketNotifier>
#include <QThread>

#ifdef KAVSH_HAVE_XCB
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#endif

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace kavsh_qt {
namespace {

int g_pipe[2] = {-1, -1};
bool g_ended = false;
bool g_display_lost = false;
QtMessageHandler g_next_handler = nullptr;

void on_signal(int signo)
{
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signo);
    ssize_t n = ::write(g_pipe[1], &byte, 1);
    (void)n;
    errno = saved;
}

// Answers the session end once; a second request (a signal during the quit) only exits.
void end_session_once()
{
    if (g_ended)
        return;
    g_ended = true;
    ws_end_session(true);
}

// Catches signo through the pipe, unless it is a hang-up or an interrupt that the starting
// shell set to be ignored: that choice was the user's (nohup, a background job).
void catch_signal(int signo)
{
    struct sigaction old = {};
    if (sigaction(signo, nullptr, &old) == 0 && old.sa_handler == SIG_IGN && signo != SIGTERM)
        return;
    struct sigaction sa = {};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(signo, &sa, nullptr);
}

// What an end that skips the program's own return leaves tidy: programs still going are
// recorded and go on unharmed, and the hand-over socket is closed and removed.
void leave_platform()
{
    runs_shutdown();
    handover_stop();
}

// Ends kavsh after its display was lost: the session end saves (a box the program would show
// goes to standard error), then one line of kavsh's own and exit 1. On the main thread.
[[noreturn]] void end_for_lost_display()
{
    g_display_lost = true;
    end_session_once();
    leave_platform();
    std::fprintf(stderr, "kavsh: the connection to the display was lost; kavsh saved its "
                         "settings and ended\n");
    std::fflush(nullptr);
    ::_exit(1);
}

// Whether a warning Qt is about to report comes with a broken display connection. Qt's X and
// Wayland platforms say so in a warning and then end the process at once, saving nothing.
bool connection_broke(const QString &message, bool onMainThread)
{
#ifdef KAVSH_HAVE_XCB
    if (onMainThread)
        if (auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
            if (x11->connection() && xcb_connection_has_error(x11->connection()) != 0)
                return true;
#endif
    (void)onMainThread;
    return message.startsWith(QLatin1String("The Wayland connection"));
}

// Runs before Qt's own reaction to a broken display. Qt's Wayland platform may report it from
// its event thread: the save then runs on the main thread while that thread waits for the end
// (and should the main thread hear of it too, it ends there at once).
void on_qt_message(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    static std::atomic<bool> posted{false};
    if (type != QtDebugMsg && type != QtInfoMsg && qGuiApp) {
        const bool onMain = QThread::currentThread() == QCoreApplication::instance()->thread();
        if (connection_broke(message, onMain)) {
            if (onMain && !g_display_lost)
                end_for_lost_display();
            if (!onMain) {
                if (!posted.exchange(true))
                    QMetaObject::invokeMethod(qApp, [] { end_for_lost_display(); }, Qt::QueuedConnection);
                // The main thread ends the process; should it be stuck, Qt's own end follows.
                for (int i = 0; i < 500; ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                return;
            }
        }
    }
    if (g_next_handler)
        g_next_handler(type, context, message);
}

class QuitFilter : public QObject {
public:
    explicit QuitFilter(QObject *parent) : QObject(parent) {}

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Quit)
            end_session_and_exit();
        return false;
    }
};

} // namespace

void ignore_broken_pipes()
{
    struct sigaction sa = {};
    sa.sa_handler = SIG_IGN;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGPIPE, &sa, nullptr);
}

void end_session_and_exit()
{
    end_session_once();
    leave_platform();
    std::fflush(nullptr);
    // The settings are on disk; nothing left may run the program's shutdown a second time.
    ::_exit(0);
}

bool display_lost() { return g_display_lost; }

void install_session_end()
{
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) == 0) {
        auto *notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, qApp);
        QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
            unsigned char buf[16];
            while (::read(g_pipe[0], buf, sizeof buf) > 0) {
            }
            end_session_and_exit();
        });
        catch_signal(SIGTERM);
        catch_signal(SIGHUP);
        catch_signal(SIGINT);
    }
    g_next_handler = qInstallMessageHandler(on_qt_message);
    // The desktop's request to save (commitDataRequest) is only a question: the person may still
    // cancel the logout, and kavsh must then save at its own end. The session really ends with
    // the quit that follows, which writes the settings once.
    QCoreApplication *app = QCoreApplication::instance();
    app->installEventFilter(new QuitFilter(app));
}

} // namespace kavsh_qt
