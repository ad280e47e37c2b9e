#include "platform/qt/session.h"

#include "platform/loader/runs.h"
#include "platform/winsys/frontend.h"

#include <QGuiApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace kavsh_qt {
namespace {

int g_pipe[2] = {-1, -1};
bool g_ended = false;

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

void end_session_and_exit()
{
    end_session_once();
    runs_shutdown(); // programs still going are recorded and go on unharmed
    std::fflush(nullptr);
    // The settings are on disk; nothing left may run the program's shutdown a second time.
    ::_exit(0);
}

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
        struct sigaction sa = {};
        sa.sa_handler = on_signal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        sigaction(SIGTERM, &sa, nullptr);
        sigaction(SIGHUP, &sa, nullptr);
    }
    // The desktop's request to save (commitDataRequest) is only a question: the person may still
    // cancel the logout, and kavsh must then save at its own end. The session really ends with
    // the quit that follows, which writes the settings once.
    QCoreApplication *app = QCoreApplication::instance();
    app->installEventFilter(new QuitFilter(app));
}

} // namespace kavsh_qt
