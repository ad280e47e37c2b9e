#include "platform/qt/runs_view.h"

#include "platform/qt/accessible.h"

#include "platform/loader/loader.h"
#include "platform/loader/run_store.h"
#include "platform/loader/runs.h"
#include "platform/os/watch.h"
#include "platform/qt/metrics.h"
#include "platform/qt/widgets.h"

#include <QApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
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
namespace {

enum { TICK_MS = 250 };
const char STATUS_NAME[] = "kavsh-status-line";

QString tr2(bool de, const char *germanText, const char *englishText)
{
    return QString::fromUtf8(de ? germanText : englishText);
}

QString base_name(const std::string &path)
{
    std::size_t slash = path.rfind('/');
    return printable_output(slash == std::string::npos ? path : path.substr(slash + 1));
}

// "kav386: manual.k": the program and the file it was given (its last word).
QString run_title(const RunInfo &r)
{
    QString title = base_name(r.program);
    if (!r.args.empty() && !r.args.back().empty())
        title += ": " + base_name(r.args.back());
    return title;
}

bool failed(const RunInfo &r)
{
    return r.state == RunState::NotStarted || r.state == RunState::Signalled ||
           (r.state == RunState::Exited && r.exitCode != 0);
}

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
        return tr2(de, "läuft seit %1 s", "running %1 s").arg(int(r.seconds));
    case RunState::Exited:
        if (r.exitCode == 0)
            return tr2(de, "fertig nach %1 s", "finished in %1 s").arg(seconds_text(de, r.seconds));
        return tr2(de, "fehlgeschlagen: %1", "failed: %1").arg(why);
    case RunState::Signalled:
        return tr2(de, "fehlgeschlagen: %1", "failed: %1").arg(why);
    case RunState::NotStarted:
        return tr2(de, "konnte nicht starten: %1", "could not start: %1").arg(why);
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
    return printable_output(text.substr(0, text.find('\n')));
}

// What the watch does, for the status line: "watching doc.k", "polling doc.k every 0.5 s (nfs)".
QString watch_text(const WatchStatus &w, bool de)
{
    if (w.mode == WatchStatus::Off)
        return QString();
    const QString doc = base_name(w.doc);
    if (w.waiting)
        return tr2(de, "wartet auf %1", "waiting for %1").arg(doc);
    if (w.mode == WatchStatus::Events)
        return tr2(de, "beobachtet %1", "watching %1").arg(doc);
    QString why;
    switch (w.reason) {
    case WatchStatus::Asked: why = tr2(de, "so eingestellt", "as set"); break;
    case WatchStatus::NoEvents: why = QString::fromStdString(w.fsType); break;
    case WatchStatus::Limit: why = tr2(de, "inotify-Grenze erreicht", "inotify limit reached"); break;
    case WatchStatus::Failed: why = tr2(de, "keine Beobachtung möglich", "no watch possible"); break;
    }
    return tr2(de, "fragt %1 alle 0,5 s ab (%2)", "polling %1 every 0.5 s (%2)").arg(doc, why);
}

// ---- The runs window -------------------------------------------------------------------------

class RunsWindow : public QWidget {
public:
    RunsWindow() : QWidget(nullptr, Qt::Window)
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
        folder_ = new QPushButton;
        folder_->setObjectName("kavsh-runs-folder");
        auto *split = new QSplitter(Qt::Vertical);
        split->addWidget(list_);
        split->addWidget(details_);
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(split);
        auto *row = new QHBoxLayout;
        row->addStretch();
        row->addWidget(folder_);
        layout->addLayout(row);
        resize(720, 480);
        QObject::connect(list_, &QTreeWidget::currentItemChanged, this, [this] { show_selected(); });
        QObject::connect(folder_, &QPushButton::clicked, this, [] {
            const QString folder = QString::fromStdString(run_store_folder());
            QDir().mkpath(folder);
            QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
        });
        refresh();
    }

    // Lists the runs again (newest first), keeping the selected one selected.
    void refresh()
    {
        const bool de = ws_ui_german();
        setWindowTitle(tr2(de, "KAV Shell – Läufe", "KAV Shell – Runs"));
        folder_->setText(tr2(de, "Protokollordner öffnen", "Open record folder"));
        list_->setHeaderLabels({tr2(de, "Zeit", "Time"), tr2(de, "Programm", "Program"),
                                tr2(de, "Datei", "File"), tr2(de, "Status", "Status"),
                                tr2(de, "Dauer", "Duration")});
        unsigned long selected = 0;
        if (QTreeWidgetItem *item = list_->currentItem())
            selected = item->data(0, Qt::UserRole).toULongLong();
        runs_ = runs_snapshot(true);
        const std::vector<ChainInfo> chains = runs_chains();
        list_->clear();
        list_->setRootIsDecorated(!chains.empty());
        std::map<unsigned long, QTreeWidgetItem *> chainItems;
        QTreeWidgetItem *current = nullptr;
        for (auto it = runs_.rbegin(); it != runs_.rend(); ++it) {
            const RunInfo &r = *it;
            const QDateTime started = QDateTime::fromMSecsSinceEpoch(
                std::chrono::duration_cast<std::chrono::milliseconds>(r.started.time_since_epoch())
                    .count());
            const QString file = r.args.empty() ? QString() : base_name(r.args.back());
            const QString duration = r.state == RunState::NotStarted
                                         ? QString()
                                         : seconds_text(de, r.seconds) + " s";
            auto *item = new QTreeWidgetItem({started.toString("yyyy-MM-dd HH:mm:ss"),
                                              base_name(r.program), file, state_text(r, de),
                                              duration});
            item->setData(0, Qt::UserRole, qulonglong(r.id));
            if (failed(r))
                item->setForeground(3, error_colour());
            QTreeWidgetItem *chainItem = nullptr;
            if (r.chain) {
                auto found = chainItems.find(r.chain);
                if (found != chainItems.end()) {
                    chainItem = found->second;
                } else {
                    // The chain's entry: its file and what it came to; its steps below it.
                    for (const ChainInfo &c : chains)
                        if (c.id == r.chain) {
                            chainItem = new QTreeWidgetItem(
                                {started.toString("yyyy-MM-dd HH:mm:ss"), tr2(de, "Kette", "Chain"),
                                 printable_output(c.title), first_line(c.note), QString()});
                            chainItem->setToolTip(3, printable_output(c.note));
                            if (c.failed)
                                chainItem->setForeground(3, error_colour());
                            chainItem->setData(0, Qt::UserRole, qulonglong(r.id));
                            list_->addTopLevelItem(chainItem);
                            chainItem->setExpanded(true);
                            chainItems[r.chain] = chainItem;
                        }
                }
            }
            if (chainItem)
                chainItem->insertChild(0, item); // steps in start order
            else
                list_->addTopLevelItem(item);
            if (r.id == selected || (!current && selected == 0))
                current = item;
        }
        if (!current && list_->topLevelItemCount() > 0)
            current = list_->topLevelItem(0);
        list_->setCurrentItem(current);
        show_selected();
    }

private:
    void show_selected()
    {
        const bool de = ws_ui_german();
        QTreeWidgetItem *item = list_->currentItem();
        const unsigned long id = item ? item->data(0, Qt::UserRole).toULongLong() : 0;
        for (const RunInfo &r : runs_) {
            if (r.id != id)
                continue;
            QString text = tr2(de, "Kommandozeile: ", "Command line: ") +
                           printable_output(r.cmdLine) + "\n" + tr2(de, "Ordner: ", "Folder: ") +
                           printable_output(r.cwd) + "\n" + state_text(r, de) + "\n";
            if (!r.outputFile.empty())
                text += tr2(de, "Ausgabe in: ", "Output in: ") + printable_output(r.outputFile) + "\n";
            if (!r.captured && r.state != RunState::NotStarted)
                text += tr2(de, "(Ausgabe nicht aufgezeichnet: zu viele laufende Programme)\n",
                            "(output not kept: too many programs running)\n");
            text += "\n" + printable_output(r.output);
            details_->setPlainText(text);
            return;
        }
        details_->clear();
    }

    QTreeWidget *list_;
    QPlainTextEdit *details_;
    QPushButton *folder_;
    std::vector<RunInfo> runs_;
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
        text_ = new QLabel(this);
        text_->setObjectName("kavsh-status-text");
        text_->setTextFormat(Qt::PlainText);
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
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(6, 2, 4, 2);
        layout->addWidget(text_, 1);
        layout->addWidget(chain_);
        layout->addWidget(watch_);
        layout->addWidget(button_);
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
        QObject::connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
        timer_.start(TICK_MS);
        tick();
    }

    ~StatusLine() override
    {
        // The runs window belongs to the dialog: it goes when the dialog goes.
        delete runs_.data();
    }

    static int height_for(const QWidget *window)
    {
        return QFontMetrics(window->font()).height() + kStatusLinePadding;
    }

private:
    void act(WPARAM action)
    {
        if (IsWindow(dialog_) && !QApplication::activeModalWidget())
            ws_status_action(dialog_, action);
        version_ = ~0UL; // show the outcome at once
        tick();
    }

    void open_runs()
    {
        if (!runs_) {
            runs_ = new RunsWindow;
            runs_->setFont(QApplication::font());
        }
        runs_->show();
        runs_->raise();
        runs_->activateWindow();
    }

    void tick()
    {
        if (!IsWindow(dialog_))
            return;
        const bool de = ws_ui_german();
        button_->setText(tr2(de, "Läufe…", "Runs…"));
        const unsigned long version = runs_version() + watch_version() * 0x10000UL;
        const bool changed = version != version_;
        version_ = version;
        if (!changed && !running_ && de == german_)
            return;
        german_ = de;
        std::vector<RunInfo> runs = runs_snapshot(false);
        const std::vector<ChainInfo> chains = runs_chains();
        const ChainInfo *chain = latest_chain(chains);
        chain_running_ = chain && !chain->ended;
        chain_->setText(chain_running_ ? tr2(de, "Anhalten", "Stop") : tr2(de, "Kette", "Chain"));
        chain_->setToolTip(chain_running_ ? tr2(de, "Die laufende Kette anhalten (Umschalt+F5)",
                                                "Stop the running chain (Shift+F5)")
                                          : tr2(de, "Konverter und die Programme des Formats nacheinander (F5)",
                                                "The converter and the format's programs in turn (F5)"));
        const WatchStatus w = watch_status();
        watch_->setText(tr2(de, "Beobachten", "Watch"));
        watch_->setChecked(w.mode != WatchStatus::Off);
        watch_->setToolTip(tr2(de, "Bei jedem Speichern der Quelldatei konvertieren (F6)",
                               "Convert at every save of the source (F6)"));
        running_ = false;
        QString text;
        bool red = false;
        if (!runs.empty()) {
            const RunInfo &latest = runs.back();
            running_ = latest.state == RunState::Running;
            text = run_title(latest) + " — " + state_text(latest, de);
            const std::string hint = loader_failed_start_hint();
            if (latest.state == RunState::NotStarted && !hint.empty())
                text += " — " + QString::fromStdString(hint);
            text_->setToolTip(printable_output(latest.cmdLine));
            red = failed(latest);
            // The chain's note tells more than its latest step, until another run starts.
            if (chain && chain->lastRun >= latest.id && !chain->note.empty()) {
                text = first_line(chain->note);
                text_->setToolTip(printable_output(chain->note));
                red = chain->failed;
            }
        }
        const QString watching = watch_text(w, de);
        if (!watching.isEmpty())
            text = text.isEmpty() ? watching : text + " · " + watching;
        text_->setText(text);
        QPalette p = text_->palette();
        p.setColor(QPalette::WindowText, red ? error_colour() : palette().color(QPalette::WindowText));
        text_->setPalette(p);
        if (changed) {
            notify_failures(runs, de);
            notify_chain_failure(chains, de);
            if (runs_)
                runs_->refresh();
        }
    }

    // A converter run that failed since the last look, while kavsh's window is not the active
    // one: the desktop is told (its notification service where there is one).
    void notify_failures(const std::vector<RunInfo> &runs, bool de)
    {
        std::set<unsigned long> ended;
        for (const RunInfo &r : runs) {
            if (r.state == RunState::Running)
                continue;
            ended.insert(r.id);
            if (ended_.count(r.id) || r.destination.empty() || !failed(r) ||
                window()->isActiveWindow())
                continue;
            QApplication::alert(window());
            send_notification(tr2(de, "KAV-Lauf fehlgeschlagen", "KAV run failed"),
                              run_title(r) + " — " + state_text(r, de));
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
            send_notification(tr2(de, "KAV-Kette angehalten", "KAV chain stopped"),
                              printable_output(c.note));
        }
    }

    static void send_notification(const QString &summary, const QString &body)
    {
#ifdef KAVSH_HAVE_DBUS
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected())
            return;
        // Sent without waiting for an answer: a slow or missing service never holds the dialog.
        QDBusMessage call = QDBusMessage::createMethodCall(
            "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
            "org.freedesktop.Notifications", "Notify");
        call << QString("kavsh") << 0u << QString("kavsh") << summary << body << QStringList()
             << QVariantMap() << -1;
        bus.asyncCall(call);
#else
        (void)summary;
        (void)body;
#endif
    }

    HWND dialog_;
    QLabel *text_;
    QPushButton *button_;
    QPushButton *chain_;
    QPushButton *watch_;
    bool chain_running_ = false;
    unsigned long chainSeen_ = 0; // chains up to this one have been looked at
    QTimer timer_;
    QPointer<RunsWindow> runs_;
    unsigned long version_ = ~0UL;
    std::set<unsigned long> ended_; // runs seen ended
    bool running_ = false;
    bool german_ = false;
};

} // namespace


void attach_status_line(QWidget *dialogWindow, HWND dialog)
{
    if (dialogWindow->findChild<QWidget *>(STATUS_NAME, Qt::FindDirectChildrenOnly))
        return;
    auto *line = new StatusLine(dialogWindow, dialog);
    mark_status_bar(line);
    const RECT client = ws_client_rect_on_screen(dialog);
    const int w = client.right - client.left;
    const int h = client.bottom - client.top;
    line->setGeometry(0, h, w, StatusLine::height_for(dialogWindow));
    line->show();
}

int status_line_height(const QWidget *dialogWindow)
{
    return dialogWindow->findChild<QWidget *>(STATUS_NAME, Qt::FindDirectChildrenOnly)
               ? StatusLine::height_for(dialogWindow)
               : 0;
}

QString printable_output(const std::string &bytes)
{
    const QString text = QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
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
