// The queue window's answer to clicks while the queue runs: kavsh starts as the desktop program
// does (Qt's offscreen platform unless QT_QPA_PLATFORM names another), --items items (1,000) of
// a converter that exits at once join the queue, the real queue window opens and its Start
// button is pressed. While the items run, a click on another row of the list is posted to the
// window's event queue every PROBE_MS, as the window system delivers one; its answer is the
// list's repaint after the click has moved the selection. Prints how many clicks were answered,
// the median, the 99th percentile and the longest time from click to repaint (target: 50 ms).
#include "platform/kavsh.h"
#include "platform/loader/queue.h"
#include "platform/qt/desktop.h"
#include "platform/qt/queue_view.h"
#include "platform/qt/registry.h"
#include "ui/startup.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int PROBE_MS = 5;
constexpr int ROWS_CLICKED = 8; // the rows in view that the clicks go round

int items = 1000;
std::string folder;

// Times each click on the list's viewport to the repaint that shows its selection.
class Probe : public QObject {
public:
    explicit Probe(QTreeWidget *list) : list_(list) { list_->viewport()->installEventFilter(this); }

    // Posts the next click unless one is still to be answered.
    void click()
    {
        if (outstanding_) {
            if (Clock::now() - sent_ > std::chrono::seconds(2)) {
                ++unanswered_;
                outstanding_ = false;
            }
            return;
        }
        const int row = int(samples_.size() + unanswered_) % ROWS_CLICKED;
        QTreeWidgetItem *item = list_->topLevelItem(row);
        if (!item)
            return;
        if (list_->currentItem() == item) // a click must move the selection
            item = list_->topLevelItem((row + 1) % ROWS_CLICKED);
        target_ = item;
        const QPointF at = QRectF(list_->visualItemRect(item)).center();
        QWidget *vp = list_->viewport();
        const QPointF global = vp->mapToGlobal(at);
        sent_ = Clock::now();
        outstanding_ = true;
        released_ = false;
        QCoreApplication::postEvent(vp, new QMouseEvent(QEvent::MouseButtonPress, at, global,
                                                        Qt::LeftButton, Qt::LeftButton,
                                                        Qt::NoModifier));
        QCoreApplication::postEvent(vp, new QMouseEvent(QEvent::MouseButtonRelease, at, global,
                                                        Qt::LeftButton, Qt::NoButton,
                                                        Qt::NoModifier));
    }

    std::vector<double> samples_; // ms from click to repaint
    int unanswered_ = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == list_->viewport() && outstanding_) {
            if (event->type() == QEvent::MouseButtonRelease)
                released_ = true;
            else if (event->type() == QEvent::Paint && released_ &&
                     list_->currentItem() == target_) {
                samples_.push_back(
                    std::chrono::duration<double, std::milli>(Clock::now() - sent_).count());
                outstanding_ = false;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QTreeWidget *list_;
    QTreeWidgetItem *target_ = nullptr;
    Clock::time_point sent_;
    bool outstanding_ = false, released_ = false;
};

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const std::size_t k = std::min(v.size() - 1, std::size_t(p * double(v.size() - 1) + 0.5));
    return v[k];
}

void close_all()
{
    if (QWidget *q = kavsh_qt::queue_window())
        q->close();
    if (hDialogBox && IsWindow(hDialogBox))
        if (QWidget *w = kavsh_qt::widget_for(hDialogBox))
            w->close();
}

// Once kavsh's window is up: the items, the queue window, Start, then a click every PROBE_MS
// until the queue's run has ended.
void first_shown(QWidget *)
{
    QTimer::singleShot(0, qApp, [] {
        for (int i = 0; i < items; ++i) {
            const std::string n = std::to_string(i);
            QueueAdd(("doc" + n + ".k").c_str(), "ASCII", (folder + "/out" + n + ".txt").c_str(),
                     ("/bin/true -o out" + n + ".txt doc" + n + ".k").c_str(), folder.c_str());
        }
        QWidget *window = kavsh_qt::open_queue_window(hDialogBox);
        auto *list = window ? window->findChild<QTreeWidget *>("kavsh-queue-list") : nullptr;
        auto *start = window ? window->findChild<QPushButton *>("kavsh-queue-start") : nullptr;
        if (!list || !start || list->topLevelItemCount() != items) {
            std::fprintf(stderr, "bench_queue_window: the queue window does not list the items\n");
            close_all();
            return;
        }
        auto *probe = new Probe(list);
        const auto t0 = Clock::now();
        start->click();
        auto *timer = new QTimer(qApp);
        QObject::connect(timer, &QTimer::timeout, qApp, [probe, timer, t0] {
            bool running = queue_running();
            for (const QueueItem &it : queue_items())
                running = running || it.state == QueueState::Running;
            if (running) {
                probe->click();
                return;
            }
            timer->stop();
            const double runMs =
                std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
            const QueueSummary s = queue_summary();
            const std::vector<double> &v = probe->samples_;
            int over = 0;
            for (const double ms : v)
                over += ms > 50;
            std::printf("%d items ran in %.0f ms (%s) under the %s platform\n"
                        "clicks answered: %zu (unanswered within 2 s: %d); click to repaint: "
                        "median %.2f ms, p99 %.2f ms, max %.2f ms; over 50 ms: %d\n",
                        items, runMs, queue_summary_text(s, false).c_str(),
                        QApplication::platformName().toUtf8().constData(), v.size(),
                        probe->unanswered_, percentile(v, 0.5), percentile(v, 0.99),
                        v.empty() ? 0 : *std::max_element(v.begin(), v.end()), over);
            close_all();
        });
        timer->start(PROBE_MS);
    });
}

std::string fresh(const std::string &root, const char *name)
{
    const std::string dir = root + "/" + name;
    ::mkdir(dir.c_str(), 0700);
    return dir;
}

} // namespace

int main(int argc, char **argv)
{
    for (int i = 1; i + 1 < argc; i += 2)
        if (std::strcmp(argv[i], "--items") == 0)
            items = std::atoi(argv[i + 1]);
    char tmpl[] = "/tmp/kavsh-bench-queue-window-XXXXXX";
    if (!::mkdtemp(tmpl))
        return 2;
    const std::string root = tmpl;
    folder = fresh(root, "docs");
    ::setenv("XDG_CONFIG_HOME", fresh(root, "config").c_str(), 1);
    ::setenv("XDG_STATE_HOME", fresh(root, "state").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", fresh(root, "run").c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    char name[] = "kavsh";
    char *args[] = {name, nullptr};
    const int code = kavsh_qt::run_desktop(1, args, first_shown);
    [[maybe_unused]] int removed = std::system(("rm -rf '" + root + "'").c_str());
    return code;
}
