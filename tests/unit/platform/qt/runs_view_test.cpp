// The status line and the runs window: what a person sees of a run, in both languages, and
// hostile output shown as text.
#include "harness.h"

#include "platform/kavsh.h"
#include "platform/loader/loader.h"
#include "platform/loader/queue.h"
#include "platform/qt/registry.h"
#include "platform/qt/runs_view.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cstdio>
#include <csignal>
#include <cstdlib>
#include <cstring>

#ifdef KAVSH_HAVE_DBUS
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#endif

namespace {

// The window is looked up again at each call rather than kept, and the result can be null, which
// is why the tests assert on it before they use it.
QWidget *dialog_window() { return kavsh_qt::widget_for(qt_test::dialog()); }

QLabel *status_text()
{
    // Null when there is no window as well as when the window has no such label, so one null check
    // in status_reads covers both.
    QWidget *w = dialog_window();
    return w ? w->findChild<QLabel *>("kavsh-status-text") : nullptr;
}

// Waits until the status line reads text.
bool status_reads(const QString &text)
{
    // qWaitFor keeps the event loop running between checks, so the label can change while the test
    // waits. The text must match exactly and be caught while it shows: a "running 0 s" has about
    // one second to be seen.
    return QTest::qWaitFor([&] { return status_text() && status_text()->text() == text; }, 5000);
}

// The window is found by object name among the top-level widgets. Hidden ones are passed over, so
// a closed window that still exists does not count as open. Null if none is visible.
QWidget *runs_window()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == "kavsh-runs-window" && w->isVisible())
            return w;
    return nullptr;
}

// Points XDG_STATE_HOME at a fresh folder. It has to be constructed before run_kavsh, so that the
// program sees the new value from its start. The variable is not restored afterwards; the next
// StateHome overwrites it.
struct StateHome {
    StateHome() : dir(qt_test::fresh_dir("state")) { setenv("XDG_STATE_HOME", dir.c_str(), 1); }
    std::string dir;
};

TEST(StatusLine, ShowsTheLatestRunAndAFailureInTheErrorColour)
{
    StateHome state;
    qt_test::run_kavsh([] {
        QWidget *dlg = dialog_window();
        ASSERT_NE(dlg, nullptr);
        QWidget *line = dlg->findChild<QWidget *>("kavsh-status-line");
        ASSERT_NE(line, nullptr);
        // Below the template's area, as wide as the window.
        EXPECT_EQ(line->geometry().top(), dlg->height() - kavsh_qt::status_line_height(dlg));
        EXPECT_EQ(line->width(), dlg->width());
        // Taken before the first run and used as the reference for the later comparisons, so the
        // test does not depend on the colours of the desktop's theme.
        const QColor normal = status_text()->palette().color(QPalette::WindowText);

        // After sh -c "script" the next word is only the shell's $0, so manual.k need not exist;
        // it is there for the status line to name. The sleep of 1.5 s lets the clock show both 0 s
        // and 1 s before the run ends. A WinExec result of 32 or more means started.
        ASSERT_GE(WinExec("/bin/sh -c \"sleep 1.5; echo done\" manual.k", SW_SHOW), 32u);
        EXPECT_TRUE(status_reads(QString::fromUtf8("sh: manual.k — running 0 s")))
            << status_text()->text().toStdString();
        EXPECT_TRUE(status_reads(QString::fromUtf8("sh: manual.k — running 1 s")))
            << status_text()->text().toStdString();
        // The duration after "finished in" varies from run to run, so only the fixed part is
        // matched.
        ASSERT_TRUE(QTest::qWaitFor([] { return status_text()->text().contains("finished in"); }, 5000))
            << status_text()->text().toStdString();
        EXPECT_EQ(status_text()->palette().color(QPalette::WindowText), normal);

        ASSERT_GE(WinExec("/bin/sh -c \"echo oops >&2; exit 3\" doc.k", SW_SHOW), 32u);
        EXPECT_TRUE(status_reads(QString::fromUtf8("sh: doc.k — failed: exit code 3")))
            << status_text()->text().toStdString();
        EXPECT_NE(status_text()->palette().color(QPalette::WindowText), normal);

        // A failed start carries the program's hint of how to choose another program.
        const QString en = QString::fromUtf8(
            "kav386: doc.k — could not start: path not found — To choose another program, open "
            "the button's context menu (right mouse button or menu key).");
        // The folder does not exist, so no process starts and WinExec reports it with a value
        // below 32. The status line must still name the program and the document.
        EXPECT_LT(WinExec("/kavsh-no-such-folder/kav386 doc.k", SW_SHOW), 32u);
        EXPECT_TRUE(status_reads(en)) << status_text()->text().toStdString();

        // German once the interface is German (and English again after, for the next test).
        qt_test::choose_language(true);
        // No run is started after the switch, so the line about the earlier failure has to be put
        // into German from what is known of that run. Up to the switch back only EXPECT is used: a
        // failing ASSERT would leave the lambda with German still chosen.
        EXPECT_TRUE(status_reads(QString::fromUtf8(
            "kav386: doc.k — konnte nicht starten: Pfad nicht gefunden — Ein anderes Programm lässt "
            "sich im Kontextmenü der Schaltfläche wählen (rechte Maustaste oder Menütaste).")))
            << status_text()->text().toStdString();
        EXPECT_EQ(dlg->findChild<QPushButton *>("kavsh-status-runs")->text(), QString::fromUtf8("Läufe…"));
        qt_test::choose_language(false);
        EXPECT_TRUE(status_reads(en)) << status_text()->text().toStdString();
        loader_wait_started(5000);
    });
}

TEST(RunsWindow, ListsRunsNewestFirstAndShowsOutputAsText)
{
    StateHome state;
    qt_test::run_kavsh([] {
        QWidget *dlg = dialog_window();
        ASSERT_NE(dlg, nullptr);
        ASSERT_GE(WinExec("/bin/sh -c \"echo first\" a.k", SW_SHOW), 32u);
        // Waiting for a.k to end before b.k starts fixes the order of the two entries and makes
        // b.k the run that the status line shows last.
        ASSERT_EQ(loader_wait_started(5000), 1);
        // Hostile output: an escape sequence, a NUL, a byte that is no UTF-8, a direction override.
        ASSERT_GE(WinExec("/bin/sh -c \"printf 'red\\033[31m nul\\000 bad\\377 rtl\\342\\200\\256x'; exit 2\" b.k",
                          SW_SHOW), 32u);
        ASSERT_EQ(loader_wait_started(5000), 1);
        // The end of the process and the update of the display are separate events, so the test
        // waits for the final state to be shown before it opens the window.
        ASSERT_TRUE(status_reads(QString::fromUtf8("sh: b.k — failed: exit code 2")))
            << status_text()->text().toStdString();

        qt_test::click(dlg->findChild<QPushButton *>("kavsh-status-runs"));
        QWidget *w = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (w = runs_window()) != nullptr; }, 5000));
        auto *list = w->findChild<QTreeWidget *>("kavsh-runs-list");
        ASSERT_NE(list, nullptr);
        // Runs of earlier tests in this process come after these two.
        ASSERT_GE(list->topLevelItemCount(), 2);
        // Column 1 holds the program, 2 the document, 3 the state and 4 the duration. Row 0 is
        // b.k, the run started last.
        EXPECT_EQ(list->topLevelItem(0)->text(2), "b.k");
        EXPECT_EQ(list->topLevelItem(1)->text(2), "a.k");
        EXPECT_EQ(list->topLevelItem(0)->text(3), "failed: exit code 2");
        EXPECT_EQ(list->topLevelItem(1)->text(1), "sh");
        // "finished in " is 12 characters long; the time behind it is left out because it varies.
        EXPECT_EQ(list->topLevelItem(1)->text(3).left(12), "finished in ");
        EXPECT_EQ(list->headerItem()->text(4), "Duration");

        auto *details = w->findChild<QPlainTextEdit *>("kavsh-run-details");
        ASSERT_NE(details, nullptr);
        EXPECT_TRUE(details->isReadOnly());
        // Nothing has been selected by the test yet, so this text also shows that the window opens
        // with the newest run's details.
        const QString shown = details->toPlainText();
        EXPECT_TRUE(shown.contains("Command line: /bin/sh -c ")) << shown.toStdString();
        // The shell's printf turns \033, \000 and \377 into the bytes 1B, 00 and FF, and
        // \342\200\256 into U+202E, the right-to-left override. The first two show as the symbols
        // ␛ and ␀; the invalid byte and the override each become U+FFFD, written here as EF BF BD.
        EXPECT_TRUE(shown.contains(QString::fromUtf8("red␛[31m nul␀ bad\xef\xbf\xbd rtl\xef\xbf\xbdx")))
            << shown.toStdString();
        // Checks the whole details text, not just the program's output: below 0x20 only line feed
        // and tab may remain.
        for (QChar c : shown)
            EXPECT_TRUE(c == '\n' || c == '\t' || c.unicode() >= 0x20) << int(c.unicode());

        // Selecting the older run shows its output; the window is one instance.
        list->setCurrentItem(list->topLevelItem(1));
        // The line feed before "first" matters: the command line contains "echo first" too, and
        // only the output has the word as a line of its own.
        EXPECT_TRUE(details->toPlainText().endsWith("\nfirst\n")) << details->toPlainText().toStdString();
        qt_test::click(dlg->findChild<QPushButton *>("kavsh-status-runs"));
        int windows = 0;
        for (QWidget *t : QApplication::topLevelWidgets())
            windows += t->objectName() == "kavsh-runs-window" && t->isVisible();
        EXPECT_EQ(windows, 1);
        // runs_window() returns the first visible match, so a window left open could be taken for
        // the one a later step opens.
        w->close();
    });
}

// Every text of the runs window a person reads: title, button, headers, the selected run's
// state and details.
QString runs_window_texts(QWidget *w)
{
    QStringList texts = {w->windowTitle()};
    for (QPushButton *b : w->findChildren<QPushButton *>())
        texts << b->text();
    auto *list = w->findChild<QTreeWidget *>("kavsh-runs-list");
    // Pairs each header with the cell of the top row. The list must hold at least one run, since
    // topLevelItem(0) is used without a check.
    for (int i = 0; list && i < list->columnCount(); ++i)
        texts << list->headerItem()->text(i) << list->topLevelItem(0)->text(i);
    // Keeps what stands before the first blank line. A program's output is not translated, so
    // words in it would upset the search for leftover English.
    if (auto *details = w->findChild<QPlainTextEdit *>("kavsh-run-details"))
        texts << details->toPlainText().section("\n\n", 0, 0); // without the program's output
    return texts.join(" | ");
}

TEST(RunsWindow, AnOpenWindowFollowsTheLanguageSwitchAtOnce)
{
    StateHome state;
    qt_test::run_kavsh([] {
        QWidget *dlg = dialog_window();
        ASSERT_NE(dlg, nullptr);
        ASSERT_GE(WinExec("/bin/sh -c \"exit 3\" doc.k", SW_SHOW), 32u);
        ASSERT_EQ(loader_wait_started(5000), 1);
        ASSERT_TRUE(status_reads(QString::fromUtf8("sh: doc.k — failed: exit code 3")));
        qt_test::click(dlg->findChild<QPushButton *>("kavsh-status-runs"));
        QWidget *w = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (w = runs_window()) != nullptr; }, 5000));
        // The run has already ended, so its duration no longer changes and this text can later be
        // compared as a whole.
        const QString english = runs_window_texts(w);
        for (const char *word : {"Runs", "Open record folder", "Duration", "failed: exit code 3",
                                 "Command line: ", "Folder: "})
            EXPECT_TRUE(english.contains(QString::fromUtf8(word))) << english.toStdString();

        qt_test::choose_language(true);
        // No English text is left, with no new run to prompt it.
        const QStringList german_words = {"Läufe", "Protokollordner öffnen", "Dauer",
                                          "fehlgeschlagen: Exit-Code 3", "Kommandozeile: ",
                                          "Ordner: "};
        // Polls until all the German words are there at once, as the title, the list and the
        // details need not change in the same step.
        EXPECT_TRUE(QTest::qWaitFor([&] {
            const QString t = runs_window_texts(w);
            for (const QString &word : german_words)
                if (!t.contains(word))
                    return false;
            return true;
        }, 5000)) << runs_window_texts(w).toStdString();
        const QString german = runs_window_texts(w);
        // The search is by case-sensitive substring, so "Exit-Code 3" does not count as "exit
        // code". This finds a part that stayed English even though the German words are present
        // elsewhere.
        for (const char *word : {"Runs", "Open record", "Time", "Duration", "failed", "exit code",
                                 "Command line", "Folder: "})
            EXPECT_FALSE(german.contains(QString::fromUtf8(word))) << german.toStdString();

        qt_test::choose_language(false);
        // Full equality, not a search for words: switching there and back must restore each text
        // exactly, the run's state and duration included.
        EXPECT_TRUE(QTest::qWaitFor([&] { return runs_window_texts(w) == english; }, 5000))
            << runs_window_texts(w).toStdString();
        w->close();
    });
}

#ifdef KAVSH_HAVE_DBUS
// The desktop's notification service, played on a private bus: it keeps what it was told.
class FakeNotifications : public QDBusVirtualObject {
public:
    QString introspect(const QString &) const override { return QString(); }
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        // Returning false tells Qt that the call was not handled here; only Notify is played.
        if (message.member() != "Notify")
            return false;
        const QList<QVariant> args = message.arguments();
        // In a Notify call argument 3 is the summary and 4 the body, so an entry reads "summary |
        // body". A call with fewer than five arguments is answered but not recorded.
        if (args.size() >= 5)
            told.append(args[3].toString() + " | " + args[4].toString());
        // Notify returns the notification's id as an unsigned 32-bit number. The u in 1u matters,
        // because a plain int would go out as a different D-Bus type.
        connection.send(message.createReply(QVariant::fromValue(1u)));
        return true;
    }
    QStringList told;
};

// A private session bus with the fake notification service on it, for as long as it lives.
struct PrivateBus {
    // Each early return leaves up false, and the tests then skip themselves instead of failing on
    // a machine without a usable dbus-daemon.
    PrivateBus()
    {
        if (std::system("command -v dbus-daemon >/dev/null 2>&1") != 0)
            return;
        // With --fork the started process exits once the daemon runs in the background, so pclose
        // does not wait for the daemon's own end. Address and process id arrive on standard
        // output, one per line.
        FILE *daemon = popen("dbus-daemon --session --fork --nopidfile --print-address=1 --print-pid=1", "r");
        if (!daemon)
            return;
        char address[512] = "", pid[32] = "";
        const bool read = std::fgets(address, sizeof address, daemon) && std::fgets(pid, sizeof pid, daemon);
        pclose(daemon);
        if (!read)
            return;
        // fgets keeps the line feed, which must not become part of the address. strcspn gives the
        // text's length if there is none, so the write stays in the array either way. atoi stops
        // at the line feed by itself.
        address[std::strcspn(address, "\n")] = '\0';
        daemonPid = std::atoi(pid);
        // Set before the tests call run_kavsh, so that a session bus looked up from then on is
        // this one and not the desktop's.
        setenv("DBUS_SESSION_BUS_ADDRESS", address, 1);
        // The connection has a name of its own, apart from Qt's shared session connection. The
        // destructor gives the name up again; otherwise the next PrivateBus would get the old
        // connection back under it.
        bus = QDBusConnection::connectToBus(QString::fromUtf8(address), "kavsh-test-service");
        // The steps depend on each other and stop at the first failure; up is true only when the
        // service can really be reached under its name and path.
        up = bus.isConnected() && bus.registerService("org.freedesktop.Notifications") &&
             bus.registerVirtualObject("/org/freedesktop/Notifications", &service);
    }
    ~PrivateBus()
    {
        // The service leaves the bus while the daemon still runs; the daemon is stopped last.
        bus.unregisterService("org.freedesktop.Notifications");
        QDBusConnection::disconnectFromBus("kavsh-test-service");
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
        // daemonPid stays 0 if no daemon was started, and kill with 0 would signal the test's
        // whole process group.
        if (daemonPid > 0)
            kill(daemonPid, SIGTERM);
    }
    // Declared before bus, so it is destroyed after it.
    FakeNotifications service;
    QDBusConnection bus{QString()};
    int daemonPid = 0;
    bool up = false;
};

// Makes another window the active one, so kavsh's is in the background.
void go_to_background(QWidget &other)
{
    other.show();
    other.activateWindow();
    // Activation is up to the window system and takes time, so the test waits for it before
    // checking that kavsh's window has lost it. ASSERT needs a function that returns void.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    ASSERT_FALSE(dialog_window()->isActiveWindow());
}

TEST(Notification, FailedConverterRunWhileTheWindowIsInactive)
{
    PrivateBus bus;
    if (!bus.up)
        GTEST_SKIP() << "needs dbus-daemon for a private session bus";
    StateHome state;
    qt_test::run_kavsh([&] {
        QWidget other;
        go_to_background(other);
        // A failing tool is no converter run: nothing is told.
        ASSERT_GE(WinExec("/bin/sh -c \"exit 1\" tool.k", SW_SHOW), 32u);
        // The tool's failure has been shown before the converter run starts. Had it been told, it
        // would be the first entry in the list compared below.
        ASSERT_TRUE(status_reads(QString::fromUtf8("sh: tool.k — failed: exit code 1")));
        // A destination set at the time of WinExec is what makes a run a converter run here. It is
        // cleared right after the start, while the run may still be going, and the failure must be
        // told all the same.
        SetRunDestination("manual.htm");
        ASSERT_GE(WinExec("/bin/sh -c \"exit 3\" manual.k", SW_SHOW), 32u);
        SetRunDestination(nullptr);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !bus.service.told.isEmpty(); }, 5000));
        EXPECT_EQ(bus.service.told,
                  QStringList{QString::fromUtf8("KAV run failed | sh: manual.k — failed: exit code 3")});
        // A run ended by a signal failed: told, and in the error colour.
        SetRunDestination("killed.htm");
        // $$ is the shell's own process id, so the shell kills itself and ends by a signal,
        // without an exit code.
        ASSERT_GE(WinExec("/bin/sh -c \"kill -KILL $$\" killed.k", SW_SHOW), 32u);
        // A name that would be markup is told as text.
        SetRunDestination("markup.htm");
        ASSERT_GE(WinExec("/bin/sh -c \"exit 4\" \"a&b <i>.k\"", SW_SHOW), 32u);
        SetRunDestination(nullptr);
        ASSERT_EQ(loader_wait_started(5000), 1);
        EXPECT_TRUE(QTest::qWaitFor([&] { return bus.service.told.size() >= 3; }, 5000));
        // mid(1) skips the entry for manual.k, checked above. The body of a notification may
        // contain markup, so & and < must arrive as &amp; and &lt; to be read as the characters of
        // the name.
        EXPECT_EQ(bus.service.told.mid(1),
                  (QStringList{QString::fromUtf8("KAV run failed | sh: killed.k — failed: signal KILL"),
                               QString::fromUtf8("KAV run failed | sh: a&amp;b &lt;i&gt;.k — failed: exit code 4")}));
        // Later changes of the record tell nothing of the failures already told.
        ASSERT_GE(WinExec("/bin/sh -c \"kill -KILL $$\" tool.k", SW_SHOW), 32u);
        // The destination was cleared above, so this run counts as a tool: its failure appears in
        // the status line but adds no entry.
        ASSERT_TRUE(status_reads(QString::fromUtf8("sh: tool.k — failed: signal KILL")));
        EXPECT_EQ(status_text()->palette().color(QPalette::WindowText), QColor(0xb0, 0x00, 0x00));
        ASSERT_GE(WinExec("/bin/sh -c \"exit 0\" later.k", SW_SHOW), 32u);
        ASSERT_TRUE(QTest::qWaitFor([] { return status_text()->text().startsWith("sh: later.k — finished"); }, 5000));
        // That nothing comes cannot be polled for, so the test allows a fixed time in which a
        // wrong notification would arrive. The three entries are manual.k, killed.k and the one
        // with markup in its name.
        QTest::qWait(600);
        EXPECT_EQ(bus.service.told.size(), 3) << bus.service.told.join('\n').toStdString();
    });
}

TEST(Notification, AQueueRunEndsWithOneNotificationThatCountsTheFailures)
{
    PrivateBus bus;
    if (!bus.up)
        GTEST_SKIP() << "needs dbus-daemon for a private session bus";
    StateHome state;
    qt_test::run_kavsh([&] {
        QWidget other;
        go_to_background(other);
        const std::string dir = qt_test::fresh_dir("queue-out");
        // One success, one exit code and one death by signal. The last two both count as failed,
        // which gives "1 done, 2 failed".
        const char *const scripts[] = {"exit 0", "exit 3", "kill -KILL $$"};
        for (int i = 0; i < 3; ++i) {
            const std::string n = std::to_string(i);
            // For i = 1 this queues d1.k with the output d1.txt and the command /bin/sh -c "exit
            // 3" d1.k. The script only sets the outcome; no output file is written.
            ASSERT_EQ(QueueAdd(("d" + n + ".k").c_str(), "ASCII", (dir + "/d" + n + ".txt").c_str(),
                               ("/bin/sh -c \"" + std::string(scripts[i]) + "\" d" + n + ".k").c_str(),
                               dir.c_str()),
                      QUEUE_ADDED);
        }
        other.activateWindow(); // the queue window opened for the new items: kavsh stays behind
        ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
        ASSERT_EQ(queue_start(), 1);
        EXPECT_TRUE(status_reads(QString::fromUtf8("Queue: 1 done, 2 failed")))
            << status_text()->text().toStdString();
        QTest::qWait(300); // what else would come, has come
        // Comparing the whole list checks both the text and that it is the only entry.
        EXPECT_EQ(bus.service.told, QStringList{QString::fromUtf8("KAV queue | 1 done, 2 failed")})
            << "one notification, none for each failed item";
    });
}
#endif

// A name that is no UTF-8 reads in the status line and the runs window as in the main window.
TEST(RunsWindow, NamesThatAreNoUtf8ShowAsTheMainWindowShowsThem)
{
    StateHome state;
    qt_test::run_kavsh([] {
        QWidget *dlg = dialog_window();
        ASSERT_NE(dlg, nullptr);
        // The bytes E9 80 are é and € in Windows-1252. As UTF-8 they are invalid: E9 opens a
        // three-byte sequence, but a full stop follows the 80.
        ASSERT_GE(WinExec("/bin/sh -c \"exit 0\" caf\xe9\x80.k", SW_SHOW), 32u);
        ASSERT_EQ(loader_wait_started(5000), 1);
        EXPECT_TRUE(QTest::qWaitFor([] {
            return status_text()->text().startsWith(QString::fromUtf8("sh: café€.k — finished"));
        }, 5000)) << status_text()->text().toStdString();
        qt_test::click(dlg->findChild<QPushButton *>("kavsh-status-runs"));
        QWidget *w = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (w = runs_window()) != nullptr; }, 5000));
        auto *list = w->findChild<QTreeWidget *>("kavsh-runs-list");
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->topLevelItem(0)->text(2), QString::fromUtf8("café€.k"));
        const QString shown = w->findChild<QPlainTextEdit *>("kavsh-run-details")->toPlainText();
        // The command line in the details must decode the same bytes in the same way as the
        // document column.
        EXPECT_TRUE(shown.contains(QString::fromUtf8("Command line: /bin/sh -c \"exit 0\" café€.k\n")))
            << shown.toStdString();
        w->close();
    });
}

// A chain is one entry with its steps below it in start order. While the runs stay the same
// (a step still running) the rows are updated in place, so the row a person selected stays;
// a new run rebuilds the list, and the selected step stays selected.
TEST(RunsWindow, AChainIsOneEntryWithItsStepsAndTheSelectionStays)
{
    StateHome state;
    qt_test::run_kavsh([] {
        QWidget *dlg = dialog_window();
        ASSERT_NE(dlg, nullptr);
        const DWORD chain = BeginRunChain("doc.k");
        // The chain and step number apply to the run started next, so they are set before each
        // WinExec.
        SetRunChain(chain, 1);
        ASSERT_GE(WinExec("/bin/sh -c \"exit 0\" doc.tex", SW_SHOW), 32u);
        ASSERT_EQ(loader_wait_started(5000), 1);
        // Read before the second step starts, because that run would then be the last one. The id
        // is needed at the end to recognise this step again.
        const DWORD first = GetLastRun();
        SetRunChain(chain, 2);
        // Long enough for the window to open and the first step to be picked while this one still
        // runs.
        ASSERT_GE(WinExec("/bin/sleep 2", SW_SHOW), 32u);
        // The note is shown as it stands in the state column of the chain's entry.
        SetChainNote(chain, "chain doc.k: step 2 of 2 (destination program) running", FALSE, FALSE);
        qt_test::click(dlg->findChild<QPushButton *>("kavsh-status-runs"));
        QWidget *w = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (w = runs_window()) != nullptr; }, 5000));
        auto *list = w->findChild<QTreeWidget *>("kavsh-runs-list");
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->topLevelItemCount(), 1);
        QTreeWidgetItem *entry = list->topLevelItem(0);
        EXPECT_EQ(entry->text(1), "Chain");
        EXPECT_EQ(entry->text(2), "doc.k");
        EXPECT_EQ(entry->text(3), "chain doc.k: step 2 of 2 (destination program) running");
        ASSERT_EQ(entry->childCount(), 2);
        EXPECT_EQ(entry->child(0)->text(2), "doc.tex");
        EXPECT_EQ(entry->child(1)->text(1), "sleep");
        EXPECT_EQ(list->currentItem(), entry->child(1)) << "the newest run is selected";

        // The first step picked while the second runs: its row stays, the second's time goes on.
        QTreeWidgetItem *picked = entry->child(0);
        list->setCurrentItem(picked);
        QTreeWidgetItem *running = entry->child(1);
        const QString before = running->text(3);
        // The state text contains the running time, so it changes within about a second, well
        // inside the 3 s allowed.
        EXPECT_TRUE(QTest::qWaitFor([&] { return running->text(3) != before; }, 3000))
            << before.toStdString();
        // Compares pointers, not texts: a rebuilt list could show the same words, but its rows
        // would be new objects.
        EXPECT_EQ(list->topLevelItem(0), entry);
        EXPECT_EQ(list->currentItem(), picked);

        // The chain ends and another run comes: the list is rebuilt, the step stays selected.
        ASSERT_EQ(loader_wait_started(5000), 1);
        SetChainNote(chain, "chain doc.k done: 2 of 2 steps ran", FALSE, TRUE);
        ASSERT_GE(WinExec("/bin/sh -c \"exit 3\" other.k", SW_SHOW), 32u);
        ASSERT_EQ(loader_wait_started(5000), 1);
        // Once the second entry is there, the rows fetched earlier are gone with the old list, so
        // entry is fetched again and picked and running are no longer used.
        ASSERT_TRUE(QTest::qWaitFor([&] { return list->topLevelItemCount() == 2; }, 5000));
        EXPECT_EQ(list->topLevelItem(0)->text(2), "other.k");
        entry = list->topLevelItem(1);
        EXPECT_EQ(entry->text(3), "chain doc.k done: 2 of 2 steps ran");
        ASSERT_NE(list->currentItem(), nullptr);
        // The row's first column carries the run's id as user data. The comparison goes by this id
        // because the row object itself was replaced.
        EXPECT_EQ(list->currentItem()->data(0, Qt::UserRole).toULongLong(), first);
        w->close();
    });
}

TEST(RunOutput, ControlCharactersBecomeSymbols)
{
    // The length of 11 is given because the text contains a NUL, at which a plain C string would
    // end. Carriage return and delete become symbols, while line feed and tab stay as they are.
    EXPECT_EQ(kavsh_qt::printable_output(std::string("a\0b\x1b[0m\r\n\t\x7f", 11)),
              QString::fromUtf8("a␀b␛[0m␍\n\t␡"));
    // C2 9B is valid UTF-8 for U+009B, a control character that terminals can take as the start of
    // an escape sequence. It becomes U+FFFD, as does the invalid byte FF.
    EXPECT_EQ(kavsh_qt::printable_output("\xc2\x9b" "x\xff"), QString::fromUtf8("\xef\xbf\xbdx\xef\xbf\xbd"));
    // Ordinary UTF-8 text passes unchanged. The literal is split before the e because e is a
    // hexadecimal digit and would otherwise be read as part of \x9f.
    EXPECT_EQ(kavsh_qt::printable_output("gr\xc3\xbc\xc3\x9f" "e"), QString::fromUtf8("grüße"));
}

} // namespace
