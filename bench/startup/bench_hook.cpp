#include "bench_hook.h"

#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace kavsh_bench {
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

// The descriptor the variable names: a plain decimal number of an open descriptor, else -1.
int ready_fd()
{
    const char *text = std::getenv("KAVSH_BENCH_READY_FD");
    if (!text || *text < '0' || *text > '9')
        return -1;
    char *end = nullptr;
    errno = 0;
    const long fd = std::strtol(text, &end, 10);
    if (*end || errno || fd > 1 << 20 || ::fcntl(int(fd), F_GETFD) < 0)
        return -1;
    return int(fd);
}

} // namespace

void arm_ready_hook(QWidget *topLevel)
{
    const int fd = ready_fd();
    if (fd < 0 || !topLevel)
        return;
    topLevel->winId(); // make sure the native window exists to watch
    QWindow *window = topLevel->windowHandle();
    if (window)
        window->installEventFilter(new ReadyHook(fd));
}

} // namespace kavsh_bench
