// The queue in the real window: several dropped documents become items, the queue window opens
// and is worked by the keyboard, and the queue's end is one line on the status line.
#include "harness.h"

#include "platform/kavsh.h"
#include "platform/loader/loader.h"
#include "platform/loader/queue.h"
#include "platform/loader/queue_file.h"
#include "platform/loader/runs.h"
#include "platform/qt/registry.h"
#include "resource.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDropEvent>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <QUrl>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

QWidget *dialog_window() { return kavsh_qt::widget_for(qt_test::dialog()); }

QWidget *queue_window()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == "kavsh-queue-window" && w->isVisible())
            return w;
    return nullptr;
}

QLabel *status_text() { return dialog_window()->findChild<QLabel *>("kavsh-status-text"); }

// A converter that fails on bad.k and converts anything else.
std::string prepare(const std::string &dir)
{
    qt_test::write_file(dir + "/kav386", "#!/bin/sh\nfor last; do :; done\n"
                                         "case $last in *bad.k) exit 3 ;; esac\nexit 0\n", 0755);
    qt_test::write_file(dir + "/good.k", "text\n");
    qt_test::write_file(dir + "/bad.k", "text\n");
    const std::string config = qt_test::fresh_dir("config");
    qt_test::write_file(config + "/kavsh.ini", "[KAV]\nApp=" + dir + "/kav386\n");
    return config;
}

void drop(QWidget *window, const QList<QUrl> &urls)
{
    QMimeData data;
    data.setUrls(urls);
    const QPointF at(window->rect().center());
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &enter);
    QDropEvent event(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &event);
}

TEST(QueueWindow, DroppedDocumentsRunFromTheKeyboardAndTheEndIsOneLine)
{
    const std::string state = qt_test::fresh_dir("state");
    qt_test::EnvScope env("XDG_STATE_HOME", state);
    const std::string dir = qt_test::fresh_dir("docs");
    const std::string config = prepare(dir);
    qt_test::run_kavsh([&] {
        QWidget *dlg = dialog_window();
        ASSERT_NE(dlg, nullptr);
        drop(dlg, {QUrl::fromLocalFile(QString::fromStdString(dir + "/good.k")),
                   QUrl::fromLocalFile(QString::fromStdString(dir + "/bad.k"))});
        ASSERT_EQ(queue_items().size(), 2u) << "two documents, two items ";
        // The window opens by itself for new items.
        QWidget *w = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (w = queue_window()) != nullptr; }, 5000));
        auto *list = w->findChild<QTreeWidget *>("kavsh-queue-list");
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->topLevelItemCount(), 2);
        EXPECT_EQ(list->topLevelItem(0)->text(4), "waiting");
        EXPECT_EQ(list->accessibleName(), "Queue items");
        auto *progress = w->findChild<QLabel *>("kavsh-queue-progress");
        EXPECT_EQ(progress->text(), "0 of 2");
        EXPECT_EQ(progress->accessibleName(), "Progress: 0 of 2");

        // Start by the keyboard: its mnemonic.
        w->activateWindow();
        QApplication::setActiveWindow(w);
        QTest::keyClick(w, Qt::Key_S, Qt::AltModifier);
        ASSERT_TRUE(QTest::qWaitFor([] { return status_text()->text() == "Queue: 1 done, 1 failed"; },
                                    10000))
            << status_text()->text().toStdString();
        // It stays there until another run starts, whatever else changes in the record (as its
        // writing of the last run does; here a chain's entry with no run yet).
        BeginRunChain("other.k");
        QTest::qWait(600);
        EXPECT_EQ(status_text()->text(), "Queue: 1 done, 1 failed");
        // Said again in the other language.
        qt_test::choose_language(true);
        EXPECT_TRUE(QTest::qWaitFor(
            [] { return status_text()->text() == "Warteschlange: 1 erledigt, 1 fehlgeschlagen"; }, 2000))
            << status_text()->text().toStdString();
        qt_test::choose_language(false);
        EXPECT_TRUE(QTest::qWaitFor([] { return status_text()->text() == "Queue: 1 done, 1 failed"; },
                                    2000))
            << status_text()->text().toStdString();
        w->activateWindow();
        QApplication::setActiveWindow(w);
        EXPECT_EQ(progress->text(), "2 of 2");
        EXPECT_EQ(list->topLevelItem(1)->text(4), "failed: exit code 3");

        // Retry failed, by Tab and Space: its button is the sixth stop.
        auto *retryFailed = w->findChild<QPushButton *>("kavsh-queue-retry-failed");
        ASSERT_TRUE(retryFailed->isEnabled());
        retryFailed->setFocus(Qt::TabFocusReason);
        QTest::keyClick(retryFailed, Qt::Key_Space);
        EXPECT_EQ(list->topLevelItem(1)->text(4), "waiting");
        EXPECT_FALSE(retryFailed->isEnabled()) << "nothing failed now";
        // Delete on the list removes the selected waiting item.
        list->setFocus(Qt::TabFocusReason);
        list->setCurrentItem(list->topLevelItem(1));
        QTest::keyClick(list, Qt::Key_Delete);
        EXPECT_EQ(queue_items().size(), 1u);
        // Escape closes the window; Ctrl+J on the dialog's window opens it again.
        QTest::keyClick(list, Qt::Key_Escape);
        EXPECT_EQ(queue_window(), nullptr);
        dlg->activateWindow();
        QApplication::setActiveWindow(dlg);
        QTest::keyClick(dlg, Qt::Key_J, Qt::ControlModifier);
        EXPECT_NE(queue_window(), nullptr);

        // One source in several formats, in one step: the formats checked in the list.
        ws_edit_replace(GetDlgItem(qt_test::dialog(), IDC_SOURCE), (dir + "/good.k").c_str());
        qt_test::answer_modal([](QWidget *ask) {
            auto *formats = ask->findChild<QListWidget *>("kavsh-queue-formats-list");
            ASSERT_NE(formats, nullptr);
            ASSERT_EQ(formats->count(), 17);
            for (int i = 0; i < formats->count(); ++i) {
                const QString name = formats->item(i)->text();
                formats->item(i)->setCheckState(name == "HTML" || name == "Manpage" ? Qt::Checked
                                                                                   : Qt::Unchecked);
            }
            ask->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
        });
        auto *add = queue_window()->findChild<QPushButton *>("kavsh-queue-add-formats");
        ASSERT_TRUE(QTest::qWaitFor([add] { return add->isEnabled(); }, 2000))
            << "enabled once the dialog has a source";
        add->click();
        ASSERT_EQ(queue_items().size(), 3u);
        EXPECT_EQ(queue_items()[1].format, "HTML");
        EXPECT_EQ(queue_items()[2].format, "Manpage");
        EXPECT_EQ(queue_items()[2].dest, dir + "/good.man");
        loader_wait_started(5000);
    }, config);
}

QWidget *runs_window()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == "kavsh-runs-window" && w->isVisible())
            return w;
    return nullptr;
}

// The run the runs window has selected (0: none or no window).
unsigned long selected_run()
{
    QWidget *w = runs_window();
    auto *list = w ? w->findChild<QTreeWidget *>("kavsh-runs-list") : nullptr;
    QTreeWidgetItem *item = list ? list->currentItem() : nullptr;
    return item ? item->data(0, Qt::UserRole).toULongLong() : 0;
}

// Show run, Enter and a double click open the runs window at the selected item's own run, not
// at the newest run.
TEST(QueueWindow, AnItemShowsItsRunInTheRunsWindow)
{
    const std::string state = qt_test::fresh_dir("state");
    qt_test::EnvScope env("XDG_STATE_HOME", state);
    const std::string dir = qt_test::fresh_dir("docs");
    const std::string config = prepare(dir);
    qt_test::run_kavsh([&] {
        drop(dialog_window(), {QUrl::fromLocalFile(QString::fromStdString(dir + "/good.k")),
                               QUrl::fromLocalFile(QString::fromStdString(dir + "/bad.k"))});
        QWidget *w = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (w = queue_window()) != nullptr; }, 5000));
        auto *list = w->findChild<QTreeWidget *>("kavsh-queue-list");
        auto *show = w->findChild<QPushButton *>("kavsh-queue-show-run");
        ASSERT_NE(show, nullptr);
        EXPECT_EQ(show->text(), "S&how run");
        QAccessibleInterface *named = QAccessible::queryAccessibleInterface(show);
        ASSERT_NE(named, nullptr);
        EXPECT_EQ(named->text(QAccessible::Name), "Show run");
        EXPECT_FALSE(show->isEnabled()) << "a waiting item has no run yet";

        w->findChild<QPushButton *>("kavsh-queue-start")->click();
        ASSERT_TRUE(QTest::qWaitFor([] { return status_text()->text() == "Queue: 1 done, 1 failed"; },
                                    10000))
            << status_text()->text().toStdString();
        const unsigned long good = queue_items()[0].run, bad = queue_items()[1].run;
        ASSERT_NE(good, 0u);
        ASSERT_GT(bad, good) << "each item keeps its own run after it ended";

        // The first item's run is the older one: the window must not just show the newest.
        list->setCurrentItem(list->topLevelItem(0));
        ASSERT_TRUE(show->isEnabled());
        show->click();
        ASSERT_NE(runs_window(), nullptr);
        EXPECT_EQ(selected_run(), good);

        // Enter on the second item, from the queue window again.
        runs_window()->close();
        w->activateWindow();
        QApplication::setActiveWindow(w);
        list->setFocus(Qt::OtherFocusReason);
        list->setCurrentItem(list->topLevelItem(1));
        QTest::keyClick(list, Qt::Key_Return);
        ASSERT_NE(runs_window(), nullptr);
        EXPECT_EQ(selected_run(), bad);

        // A double click on the first item while the runs window is open moves its selection.
        const QRect row = list->visualItemRect(list->topLevelItem(0));
        // A double click as the mouse gives it: a click, then the second press.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
        EXPECT_EQ(selected_run(), good);

        // Retry makes it wait again; it still shows the run it had until its next one starts.
        list->setCurrentItem(list->topLevelItem(1));
        w->findChild<QPushButton *>("kavsh-queue-retry")->click();
        EXPECT_EQ(list->topLevelItem(1)->text(4), "waiting");
        EXPECT_TRUE(show->isEnabled());
        loader_wait_started(5000);
    }, config);
}

} // namespace

// "Items run the chain" is a check box of the queue window, reached by its mnemonic and named for
// screen readers; items added while it is on run the format's destination program after their
// converter, items added while it is off the converter alone.
TEST(QueueWindow, TheChainChoiceIsTakenByTheItemsAddedWhileItIsOn)
{
    const std::string state = qt_test::fresh_dir("state");
    qt_test::EnvScope env("XDG_STATE_HOME", state);
    const std::string dir = qt_test::fresh_dir("docs");
    const std::string config = prepare(dir);
    qt_test::write_file(dir + "/c.k", "text\n");
    qt_test::write_file(dir + "/d.k", "text\n");
    // The destinations the destination program works on (this converter writes none).
    qt_test::write_file(dir + "/c.txt", "");
    qt_test::write_file(dir + "/d.txt", "");
    qt_test::write_file(dir + "/tool", "#!/bin/sh\necho \"$1\" >> \"${0%/*}/tool-ran\"\n", 0755);
    qt_test::write_file(config + "/kavsh.ini",
                        "[KAV]\nApp=" + dir + "/kav386\n[ASCII]\nDestApp=" + dir + "/tool\n");
    const auto url = [&](const char *name) {
        return QUrl::fromLocalFile(QString::fromStdString(dir + "/" + name));
    };
    qt_test::run_kavsh([&] {
        QWidget *dlg = dialog_window();
        drop(dlg, {url("good.k"), url("bad.k")});
        QWidget *w = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (w = queue_window()) != nullptr; }, 5000));
        auto *chain = w->findChild<QCheckBox *>("kavsh-queue-chain");
        ASSERT_NE(chain, nullptr);
        EXPECT_EQ(chain->text(), "Items run the &chain");
        QAccessibleInterface *named = QAccessible::queryAccessibleInterface(chain);
        ASSERT_NE(named, nullptr);
        EXPECT_EQ(named->text(QAccessible::Name), "Items run the chain");
        EXPECT_FALSE(chain->isChecked());
        w->activateWindow();
        QApplication::setActiveWindow(w);
        QTest::keyClick(w, Qt::Key_C, Qt::AltModifier);
        // A mnemonic clicks as an animated click, a moment later.
        EXPECT_TRUE(QTest::qWaitFor([chain] { return chain->isChecked(); }, 2000));
        EXPECT_TRUE(queue_chain());
        drop(dlg, {url("c.k"), url("d.k")});
        chain->setFocus(Qt::TabFocusReason);
        QTest::keyClick(chain, Qt::Key_Space);
        EXPECT_FALSE(queue_chain());
        ASSERT_EQ(queue_items().size(), 4u);
        EXPECT_TRUE(queue_items()[0].steps.empty());
        EXPECT_EQ(queue_items()[2].steps.size(), 1u);
        EXPECT_EQ(queue_items()[3].steps.size(), 1u);

        w->findChild<QPushButton *>("kavsh-queue-start")->click();
        ASSERT_TRUE(QTest::qWaitFor([] { return status_text()->text() == "Queue: 3 done, 1 failed"; },
                                    10000))
            << status_text()->text().toStdString();
        loader_wait_started(5000);
        EXPECT_EQ(qt_test::slurp(dir + "/tool-ran"), dir + "/c.txt\n" + dir + "/d.txt\n")
            << "the destination program ran on the destinations of the items added with it";
        delete w;
    }, config);
}

// After a restart an item's run is no session's any more: Show run reads it back from the run
// record on disk into the runs window, or says the record no longer holds it.
TEST(QueueWindow, AfterARestartShowRunFindsTheItemsRunInTheRecord)
{
    const std::string state = qt_test::fresh_dir("state");
    qt_test::EnvScope env("XDG_STATE_HOME", state);
    const std::string dir = qt_test::fresh_dir("docs");
    const std::string config = prepare(dir);
    unsigned long firstRun = 0;
    qt_test::run_kavsh([&] {
        drop(dialog_window(), {QUrl::fromLocalFile(QString::fromStdString(dir + "/good.k")),
                               QUrl::fromLocalFile(QString::fromStdString(dir + "/bad.k"))});
        QWidget *w = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (w = queue_window()) != nullptr; }, 5000));
        w->findChild<QPushButton *>("kavsh-queue-start")->click();
        ASSERT_TRUE(QTest::qWaitFor([] { return status_text()->text() == "Queue: 1 done, 1 failed"; },
                                    10000));
        loader_wait_started(5000);
        runs_wait_all(5000);
        firstRun = queue_items()[0].run;
        delete w;
    }, config);
    // The second item's run leaves the record (as the oldest runs do).
    const std::string file = state + "/kavsh/queue.json";
    QueueFile q;
    ASSERT_EQ(queue_parse(qt_test::slurp(file), q), 1);
    ASSERT_FALSE(q.items.at(0).runStarted.empty());
    q.items.at(1).runStarted = "1999-01-01T00:00:00+00:00";
    qt_test::write_file(file, queue_json(q), 0600);

    qt_test::run_kavsh([&] {
        QWidget *dlg = dialog_window();
        dlg->activateWindow();
        QApplication::setActiveWindow(dlg);
        QTest::keyClick(dlg, Qt::Key_J, Qt::ControlModifier);
        QWidget *w = queue_window();
        ASSERT_NE(w, nullptr);
        ASSERT_EQ(queue_items().size(), 2u);
        EXPECT_EQ(queue_items()[0].run, 0u) << "no run of this session";
        auto *list = w->findChild<QTreeWidget *>("kavsh-queue-list");
        auto *show = w->findChild<QPushButton *>("kavsh-queue-show-run");
        list->setCurrentItem(list->topLevelItem(0));
        ASSERT_TRUE(show->isEnabled());
        show->click();
        ASSERT_NE(runs_window(), nullptr);
        const unsigned long shown = selected_run();
        EXPECT_GT(shown, firstRun) << "read back from the record, not the earlier session's";
        bool found = false;
        for (const RunInfo &r : runs_snapshot(false))
            if (r.id == shown) {
                found = true;
                EXPECT_EQ(r.program, dir + "/kav386");
                EXPECT_EQ(r.args.back(), dir + "/good.k");
                EXPECT_EQ(r.state, RunState::Exited);
                EXPECT_EQ(r.exitCode, 0);
            }
        EXPECT_TRUE(found);
        runs_window()->close();

        // The second item's run is gone from the record: a box says so.
        std::string said;
        qt_test::answer_modal([&](QWidget *box) {
            if (auto *label = box->findChild<QLabel *>("qt_msgbox_label"))
                said = label->text().toStdString();
            box->close();
        });
        list->setCurrentItem(list->topLevelItem(1));
        ASSERT_TRUE(show->isEnabled());
        show->click();
        EXPECT_EQ(said, "This item's run is no longer in the run record.");
        delete w;
    }, config);
}
