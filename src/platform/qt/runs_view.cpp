#include "platform/qt/runs_view.h"

#include "platform/qt/accessible.h"

#include "platform/loader/loader.h"
#include "platform/loader/queue.h"
#include "platform/loader/run_store.h"
#include "platform/loader/runs.h"
#include "platform/os/watch.h"
#include "platform/qt/metrics.h"
#include "platform/qt/queue_view.h"
#include "platform/qt/registry.h"
#include "platform/qt/widgets.h"
#include "resource.h"
#include "string_table.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDesktopServices>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QSocketNotifier>
#include <QSplitter>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <map>
#include <set>

#ifdef KAVSH_HAVE_DBUS
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#endif

namespace kavsh_qt {

QString tr2(bool de, unsigned id)
{
    return QString::fromUtf8(string_in_language(id, de));
}

namespace {

// The line looks a few times a second, and at once when a run ends, so the queue's next item
// starts as soon as the last one has ended; without the run-end descriptor it looks every
// millisecond while the queue runs.
enum { TICK_MS = 250, QUEUE_TICK_MS = 1 };
// The object name is how attach_status_line and status_line_height find an existing line; the
// StatusLine constructor must keep setting it.
const char STATUS_NAME[] = "kavsh-status-line";

QString base_name(const std::string &path)
{
    std::size_t slash = path.rfind('/');
    return printable_name(slash == std::string::npos ? path : path.substr(slash + 1));
}

// "kav386: manual.k": the program and the file it was given (its last word).
QString run_title(const RunInfo &r)
{
    QString title = base_name(r.program);
    // back() on an empty vector is undefined, hence the first test; an empty last argument leaves
    // the title as the program alone, without a dangling colon.
    if (!r.args.empty() && !r.args.back().empty())
        title += ": " + base_name(r.args.back());
    return title;
}

// Decides the error colour and whether a notification is due. Running, LeftRunning and an exit
// with code 0 do not count as failures.
bool failed(const RunInfo &r)
{
    return r.state == RunState::NotStarted || r.state == RunState::Signalled ||
           (r.state == RunState::Exited && r.exitCode != 0);
}

// The locale is chosen by the interface language, not the system's: 2.14 becomes "2,1" in German
// and "2.1" in English.
QString seconds_text(bool de, double s)
{
    return QLocale(de ? QLocale::German : QLocale::English).toString(s, 'f', 1);
}

// The run's state: "running 3 s", "finished in 2.1 s", "failed: exit code 3", ...
QString state_text(const RunInfo &r, bool de)
{
    const QString why = QString::fromStdString(run_failure_text(r, de));
    switch (r.state) {
    case RunState::Running:
    case RunState::LeftRunning:
        return tr2(de, IDS_RUN_RUNNING).arg(int(r.seconds));
    case RunState::Exited:
        if (r.exitCode == 0)
            return tr2(de, IDS_RUN_FINISHED).arg(seconds_text(de, r.seconds));
        return tr2(de, IDS_RUN_FAILED).arg(why);
    case RunState::Signalled:
        return tr2(de, IDS_RUN_FAILED).arg(why);
    case RunState::NotStarted:
        return tr2(de, IDS_RUN_NOT_STARTED).arg(why);
    }
    return QString();
}

QColor error_colour() { return QColor(0xb0, 0x00, 0x00); }

// The newest chain, or null.
const ChainInfo *latest_chain(const std::vector<ChainInfo> &chains)
{
    return chains.empty() ? nullptr : &chains.back();
}

QString first_line(const std::string &text)
{
    return printable_name(text.substr(0, text.find('\n')));
}

// What the watch does, for the status line: "watching doc.k", "polling doc.k every 0.5 s (nfs)".
QString watch_text(const WatchStatus &w, bool de)
{
    if (w.mode == WatchStatus::Off)
        return QString();
    const QString doc = base_name(w.doc);
    if (w.waiting)
        return tr2(de, IDS_WATCH_WAITING).arg(doc);
    if (w.mode == WatchStatus::Events)
        return tr2(de, IDS_WATCH_EVENTS).arg(doc);
    QString why;
    switch (w.reason) {
    case WatchStatus::Asked: why = tr2(de, IDS_WATCH_POLL_ASKED); break;
    case WatchStatus::NoEvents: why = QString::fromStdString(w.fsType); break;
    case WatchStatus::Limit: why = tr2(de, IDS_WATCH_POLL_LIMIT); break;
    case WatchStatus::Failed: why = tr2(de, IDS_WATCH_POLL_FAILED); break;
    }
    return tr2(de, IDS_WATCH_POLLING).arg(doc, why);
}

// ---- The runs window -------------------------------------------------------------------------

// The failed start's hint (SetFailedStartHint) belongs to the latest run that could not start.
bool carries_hint(const RunInfo &r, const std::vector<RunInfo> &runs)
{
    return r.state == RunState::NotStarted && !runs.empty() && runs.back().id == r.id &&
           !loader_failed_start_hint().empty();
}

class RunsWindow : public QWidget {
public:
    explicit RunsWindow(HWND dialog) : QWidget(nullptr, Qt::Window), dialog_(dialog)
    {
        setObjectName("kavsh-runs-window");
        setAttribute(Qt::WA_DeleteOnClose);
        list_ = new QTreeWidget;
        list_->setObjectName("kavsh-runs-list");
        list_->setRootIsDecorated(false);
        list_->setColumnCount(5);
        list_->header()->setStretchLastSection(false);
        list_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
        details_ = new QPlainTextEdit;
        details_->setObjectName("kavsh-run-details");
        details_->setReadOnly(true);
        details_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        details_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        again_ = new QPushButton;
        again_->setObjectName("kavsh-runs-again");
        copy_ = new QPushButton;
        copy_->setObjectName("kavsh-runs-copy");
        folder_ = new QPushButton;
        folder_->setObjectName("kavsh-runs-folder");
        close_ = new QPushButton;
        close_->setObjectName("kavsh-runs-close");
        auto *split = new QSplitter(Qt::Vertical);
        split->addWidget(list_);
        split->addWidget(details_);
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(split);
        auto *row = new QHBoxLayout;
        row->addWidget(again_);
        row->addWidget(copy_);
        row->addStretch();
        row->addWidget(folder_);
        row->addWidget(close_);
        layout->addLayout(row);
        resize(720, 480);
        QObject::connect(list_, &QTreeWidget::currentItemChanged, this, [this] {
            // A run the person picks stays selected; picking the newest follows new runs again.
            if (!filling_)
                followNewest_ = picks_newest();
            show_selected();
        });
        QObject::connect(again_, &QPushButton::clicked, this, [this] { run_again(); });
        QObject::connect(copy_, &QPushButton::clicked, this, [this] {
            if (const RunInfo *r = selected())
                QApplication::clipboard()->setText(QString::fromStdString(r->cmdLine));
        });
        QObject::connect(folder_, &QPushButton::clicked, this, [] {
            const std::string folder = run_store_folder();
            run_store_prepare_folder(folder); // private (0700) even before the first run
            QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(folder)));
        });
        QObject::connect(close_, &QPushButton::clicked, this, [this] { close(); });
        auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
        QObject::connect(escape, &QShortcut::activated, this, [this] { close(); });
        refresh();
    }

    // Lists the runs again (newest first), a chain as one entry with its steps below it in start
    // order. The newest run is selected as it arrives, unless the person has selected another,
    // which then stays selected. While the list's shape (the runs in their order, each with its
    // chain) stays the same, the list and the details are changed in place, so a running
    // program's output and time follow without the view jumping.
    void refresh()
    {
        const bool de = ws_ui_german();
        setWindowTitle(readable_text(ws_text(dialog_)) + QString::fromUtf8(" – ") +
                       tr2(de, IDS_RUNS_WINDOW));
        again_->setText(tr2(de, IDS_RUNS_AGAIN));
        copy_->setText(tr2(de, IDS_RUNS_COPY));
        folder_->setText(tr2(de, IDS_RUNS_OPEN_FOLDER));
        close_->setText(tr2(de, IDS_RUNS_CLOSE));
        list_->setHeaderLabels({tr2(de, IDS_RUNS_TIME), tr2(de, IDS_RUNS_PROGRAM),
                                tr2(de, IDS_RUNS_FILE), tr2(de, IDS_RUNS_STATUS),
                                tr2(de, IDS_RUNS_DURATION)});
        QTreeWidgetItem *was = list_->currentItem();
        const unsigned long selectedId = was ? was->data(0, Qt::UserRole).toULongLong() : 0;
        const unsigned long selectedChain = was ? was->data(0, CHAIN_ROLE).toULongLong() : 0;
        runs_ = runs_snapshot(true);
        const std::vector<ChainInfo> chains = runs_chains();
        std::map<unsigned long, const ChainInfo *> chainOf;
        for (const ChainInfo &c : chains)
            chainOf[c.id] = &c;
        // The shape: each run, newest first, with the chain it is shown under (0: none).
        std::vector<std::pair<unsigned long, unsigned long>> shape;
        for (auto it = runs_.rbegin(); it != runs_.rend(); ++it)
            shape.emplace_back(it->id, chainOf.count(it->chain) ? it->chain : 0);
        filling_ = true;
        const bool same = shape == shape_;
        if (!same) {
            list_->clear();
            runItems_.clear();
            chainItems_.clear();
            shape_ = shape;
            list_->setRootIsDecorated(!chains.empty());
        }
        const QColor plain = list_->palette().color(QPalette::Text);
        for (auto it = runs_.rbegin(); it != runs_.rend(); ++it) {
            const RunInfo &r = *it;
            const QString started = QDateTime::fromMSecsSinceEpoch(
                std::chrono::duration_cast<std::chrono::milliseconds>(r.started.time_since_epoch())
                    .count()).toString("yyyy-MM-dd HH:mm:ss");
            const QString file = r.args.empty() ? QString() : base_name(r.args.back());
            const QString duration = r.state == RunState::NotStarted
                                         ? QString()
                                         : seconds_text(de, r.seconds) + " s";
            const auto found = chainOf.find(r.chain);
            const ChainInfo *c = found == chainOf.end() ? nullptr : found->second;
            QTreeWidgetItem *chainItem = nullptr;
            if (c) {
                // The chain's entry, made at its newest step: its file and what it came to.
                const QStringList columns = {started, tr2(de, IDS_CHAIN), printable_name(c->title),
                                             first_line(c->note), QString()};
                QTreeWidgetItem *&item = chainItems_[c->id];
                if (!item) {
                    item = new QTreeWidgetItem(columns);
                    item->setData(0, Qt::UserRole, qulonglong(r.id));
                    item->setData(0, CHAIN_ROLE, qulonglong(c->id));
                    list_->addTopLevelItem(item);
                    item->setExpanded(true);
                } else if (same) {
                    set_texts(item, columns);
                }
                item->setToolTip(3, printable_name(c->note));
                item->setForeground(3, c->failed ? error_colour() : plain);
                chainItem = item;
            }
            const QStringList columns = {started, base_name(r.program), file, state_text(r, de),
                                         duration};
            QTreeWidgetItem *&item = runItems_[r.id];
            if (!item) {
                item = new QTreeWidgetItem(columns);
                item->setData(0, Qt::UserRole, qulonglong(r.id));
                if (chainItem)
                    chainItem->insertChild(0, item); // steps in start order
                else
                    list_->addTopLevelItem(item);
            } else {
                set_texts(item, columns);
            }
            item->setForeground(3, failed(r) ? error_colour() : plain);
        }
        QTreeWidgetItem *current = nullptr;
        if (!followNewest_) {
            if (selectedChain && chainItems_.count(selectedChain))
                current = chainItems_[selectedChain];
            else if (runItems_.count(selectedId))
                current = runItems_[selectedId];
        }
        if (!current && !runs_.empty())
            current = runItems_[runs_.back().id];
        if (list_->currentItem() != current)
            list_->setCurrentItem(current);
        filling_ = false;
        show_selected();
    }

    // Selects that run as if the person had picked it. 0 when it is no longer in the record.
    int select_run(unsigned long id)
    {
        refresh();
        const auto found = runItems_.find(id);
        if (found == runItems_.end())
            return 0;
        list_->setCurrentItem(found->second);
        list_->scrollToItem(found->second);
        return 1;
    }

private:
    enum { CHAIN_ROLE = Qt::UserRole + 1 }; // a chain's entry: its number

    // The newest run's row, or its chain's entry, is the current one.
    bool picks_newest() const
    {
        QTreeWidgetItem *item = list_->currentItem();
        return item && !runs_.empty() &&
               item->data(0, Qt::UserRole).toULongLong() == runs_.back().id;
    }

    static void set_texts(QTreeWidgetItem *item, const QStringList &columns)
    {
        for (int c = 0; c < columns.size(); ++c)
            if (item->text(c) != columns[c])
                item->setText(c, columns[c]);
    }

    const RunInfo *selected() const
    {
        QTreeWidgetItem *item = list_->currentItem();
        const unsigned long id = item ? item->data(0, Qt::UserRole).toULongLong() : 0;
        for (const RunInfo &r : runs_)
            if (r.id == id)
                return &r;
        return nullptr;
    }

    void show_selected()
    {
        const bool de = ws_ui_german();
        const RunInfo *r = selected();
        again_->setEnabled(r != nullptr);
        copy_->setEnabled(r != nullptr);
        if (!r) {
            details_->clear();
            shownId_ = 0;
            return;
        }
        QString text = tr2(de, IDS_RUN_COMMAND_LINE) + printable_name(r->cmdLine) +
                       "\n" + tr2(de, IDS_RUN_FOLDER) + printable_name(r->cwd) + "\n" +
                       state_text(*r, de) + "\n";
        if (carries_hint(*r, runs_))
            text += QString::fromStdString(loader_failed_start_hint()) + "\n";
        if (!r->outputFile.empty() && !r->output.empty())
            text += tr2(de, IDS_RUN_OUTPUT_IN) + printable_name(r->outputFile) + "\n";
        if (!r->captured && r->state != RunState::NotStarted)
            text += tr2(de, IDS_RUN_NOT_KEPT);
        const std::vector<OutputSpan> spans = output_spans(*r);
        bool anyError = false;
        for (const OutputSpan &span : spans)
            anyError = anyError || span.stream == OutputStream::Err;
        if (anyError)
            text += tr2(de, IDS_RUN_STDERR_RED);
        text += "\n";
        if (text == shownHead_ && r->output == shownOutput_ && spans == shownSpans_ &&
            shownId_ == r->id)
            return;
        // Output that grows keeps the view where the person left it, at its end when it was there.
        QScrollBar *bar = details_->verticalScrollBar();
        const bool atEnd = bar->value() == bar->maximum();
        const int at = bar->value();
        const bool sameRun = shownId_ == r->id;
        details_->setPlainText(text);
        write_output(r->output, spans);
        shownHead_ = text;
        shownOutput_ = r->output;
        shownSpans_ = spans;
        shownId_ = r->id;
        if (sameRun)
            bar->setValue(atEnd ? bar->maximum() : at);
    }

    // The run's output in pieces: standard error, standard output, kavsh's note of what was left
    // out. A run without spans printed on standard output only.
    static std::vector<OutputSpan> output_spans(const RunInfo &r)
    {
        std::size_t covered = 0;
        for (const OutputSpan &span : r.outputSpans)
            covered += span.length;
        if (covered == r.output.size() && !r.outputSpans.empty())
            return r.outputSpans;
        if (r.output.empty())
            return {};
        return {OutputSpan{OutputStream::Out, r.output.size()}};
    }

    // Appends output to the details, standard error in the error colour, the note dimmed.
    void write_output(const std::string &output, const std::vector<OutputSpan> &spans)
    {
        QTextCursor cursor(details_->document());
        cursor.movePosition(QTextCursor::End);
        std::size_t at = 0;
        for (const OutputSpan &span : spans) {
            QTextCharFormat format;
            if (span.stream == OutputStream::Err)
                format.setForeground(error_colour());
            else if (span.stream == OutputStream::Note)
                format.setForeground(details_->palette().color(QPalette::PlaceholderText));
            cursor.insertText(printable_output(output.substr(at, span.length)), format);
            at += span.length;
        }
    }

    // Starts the selected run's command line again, from the folder it was started in.
    void run_again()
    {
        const RunInfo *r = selected();
        if (!r)
            return;
        const std::string cmdLine = r->cmdLine, destination = r->destination;
        const std::string cwd = r->cwd;
        if (!destination.empty())
            SetRunDestination(destination.c_str());
        WinExecIn(cmdLine.c_str(), SW_SHOW, cwd.c_str());
        if (!destination.empty())
            SetRunDestination(nullptr);
        followNewest_ = true;
    }

    HWND dialog_;
    QTreeWidget *list_;
    QPlainTextEdit *details_;
    QPushButton *again_, *copy_, *folder_, *close_;
    std::vector<RunInfo> runs_;
    unsigned long shownId_ = 0;
    QString shownHead_;             // the details as last shown: the lines above the output,
    std::string shownOutput_;       // the output
    std::vector<OutputSpan> shownSpans_; // and its pieces
    bool followNewest_ = true;
    bool filling_ = false;
    std::vector<std::pair<unsigned long, unsigned long>> shape_; // the list's runs and chains
    std::map<unsigned long, QTreeWidgetItem *> runItems_, chainItems_;
};

// The status line's text: elided in the middle where it does not fit, but a failed start's hint
// (the tail) stays whole as long as some of the rest can be shown beside it. text() is the
// whole line.
class StatusText : public QLabel {
public:
    explicit StatusText(QWidget *parent) : QLabel(parent)
    {
        setTextFormat(Qt::PlainText);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }

    void setLine(const QString &head, const QString &tail)
    {
        head_ = head;
        tail_ = tail;
        setText(head + tail);
    }

    // The line as drawn in width pixels.
    QString shown(int width) const
    {
        const QFontMetrics fm = fontMetrics();
        const QString whole = head_ + tail_;
        if (fm.horizontalAdvance(whole) <= width)
            return whole;
        const int room = width - fm.horizontalAdvance(tail_);
        if (!tail_.isEmpty() && room >= fm.horizontalAdvance(QString::fromUtf8("…")) * 6)
            return fm.elidedText(head_, Qt::ElideMiddle, room) + tail_;
        return fm.elidedText(whole, Qt::ElideMiddle, width);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const QRect r = contentsRect();
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(r, int(alignment()) | Qt::TextSingleLine, shown(r.width()));
    }

private:
    QString head_, tail_;
};

// ---- The status line -------------------------------------------------------------------------

class StatusLine : public QWidget {
public:
    StatusLine(QWidget *window, HWND dialog) : QWidget(window), dialog_(dialog)
    {
        setObjectName(STATUS_NAME);
        // The dialog's window paints nothing of its own (the template's background shade covers
        // its area): the strip below the template fills its own background.
        setAutoFillBackground(true);
        text_ = new StatusText(this);
        text_->setObjectName("kavsh-status-text");
        button_ = new SteelButton(this);
        button_->setObjectName("kavsh-status-runs");
        button_->setFocusPolicy(Qt::TabFocus); // Tab reaches it after the template's controls
        chain_ = new SteelButton(this);
        chain_->setObjectName("kavsh-status-chain");
        // The chain and the watch are reached from the keyboard by their keys (F5, F6), so Tab
        // goes from the template's controls to the Runs button as before.
        chain_->setFocusPolicy(Qt::NoFocus);
        watch_ = new SteelButton(this);
        watch_->setObjectName("kavsh-status-watch");
        watch_->setFocusPolicy(Qt::NoFocus);
        watch_->setCheckable(true);
        queueButton_ = new SteelButton(this);
        queueButton_->setObjectName("kavsh-status-queue");
        queueButton_->setFocusPolicy(Qt::TabFocus);
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(6, 2, 4, 2);
        layout->addWidget(text_, 1);
        layout->addWidget(chain_);
        layout->addWidget(watch_);
        layout->addWidget(button_);
        layout->addWidget(queueButton_);
        QObject::connect(button_, &QPushButton::clicked, this, [this] { open_runs(); });
        // The chain's button starts it, or stops it while it runs; the keys do the same.
        QObject::connect(chain_, &QPushButton::clicked, this,
                         [this] { act(chain_running_ ? STATUS_STOP : STATUS_CHAIN); });
        QObject::connect(watch_, &QPushButton::clicked, this, [this] {
            watch_->setChecked(watch_status().mode != WatchStatus::Off); // the program decides
            act(STATUS_WATCH);
        });
        const struct {
            QKeySequence key;
            WPARAM action;
        } keys[] = {{QKeySequence(Qt::Key_F5), STATUS_CHAIN},
                    {QKeySequence(Qt::SHIFT | Qt::Key_F5), STATUS_STOP},
                    {QKeySequence(Qt::Key_F6), STATUS_WATCH},
                    {QKeySequence(Qt::SHIFT | Qt::Key_F6), STATUS_WATCH_CHAIN}};
        for (const auto &k : keys) {
            auto *shortcut = new QShortcut(k.key, window);
            const WPARAM action = k.action;
            QObject::connect(shortcut, &QShortcut::activated, this, [this, action] { act(action); });
        }
        QObject::connect(queueButton_, &QPushButton::clicked, this, [this] { open_queue_window(dialog_); });
        // The queue window from the keyboard, wherever the focus is in the dialog's window.
        auto *key = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_J), window);
        key->setContext(Qt::WindowShortcut);
        QObject::connect(key, &QShortcut::activated, this, [this] { open_queue_window(dialog_); });
        queueItems_ = queue_items().size();
        QObject::connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
        timer_.start(TICK_MS);
        if (runs_end_fd() >= 0) {
            auto *ends = new QSocketNotifier(qintptr(runs_end_fd()), QSocketNotifier::Read, this);
            QObject::connect(ends, &QSocketNotifier::activated, this, [this] {
                runs_end_seen();
                tick();
            });
        }
        tick();
    }

    ~StatusLine() override
    {
        // The runs and queue windows belong to the dialog: they go when the dialog goes.
        delete runs_.data();
        delete queue_window();
    }

    // Both the strip's geometry and status_line_height() come from here, so the height reserved
    // and the height drawn agree as long as the window's font is the same.
    static int height_for(const QWidget *window)
    {
        return QFontMetrics(window->font()).height() + kStatusLinePadding;
    }

    // Shows the runs window (made at the first call), raised and active, at that run when it is
    // one (0: as it was). 0 when the run is no longer in the record.
    int open_runs(unsigned long run = 0)
    {
        if (!runs_) {
            runs_ = new RunsWindow(dialog_);
            runs_->setFont(QApplication::font());
        }
        const int found = run ? runs_->select_run(run) : 1;
        runs_->show();
        runs_->raise();
        runs_->activateWindow();
        return found;
    }

private:
    void act(WPARAM action)
    {
        if (IsWindow(dialog_) && !QApplication::activeModalWidget())
            ws_status_action(dialog_, action);
        version_ = ~0UL; // show the outcome at once
        tick();
    }

    void tick()
    {
        if (!IsWindow(dialog_))
            return;
        const bool de = ws_ui_german();
        button_->setText(tr2(de, IDS_RUNS_BUTTON));
        queueButton_->setText(tr2(de, IDS_QUEUE_BUTTON));
        tick_queue(de);
        const unsigned long runsVersion = runs_version();
        const unsigned long version = runsVersion + watch_version() * 0x10000UL;
        const bool changed = version != version_ || queue_version() != queueVersion_;
        version_ = version;
        const bool relabel = de != german_;
        queueVersion_ = queue_version();
        if (!changed && !running_ && !relabel)
            return;
        // While a program runs the open runs window follows its time and output, once a second.
        const bool follow = running_ && ++ticks_ % (1000 / TICK_MS) == 0;
        german_ = de;
        std::vector<RunInfo> runs = runs_snapshot(false);
        const std::vector<ChainInfo> chains = runs_chains();
        const ChainInfo *chain = latest_chain(chains);
        chain_running_ = chain && !chain->ended;
        chain_->setText(tr2(de, chain_running_ ? IDS_CHAIN_STOP : IDS_CHAIN));
        chain_->setToolTip(tr2(de, chain_running_ ? IDS_TIP_CHAIN_STOP : IDS_TIP_CHAIN));
        const WatchStatus w = watch_status();
        watch_->setText(tr2(de, IDS_WATCH));
        watch_->setChecked(w.mode != WatchStatus::Off);
        watch_->setToolTip(tr2(de, IDS_TIP_WATCH));
        running_ = false;
        // The line: the latest run and its state, then a failed start's hint (kept whole), then
        // what the watch does; the chain's note stands for its latest step.
        QString head, tail, tip;
        bool red = false;
        if (!runs.empty()) {
            const RunInfo &latest = runs.back();
            for (const RunInfo &r : runs)
                running_ = running_ || r.state == RunState::Running;
            head = run_title(latest) + " — " + state_text(latest, de);
            if (queue_running())
                head = tr2(de, IDS_QUEUE_PROGRESS).arg(QString::fromStdString(queue_progress_text(de))) +
                       head;
            const std::string hint = loader_failed_start_hint();
            if (latest.state == RunState::NotStarted && !hint.empty())
                tail = " — " + QString::fromStdString(hint);
            tip = head + tail + "\n" + printable_name(latest.cmdLine);
            red = failed(latest);
            // The chain's note tells more than its latest step, until another run starts.
            if (chain && chain->lastRun >= latest.id && !chain->note.empty()) {
                head = first_line(chain->note);
                tail.clear();
                tip = printable_name(chain->note);
                red = chain->failed;
            }
        }
        // The queue's end stays on the line until the next run starts.
        // Its counts are the tail, kept whole where the line is narrow (the German one is).
        if (queueEnded_ && runs_last_id() == queueEndRun_ && !queue_running()) {
            head = tr2(de, IDS_QUEUE_END);
            tail = QString::fromStdString(queue_summary_text(queueEnd_, de));
            tip = head + tail;
            red = queueEnd_.failed + queueEnd_.stopped + queueEnd_.interrupted > 0;
        }
        const QString watching = watch_text(w, de);
        if (!watching.isEmpty()) {
            QString &end = tail.isEmpty() ? head : tail;
            end = end.isEmpty() ? watching : end + " · " + watching;
            tip = tip.isEmpty() ? watching : tip + "\n" + watching;
        }
        text_->setLine(head, tail);
        text_->setToolTip(tip);
        QPalette p = text_->palette();
        p.setColor(QPalette::WindowText, red ? error_colour() : palette().color(QPalette::WindowText));
        text_->setPalette(p);
        if (changed) {
            notify_failures(runs, de);
            notify_chain_failure(chains, de);
        }
        if (runs_ && (changed || follow || de != shownGerman_))
            runs_->refresh();
        shownGerman_ = de;
    }

    // Runs the queue on: its ends, its next starts. A run's end becomes one line and, while the
    // window is in the background, one notification; new items show the queue window.
    void tick_queue(bool de)
    {
        QueueSummary summary;
        if (queue_tick(&summary)) {
            queueEnd_ = summary; // said in the language of the moment it is shown
            queueEnded_ = true;
            queueEndRun_ = runs_last_id(); // the line's until another run starts
            if (!window()->isActiveWindow()) {
                QApplication::alert(window());
                send_notification(tr2(de, IDS_QUEUE_NOTICE),
                                  QString::fromStdString(queue_summary_text(summary, de)));
            }
        }
        if (queue_items().size() > queueItems_)
            open_queue_window(dialog_);
        queueItems_ = queue_items().size();
        refresh_queue_window();
        bool busy = queue_running();
        for (const QueueItem &it : queue_items())
            busy = busy || it.state == QueueState::Running;
        const int interval = busy && runs_end_fd() < 0 ? QUEUE_TICK_MS : TICK_MS;
        if (timer_.interval() != interval)
            timer_.setInterval(interval);
    }

    // A run of a queue item: the queue's end is told once for all of them.
    static bool queue_run_of(const RunInfo &r)
    {
        for (const QueueItem &it : queue_items())
            if (it.dest == r.destination)
                return true;
        return false;
    }

    // A converter run that failed since the last look, while kavsh's window is not the active
    // one: the desktop is told (its notification service where there is one); a queue item's
    // run is told with the queue's end instead.
    void notify_failures(const std::vector<RunInfo> &runs, bool de)
    {
        std::set<unsigned long> ended;
        for (const RunInfo &r : runs) {
            if (r.state == RunState::Running)
                continue;
            ended.insert(r.id);
            if (ended_.count(r.id) || r.destination.empty() || !failed(r) ||
                window()->isActiveWindow() || queue_run_of(r))
                continue;
            QApplication::alert(window());
            // Notification servers may read the body as markup: a name's "&" or "<i>" is text.
            send_notification(tr2(de, IDS_RUN_FAILED_NOTICE),
                              (run_title(r) + " — " + state_text(r, de)).toHtmlEscaped());
        }
        ended_.swap(ended); // only the runs still listed, so the set stays small
    }

    // A chain that ended failed since the last look, while kavsh's window is not the active one.
    void notify_chain_failure(const std::vector<ChainInfo> &chains, bool de)
    {
        for (const ChainInfo &c : chains) {
            if (!c.ended || c.id <= chainSeen_)
                continue;
            chainSeen_ = c.id;
            if (!c.failed || window()->isActiveWindow())
                continue;
            QApplication::alert(window());
            send_notification(tr2(de, IDS_CHAIN_FAILED_NOTICE),
                              printable_name(c.note).toHtmlEscaped());
        }
    }

    static void send_notification(const QString &summary, const QString &body)
    {
#ifdef KAVSH_HAVE_DBUS
        QDBusConnection bus = QDBusConnection::sessionBus();
        // Without a session bus the notification is dropped quietly; the window alert has already
        // been given.
        if (!bus.isConnected())
            return;
        // Sent without waiting for an answer: a slow or missing service never holds the dialog.
        QDBusMessage call = QDBusMessage::createMethodCall(
            "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
            "org.freedesktop.Notifications", "Notify");
        // The order and types must match the Notify signature, hence 0u rather than 0. That 0
        // replaces no earlier notification, and -1 leaves the display time to the service.
        call << QString("kavsh") << 0u << QString("kavsh") << summary << body << QStringList()
             << QVariantMap() << -1;
        bus.asyncCall(call);
#else
        (void)summary;
        (void)body;
#endif
    }

    HWND dialog_;
    StatusText *text_;
    QPushButton *button_;
    QPushButton *queueButton_;
    QPushButton *chain_;
    QPushButton *watch_;
    bool chain_running_ = false;
    unsigned long chainSeen_ = 0; // chains up to this one have been looked at
    QTimer timer_;
    std::size_t queueItems_ = 0;
    unsigned long queueVersion_ = 0, queueEndRun_ = 0;
    QueueSummary queueEnd_;
    bool queueEnded_ = false;
    QPointer<RunsWindow> runs_;
    unsigned long version_ = ~0UL;
    std::set<unsigned long> ended_; // runs seen ended
    bool running_ = false;
    bool german_ = false;
    bool shownGerman_ = false;
    unsigned ticks_ = 0;
};

} // namespace


void attach_status_line(QWidget *dialogWindow, HWND dialog)
{
    // Only direct children are searched, so a widget of the same name deeper in the window does
    // not count.
    if (dialogWindow->findChild<QWidget *>(STATUS_NAME, Qt::FindDirectChildrenOnly))
        return;
    auto *line = new StatusLine(dialogWindow, dialog);
    mark_status_bar(line);
    // The size comes from the window system's client area, not from the widget. A client area of
    // 400 by 300 puts the line at y 300, 400 wide, directly below the template.
    const RECT client = ws_client_rect_on_screen(dialog);
    const int w = client.right - client.left;
    const int h = client.bottom - client.top;
    line->setGeometry(0, h, w, StatusLine::height_for(dialogWindow));
    // A child added to a window that is already visible stays hidden until it is shown explicitly.
    line->show();
}

int status_line_height(const QWidget *dialogWindow)
{
    return dialogWindow->findChild<QWidget *>(STATUS_NAME, Qt::FindDirectChildrenOnly)
               ? StatusLine::height_for(dialogWindow)
               : 0;
}

QString status_line_shown(const QWidget *dialogWindow)
{
    const auto *text = dynamic_cast<const StatusText *>(
        dialogWindow->findChild<const QLabel *>("kavsh-status-text"));
    return text ? text->shown(text->contentsRect().width()) : QString();
}

int show_run(HWND dialog, unsigned long run)
{
    QWidget *window = widget_for(dialog);
    auto *line = window ? dynamic_cast<StatusLine *>(window->findChild<QWidget *>(
                              STATUS_NAME, Qt::FindDirectChildrenOnly))
                        : nullptr;
    return line && run ? line->open_runs(run) : 0;
}

QString printable_output(const std::string &bytes)
{
    return printable(QString::fromUtf8(bytes.data(), qsizetype(bytes.size())));
}

QString printable_name(const std::string &bytes) { return printable(readable_text(bytes)); }

QString printable(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u == '\n' || u == '\t')
            out += c;
        else if (u < 0x20)
            out += QChar(char16_t(0x2400 + u)); // ␀ ␛ ␍ ...
        else if (u == 0x7f)
            out += QChar(char16_t(0x2421));     // ␡
        else if (u >= 0x80 && u < 0xa0)
            out += QChar(char16_t(0xfffd));     // C1 controls
        else if (u == 0x202a || u == 0x202b || u == 0x202d || u == 0x202e ||
                 (u >= 0x2066 && u <= 0x2069))
            out += QChar(char16_t(0xfffd));     // direction overrides that would reorder the text
        else
            out += c;
    }
    return out;
}

} // namespace kavsh_qt
