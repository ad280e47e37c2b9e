#include "platform/qt/queue_view.h"

#include "platform/kavsh.h"
#include "platform/loader/queue.h"
#include "platform/loader/run_store.h"
#include "platform/loader/runs.h"
#include "platform/qt/boxes.h"
#include "platform/qt/runs_view.h"
#include "platform/winsys/frontend.h"
#include "platform/winsys/resources.h"
#include "resource.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <map>

namespace kavsh_qt {
namespace {

// The dialog's control of that name in resource.h ("IDC_SOURCE"), or null.
HWND named_control(HWND dialog, const char *name)
{
    for (std::size_t i = 0; i < kControlNameCount; ++i)
        if (std::string(kControlNames[i].name) == name)
            return GetDlgItem(dialog, kControlNames[i].id);
    return nullptr;
}

// The formats to add the source in: the dialog's format buttons as a list to check, the one
// chosen in the dialog checked. The answer is WM_QUEUEDOCUMENTS's mask; 0 after a cancel.
unsigned long ask_formats(QWidget *parent, HWND dialog, bool de)
{
    QDialog ask(parent);
    ask.setObjectName("kavsh-queue-formats");
    ask.setWindowTitle(tr2(de, IDS_QUEUE_FORMATS_WINDOW));
    auto *list = new QListWidget;
    list->setObjectName("kavsh-queue-formats-list");
    list->setAccessibleName(tr2(de, IDS_QUEUE_FORMATS));
    for (int id = 1101; id <= 1117; ++id) {
        HWND button = GetDlgItem(dialog, id);
        if (!button)
            continue;
        auto *row = new QListWidgetItem(QString::fromStdString(ws_text(button)), list);
        row->setData(Qt::UserRole, id);
        row->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        row->setCheckState(ws_check_state(button) == 1 ? Qt::Checked : Qt::Unchecked);
    }
    list->setCurrentRow(0);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &ask, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &ask, &QDialog::reject);
    auto *layout = new QVBoxLayout(&ask);
    layout->addWidget(list);
    layout->addWidget(buttons);
    if (ask.exec() != QDialog::Accepted)
        return 0;
    unsigned long mask = 0;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked)
            mask |= 1ul << (list->item(i)->data(Qt::UserRole).toInt() - 1101);
    return mask;
}

class QueueWindow : public QWidget {
public:
    explicit QueueWindow(HWND dialog) : QWidget(nullptr, Qt::Window), dialog_(dialog)
    {
        setObjectName("kavsh-queue-window");
        auto *buttons = new QHBoxLayout;
        const char *const names[] = {"start", "stop", "skip", "retry", "remove", "retry-failed",
                                     "add-formats", "show-run"};
        for (int i = 0; i < BUTTONS; ++i) {
            button_[i] = new QPushButton;
            button_[i]->setObjectName(QString("kavsh-queue-") + names[i]);
            button_[i]->setAutoDefault(false);
            buttons->addWidget(button_[i]);
            QObject::connect(button_[i], &QPushButton::clicked, this, [this, i] { act(i); });
        }
        buttons->addStretch();
        parallelLabel_ = new QLabel;
        parallel_ = new QSpinBox;
        parallel_->setObjectName("kavsh-queue-parallel");
        parallel_->setRange(1, queue_parallel_max());
        parallelLabel_->setBuddy(parallel_);
        buttons->addWidget(parallelLabel_);
        buttons->addWidget(parallel_);
        QObject::connect(parallel_, &QSpinBox::valueChanged, this, [](int n) {
            queue_set_parallel(n);
        });
        chain_ = new QCheckBox;
        chain_->setObjectName("kavsh-queue-chain");
        QObject::connect(chain_, &QCheckBox::toggled, this, [](bool on) { queue_set_chain(on); });
        list_ = new QTreeWidget;
        list_->setObjectName("kavsh-queue-list");
        list_->setRootIsDecorated(false);
        list_->setColumnCount(5);
        // Columns sized to their contents when the list is built, the state's taking the rest:
        // a state's change while the queue runs lays out no other row.
        list_->setUniformRowHeights(true);
        list_->header()->setStretchLastSection(true);
        QObject::connect(list_, &QTreeWidget::currentItemChanged, this, [this] { enable(); });
        // Enter or a double click on an item shows its run, as the Show run button does.
        QObject::connect(list_, &QTreeWidget::itemActivated, this, [this] {
            if (button_[SHOW_RUN]->isEnabled())
                act(SHOW_RUN);
        });
        progress_ = new QLabel;
        progress_->setObjectName("kavsh-queue-progress");
        progress_->setTextFormat(Qt::PlainText);
        auto *layout = new QVBoxLayout(this);
        layout->addLayout(buttons);
        layout->addWidget(chain_);
        layout->addWidget(list_);
        layout->addWidget(progress_);
        resize(760, 420);
        refresh(true);
    }

    // Lists the items again when the queue or the language changed, keeping the selection.
    void refresh(bool always = false)
    {
        const bool de = ws_ui_german();
        if (!always && queue_version() == version_ && de == german_) {
            enable(); // the dialog's source may have changed
            return;
        }
        version_ = queue_version();
        german_ = de;
        setWindowTitle(tr2(de, IDS_QUEUE_WINDOW));
        const unsigned texts[BUTTONS] = {IDS_QUEUE_START,  IDS_QUEUE_STOP,
                                         IDS_QUEUE_SKIP,   IDS_QUEUE_RETRY,
                                         IDS_QUEUE_REMOVE, IDS_QUEUE_RETRY_FAILED,
                                         IDS_QUEUE_ADD_FORMATS,  IDS_QUEUE_SHOW_RUN};
        for (int i = 0; i < BUTTONS; ++i)
            button_[i]->setText(tr2(de, texts[i]));
        button_[SHOW_RUN]->setAccessibleName(tr2(de, IDS_QUEUE_SHOW_RUN_NAME));
        button_[SHOW_RUN]->setAccessibleDescription(tr2(de, IDS_QUEUE_SHOW_RUN_PURPOSE));
        button_[SHOW_RUN]->setToolTip(tr2(de, IDS_QUEUE_SHOW_RUN_PURPOSE));
        parallelLabel_->setText(tr2(de, IDS_QUEUE_AT_ONCE));
        parallel_->setAccessibleName(tr2(de, IDS_QUEUE_AT_ONCE_PURPOSE));
        parallel_->setValue(queue_parallel());
        chain_->setText(tr2(de, IDS_QUEUE_CHAIN));
        chain_->setAccessibleName(tr2(de, IDS_QUEUE_CHAIN).remove('&'));
        chain_->setAccessibleDescription(tr2(de, IDS_QUEUE_CHAIN_PURPOSE));
        chain_->setToolTip(tr2(de, IDS_QUEUE_CHAIN_PURPOSE));
        {
            const QSignalBlocker quiet(chain_);
            chain_->setChecked(queue_chain());
        }
        list_->setAccessibleName(tr2(de, IDS_QUEUE_ITEMS));
        list_->setHeaderLabels({"#", tr2(de, IDS_QUEUE_SOURCE), tr2(de, IDS_QUEUE_FORMAT),
                                tr2(de, IDS_QUEUE_DEST), tr2(de, IDS_QUEUE_STATE)});
        const unsigned long selected = selected_id();
        if (update_rows(de)) {
            show_progress(de);
            return;
        }
        list_->clear();
        QTreeWidgetItem *current = nullptr;
        for (const QueueItem &it : queue_items()) {
            auto *row = new QTreeWidgetItem(
                {QString::number(it.id), printable_output(it.source), QString::fromStdString(it.format),
                 printable_output(it.dest), QString::fromStdString(queue_state_text(it, de))});
            row->setData(0, Qt::UserRole, qulonglong(it.id));
            if (it.state == QueueState::Failed)
                row->setForeground(4, QColor(0xb0, 0x00, 0x00));
            list_->addTopLevelItem(row);
            if (it.id == selected)
                current = row;
        }
        if (!current && list_->topLevelItemCount() > 0)
            current = list_->topLevelItem(0);
        list_->setCurrentItem(current);
        for (int c = 0; c < 4; ++c)
            list_->resizeColumnToContents(c);
        show_progress(de);
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Escape) {
            close();
            return;
        }
        if (event->key() == Qt::Key_Delete && list_->hasFocus()) {
            act(REMOVE);
            return;
        }
        QWidget::keyPressEvent(event);
    }

private:
    enum { START, STOP, SKIP, RETRY, REMOVE, RETRY_FAILED, ADD_FORMATS, SHOW_RUN, BUTTONS };

    // The dialog's source, in every format checked, as one step of the program's.
    void add_in_formats()
    {
        HWND source = named_control(dialog_, "IDC_SOURCE");
        if (!IsWindow(dialog_) || !source || ws_text(source).empty())
            return;
        const unsigned long formats = ask_formats(this, dialog_, ws_ui_german());
        if (formats == 0)
            return;
        const std::string name = ws_text(source);
        SendMessage(dialog_, WM_QUEUEDOCUMENTS, static_cast<WPARAM>(formats),
                    reinterpret_cast<LPARAM>(name.c_str()));
    }

    // While the list holds the same items in the same order (a run going on), only their states
    // change: the rows stay, so a long list is not built again at every change. false: it must be.
    bool update_rows(bool de)
    {
        const std::vector<QueueItem> &items = queue_items();
        if (list_->topLevelItemCount() != qsizetype(items.size()))
            return false;
        for (std::size_t i = 0; i < items.size(); ++i)
            if (list_->topLevelItem(int(i))->data(0, Qt::UserRole).toULongLong() != items[i].id)
                return false;
        for (std::size_t i = 0; i < items.size(); ++i) {
            QTreeWidgetItem *row = list_->topLevelItem(int(i));
            const QString state = QString::fromStdString(queue_state_text(items[i], de));
            if (row->text(4) != state) {
                row->setText(4, state);
                row->setForeground(4, items[i].state == QueueState::Failed ? QColor(0xb0, 0x00, 0x00)
                                                                          : palette().color(QPalette::Text));
            }
        }
        return true;
    }

    void show_progress(bool de)
    {
        const QString progress = QString::fromStdString(queue_progress_text(de));
        progress_->setText(progress);
        progress_->setAccessibleName(tr2(de, IDS_QUEUE_PROGRESS_PURPOSE) + progress);
        enable();
    }

    unsigned long selected_id() const
    {
        QTreeWidgetItem *item = list_->currentItem();
        return item ? item->data(0, Qt::UserRole).toULongLong() : 0;
    }

    const QueueItem *selected() const
    {
        const unsigned long id = selected_id();
        for (const QueueItem &it : queue_items())
            if (it.id == id)
                return &it;
        return nullptr;
    }

    void act(int which)
    {
        const unsigned long id = selected_id();
        switch (which) {
        case START: queue_start(); break;
        case STOP: queue_stop(id); break;
        case SKIP: queue_skip(id); break;
        case RETRY: queue_retry(id); break;
        case REMOVE: queue_remove(id); break;
        case RETRY_FAILED: queue_retry_failed(); break;
        case ADD_FORMATS: add_in_formats(); break;
        case SHOW_RUN:
            if (const QueueItem *it = selected())
                show_item_run(*it);
            return; // the runs window has the focus now; the queue has not changed
        }
        refresh();
    }

    // The item's run in the runs window: this session's, or one of an earlier session read back
    // from the record on disk (once; then shown as this session's runs are), or a box saying it
    // is no longer in the record.
    void show_item_run(const QueueItem &it)
    {
        if (in_record(it.run)) {
            show_run(dialog_, it.run);
            return;
        }
        const auto key = std::make_pair(it.runStarted, it.runPid);
        auto known = recalled_.find(key);
        if (known == recalled_.end() || !in_record(known->second)) {
            RunInfo run;
            if (!run_store_find(run_store_folder(), it.runStarted, it.runPid, run)) {
                const bool de = ws_ui_german();
                qt_message_box(dialog_, tr2(de, IDS_QUEUE_RUN_GONE).toStdString().c_str(),
                               tr2(de, IDS_QUEUE_WINDOW).toStdString().c_str(),
                               MB_OK | MB_ICONINFORMATION);
                return;
            }
            known = recalled_.insert_or_assign(key, runs_recall(std::move(run))).first;
        }
        show_run(dialog_, known->second);
    }

    // 1 when that run (0: none) is still in the run record, so the runs window can show it.
    static bool in_record(unsigned long run)
    {
        if (run == 0)
            return false;
        for (const RunInfo &r : runs_snapshot(false))
            if (r.id == run)
                return true;
        return false;
    }

    // Each button is enabled where it would act; a button losing the focus hands it to the list.
    void enable()
    {
        const QueueItem *it = selected();
        const QueueState s = it ? it->state : QueueState::Waiting;
        bool waiting = false, failed = false;
        for (const QueueItem &i : queue_items()) {
            waiting = waiting || i.state == QueueState::Waiting;
            failed = failed || i.state == QueueState::Failed;
        }
        const bool on[BUTTONS] = {
            waiting,
            it && s == QueueState::Running && !it->stopping,
            it && (s == QueueState::Waiting || s == QueueState::Running),
            it && s != QueueState::Waiting && s != QueueState::Running,
            it && s != QueueState::Running,
            failed,
            IsWindow(dialog_) && named_control(dialog_, "IDC_SOURCE") &&
                !ws_text(named_control(dialog_, "IDC_SOURCE")).empty(),
            it && (in_record(it->run) || !it->runStarted.empty())};
        for (int i = 0; i < BUTTONS; ++i) {
            if (!on[i] && button_[i]->hasFocus())
                list_->setFocus(Qt::OtherFocusReason);
            button_[i]->setEnabled(on[i]);
        }
    }

    HWND dialog_;
    QPushButton *button_[BUTTONS];
    QLabel *parallelLabel_;
    QSpinBox *parallel_;
    QCheckBox *chain_;
    QTreeWidget *list_;
    QLabel *progress_;
    unsigned long version_ = 0;
    bool german_ = false;
    // The runs of earlier sessions read back for Show run: their ids among this session's, by
    // the start and pid that name them in the record.
    std::map<std::pair<std::string, int>, unsigned long> recalled_;
};

QPointer<QueueWindow> window_;

} // namespace

QWidget *open_queue_window(HWND dialog)
{
    if (!window_) {
        window_ = new QueueWindow(dialog);
        window_->setFont(QApplication::font());
    }
    window_->refresh(true);
    window_->show();
    window_->raise();
    window_->activateWindow();
    return window_;
}

QWidget *queue_window() { return window_; }

void refresh_queue_window()
{
    queue_set_note_language(ws_ui_german());
    if (window_)
        window_->refresh();
}

} // namespace kavsh_qt
