#include "platform/qt/bench_hook.h"

#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdlib>
#include <unistd.h>

namespace kavsh_qt {
namespace {

class ReadyHook : public QObject {
public:
    explicit ReadyHook(int fd) : fd_(fd) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Expose && static_cast<QWindow *>(watched)->isExposed()) {
            // The expose is handled (painted and flushed) right after this filter; report once
            // that has happened.
            QTimer::singleShot(0, [fd = fd_] {
                const char byte = 1;
                ssize_t n = ::write(fd, &byte, 1);
                (void)n;
                ::_exit(0);
            });
            watched->removeEventFilter(this);
        }
        return false;
    }

private:
    int fd_;
};

} // namespace

void arm_bench_hook(QWidget *topLevel)
{
    const char *fd = std::getenv("KAVSH_BENCH_READY_FD");
    if (!fd || !*fd || !topLevel)
        return;
    topLevel->winId(); // make sure the native window exists to watch
    QWindow *window = topLevel->windowHandle();
    if (window)
        window->installEventFilter(new ReadyHook(std::atoi(fd)));
}

} // namespace kavsh_qt
