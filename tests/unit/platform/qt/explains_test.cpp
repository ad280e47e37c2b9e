// The window explains itself: program buttons say what they start until a program is chosen,
// the focus starts in the source field, the status line keeps its message, the runs window
// follows its runs and closes from the keyboard, and the file dialog's columns fit.
#include "harness.h"

#include "platform/loader/loader.h"
#include "platform/qt/registry.h"
#include "platform/qt/runs_view.h"
#include "platform/qt/widgets.h"
#include "resource.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTreeView>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

using namespace qt_test;

namespace {

// Looked up anew at each call, since the dialog belongs to one run_kavsh only; use it inside a
// script.
QWidget *dialog_window() { return kavsh_qt::widget_for(dialog()); }

// Null when the control is no kavsh_qt::PushButton, so a test asserts on it before it reads a
// caption.
kavsh_qt::PushButton *button(int id) { return dynamic_cast<kavsh_qt::PushButton *>(control(id)); }

// Points XDG_STATE_HOME at a fresh folder. Make one before run_kavsh, so that the program finds
// the variable in place from its start. Nothing puts the old value back: it stays until the next
// StateHome replaces it.
struct StateHome {
    StateHome() : dir(fresh_dir("state")) { setenv("XDG_STATE_HOME", dir.c_str(), 1); }
    std::string dir;
};

// Clicks the status line's runs button and waits up to five seconds for the window to show.
// Answers null when none came, so callers assert on it.
QWidget *open_runs_window()
{
    click(dialog_window()->findChild<QPushButton *>("kavsh-status-runs"));
    QWidget *found = nullptr;
    (void)QTest::qWaitFor([&] {
        // Visibility counts as well as the name: a closed window can stay among the top-level
        // widgets, hidden.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == "kavsh-runs-window" && w->isVisible())
                found = w;
        return found != nullptr;
    }, 5000);
    return found;
}

// The id kept in column 0 of the selected row, or 0 when no row is selected.
unsigned long selected_id(QTreeWidget *list)
{
    return list->currentItem() ? list->currentItem()->data(0, Qt::UserRole).toULongLong() : 0;
}

TEST(ProgramButtons, ShowDimmedWhatTheyStartUntilAProgramIsChosenInTheInterfaceLanguage)
{
    // An ASSERT that fails inside the script leaves only this lambda; run_kavsh still closes the
    // dialog afterwards, so the test ends.
    run_kavsh([] {
        struct Row {
            int id;
            const char *english, *german;
        };
        // "Editor…" is the same in both languages, so only the Converter and Program rows can show
        // that the language has changed.
        const Row rows[] = {
            {IDC_CONVERT, "Converter…", "Konverter…"},   {IDC_SOURCE_EDIT, "Editor…", "Editor…"},
            {IDC_DEST_EXEC, "Program…", "Programm…"},    {IDC_DEST_EDIT, "Editor…", "Editor…"},
            {IDC_PARAM_EXEC, "Program…", "Programm…"},   {IDC_PARAM_EDIT, "Editor…", "Editor…"},
            {IDC_RESULT_EXEC, "Program…", "Programm…"},  {IDC_RESULT_EDIT, "Editor…", "Editor…"},
        };
        for (const Row &r : rows) {
            ASSERT_NE(button(r.id), nullptr) << r.id;
            EXPECT_EQ(button(r.id)->placeholder(), QString::fromUtf8(r.english)) << r.id;
            EXPECT_EQ(button(r.id)->shownCaption(500), QString::fromUtf8(r.english)) << r.id;
        }
        // The counter-cases: these two must offer no placeholder at all. An empty text and a null
        // QString compare equal here.
        EXPECT_EQ(button(IDC_INFO)->placeholder(), QString()) << "a button with a caption";
        EXPECT_EQ(button(IDC_SOURCE_PICK)->placeholder(), QString()) << "a button that starts nothing";

        // The German captions are read without waiting, so they must have changed by the time the
        // Language button's question is answered.
        choose_language(true);
        for (const Row &r : rows)
            EXPECT_EQ(button(r.id)->placeholder(), QString::fromUtf8(r.german)) << r.id;

        // A program's name replaces the placeholder the moment the program shows it, and the
        // placeholder comes back when the caption is emptied.
        SetDlgItemText(dialog(), IDC_SOURCE_EDIT, "my&editor");
        // The ampersand is part of the name and must be shown as it stands, neither taken as a
        // shortcut mark nor doubled.
        EXPECT_EQ(button(IDC_SOURCE_EDIT)->shownCaption(500), QStringLiteral("my&editor"));
        EXPECT_EQ(button(IDC_SOURCE_EDIT)->placeholder(), QString());
        SetDlgItemText(dialog(), IDC_SOURCE_EDIT, "");
        EXPECT_EQ(button(IDC_SOURCE_EDIT)->shownCaption(500), QStringLiteral("Editor…"));
        choose_language(false);
        EXPECT_EQ(button(IDC_CONVERT)->placeholder(), QStringLiteral("Converter…"));
    });
}

TEST(StartFocus, IsInTheSourceField)
{
    run_kavsh([] {
        // The window system's own focus is checked at once. Qt's focus is checked only if the
        // window becomes active within two seconds, so on a desktop that doesn't activate it that
        // half is passed over.
        EXPECT_EQ(GetFocus(), GetDlgItem(dialog(), IDC_SOURCE));
        // The widget has Qt's focus once the window is active.
        if (QTest::qWaitForWindowActive(dialog_window(), 2000)) {
            EXPECT_EQ(QApplication::focusWidget(), control(IDC_SOURCE));
        }
    });
}

TEST(StatusLine, ALongMessageIsElidedInTheMiddleKeepingTheHintAndIsWholeInItsTooltip)
{
    StateHome state;
    run_kavsh([] {
        // The folder does not exist, so the start must fail, and its 150 x's make the path long.
        // The last part, kav386, is the name the status line is expected to begin with.
        const std::string folder = "/kavsh-no-such-folder/" + std::string(150, 'x') + "/kav386";
        // WinExec answers a value below 32 when it could not start the program; the tests of
        // successful starts ask for 32 or more.
        EXPECT_LT(WinExec((folder + " a-rather-long-document-name-for-the-status-line.k").c_str(), SW_SHOW), 32u);
        auto *text = dialog_window()->findChild<QLabel *>("kavsh-status-text");
        ASSERT_NE(text, nullptr);
        const QString hint = QString::fromStdString(loader_failed_start_hint());
        // Every text ends with the empty string, so an empty hint would let the checks below pass
        // without proving anything.
        ASSERT_FALSE(hint.isEmpty());
        ASSERT_TRUE(QTest::qWaitFor([&] { return text->text().endsWith(hint); }, 5000))
            << text->text().toStdString();
        // text() holds the uncut message; status_line_shown below gives the line as it is cut to
        // the label's width.
        const QString whole = text->text();
        // Narrow enough that the line cannot fit, wide enough for the hint and a little more.
        QWidget *window = dialog_window();
        // Measured in the label's own font, so the 120 pixels left over for the start of the
        // message do not depend on the font or on the length of the hint.
        const int hintWidth = text->fontMetrics().horizontalAdvance(QString::fromUtf8(" — ") + hint);
        text->resize(hintWidth + 120, text->height());
        const QString shown = kavsh_qt::status_line_shown(window);
        EXPECT_NE(shown, whole);
        EXPECT_TRUE(shown.endsWith(hint)) << "the hint is never the part cut: " << shown.toStdString();
        // The line starts with the program's bare name and the first letter of the document, so
        // the folder is gone and the cut falls behind them.
        EXPECT_TRUE(shown.startsWith(QStringLiteral("kav386: a"))) << shown.toStdString();
        EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
        // Compared with the contents rectangle, not the whole label, because frame and margins
        // take room from the text.
        EXPECT_LE(text->fontMetrics().horizontalAdvance(shown), text->contentsRect().width());
        // Only the beginning is compared, which lets the tooltip say more after the message.
        EXPECT_TRUE(text->toolTip().startsWith(whole)) << text->toolTip().toStdString();

        // The runs window has it whole as well, the hint included.
        QWidget *runs = open_runs_window();
        ASSERT_NE(runs, nullptr);
        const QString details = runs->findChild<QPlainTextEdit *>("kavsh-run-details")->toPlainText();
        EXPECT_TRUE(details.contains(hint)) << details.toStdString();
        EXPECT_TRUE(details.contains(QStringLiteral("could not start: path not found"))) << details.toStdString();
        // run_kavsh closes the main dialog only, so the script closes the runs window itself.
        runs->close();
    });
}

TEST(RunsWindow, SelectsTheNewestRunUnlessThePersonChoseAnotherAndClosesByButtonAndEscape)
{
    StateHome state;
    run_kavsh([] {
        // Started before the runs window is opened, so the window must also list runs that are
        // older than itself.
        ASSERT_GE(WinExec("/bin/true a.k", SW_SHOW), 32u);
        ASSERT_EQ(loader_wait_started(5000), 1);
        QWidget *runs = open_runs_window();
        ASSERT_NE(runs, nullptr);
        EXPECT_EQ(runs->windowTitle(), text_of(dialog()) + QString::fromUtf8(" – Runs"))
            << "titled like the main window";
        auto *list = runs->findChild<QTreeWidget *>("kavsh-runs-list");
        auto *details = runs->findChild<QPlainTextEdit *>("kavsh-run-details");
        ASSERT_NE(list, nullptr);
        EXPECT_FALSE(details->toPlainText().contains("Output in")) << "a run that printed nothing";

        // A new run is selected as it arrives.
        ASSERT_GE(WinExec("/bin/sh -c \"echo said\" b.k", SW_SHOW), 32u);
        ASSERT_EQ(loader_wait_started(5000), 1);
        // Row 0 is the newest run and column 2 its document. Both conditions are waited for, since
        // the row could appear before it is selected.
        ASSERT_TRUE(QTest::qWaitFor([&] { return list->topLevelItem(0)->text(2) == "b.k" &&
                                                 list->currentItem() == list->topLevelItem(0); }, 5000));
        EXPECT_TRUE(details->toPlainText().contains("Output in: ")) << details->toPlainText().toStdString();
        EXPECT_TRUE(details->toPlainText().endsWith("said\n"));

        // One the person selected stays selected when another arrives.
        list->setCurrentItem(list->topLevelItem(1));
        // Row 1 is a.k, because b.k came later and took row 0. Its id is kept and not the item
        // pointer, so the comparison holds even if the list makes its items anew.
        const unsigned long chosen = selected_id(list);
        ASSERT_GE(WinExec("/bin/true c.k", SW_SHOW), 32u);
        ASSERT_EQ(loader_wait_started(5000), 1);
        ASSERT_TRUE(QTest::qWaitFor([&] { return list->topLevelItem(0)->text(2) == "c.k"; }, 5000));
        EXPECT_EQ(selected_id(list), chosen);
        // With c.k on top, a.k now stands in row 2: the selection has to follow the run and not
        // the row number.
        EXPECT_EQ(list->currentItem()->text(2), "a.k");

        // Its command line copied in one action; started again from its folder.
        auto *copy = runs->findChild<QPushButton *>("kavsh-runs-copy");
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->text(), "Copy command line");
        click(copy);
        // The copy must equal the text given to WinExec, arguments included.
        EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("/bin/true a.k"));
        const int before = list->topLevelItemCount();
        click(runs->findChild<QPushButton *>("kavsh-runs-again"));
        ASSERT_EQ(loader_wait_started(5000), 1);
        // Either sign of the new run ends the wait: one more row (three become four) or a.k on
        // top. The checks after it then ask for a.k in row 0.
        ASSERT_TRUE(QTest::qWaitFor([&] { return list->topLevelItemCount() == before + 1 ||
                                                 list->topLevelItem(0)->text(2) == "a.k"; }, 5000));
        EXPECT_EQ(list->topLevelItem(0)->text(2), "a.k") << "run again";
        // Unlike c.k, which left the selection alone, a run started from this window takes it over
        // from the row chosen before.
        EXPECT_EQ(list->currentItem(), list->topLevelItem(0)) << "the run started again is selected";

        // Esc closes it, and so does its Close button.
        QTest::keyClick(runs, Qt::Key_Escape);
        // Searches the top-level widgets instead of asking runs, which may already have been
        // deleted by closing.
        EXPECT_TRUE(QTest::qWaitFor([] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->objectName() == "kavsh-runs-window" && w->isVisible())
                    return false;
            return true;
        }, 2000)) << "Esc";
        runs = open_runs_window();
        ASSERT_NE(runs, nullptr);
        auto *close = runs->findChild<QPushButton *>("kavsh-runs-close");
        ASSERT_NE(close, nullptr);
        EXPECT_EQ(close->text(), "Close");
        // The QPointer turns null if closing deletes the window, so the wait below accepts both a
        // deleted and a hidden one.
        QPointer<QWidget> gone = runs;
        click(close);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !gone || !gone->isVisible(); }, 2000)) << "Close";
    });
}

TEST(RunsWindow, FollowsARunningProgramsOutputAndTimeInBothLanguages)
{
    StateHome state;
    run_kavsh([] {
        // Opened before anything runs, so the output and the time must reach a window that is
        // already on screen.
        QWidget *runs = open_runs_window();
        ASSERT_NE(runs, nullptr);
        auto *list = runs->findChild<QTreeWidget *>("kavsh-runs-list");
        auto *details = runs->findChild<QPlainTextEdit *>("kavsh-run-details");
        // Prints early at once and late after 2.5 seconds, which leaves a full second in which the
        // list can say "running 1 s". The word after the script is merely $0 to sh -c, so slow.k
        // serves as the document's name without changing what runs.
        ASSERT_GE(WinExec("/bin/sh -c \"echo early; sleep 2.5; echo late\" slow.k", SW_SHOW), 32u);
        EXPECT_TRUE(QTest::qWaitFor([&] { return details->toPlainText().contains("early"); }, 4000))
            << "output while it runs: " << details->toPlainText().toStdString();
        EXPECT_TRUE(QTest::qWaitFor([&] { return list->topLevelItem(0)->text(3) == "running 1 s"; }, 4000))
            << list->topLevelItem(0)->text(3).toStdString();
        choose_language(true);
        // Only the beginning is compared, since the seconds go on counting. The run must still be
        // going here, so the language has to change within its 2.5 seconds.
        EXPECT_TRUE(QTest::qWaitFor([&] { return list->topLevelItem(0)->text(3).startsWith(QString::fromUtf8("läuft seit")); }, 3000))
            << list->topLevelItem(0)->text(3).toStdString();
        EXPECT_TRUE(runs->windowTitle().endsWith(QString::fromUtf8("Läufe")));
        EXPECT_EQ(runs->findChild<QPushButton *>("kavsh-runs-close")->text(), QString::fromUtf8("Schließen"));
        EXPECT_EQ(runs->findChild<QPushButton *>("kavsh-runs-again")->text(), QString::fromUtf8("Erneut starten"));
        choose_language(false);
        ASSERT_EQ(loader_wait_started(5000), 1);
        // Once the program is done, both lines must be there in order, with nothing behind them.
        EXPECT_TRUE(QTest::qWaitFor([&] { return details->toPlainText().endsWith("early\nlate\n"); }, 3000))
            << details->toPlainText().toStdString();
        runs->close();
    });
}

// The details' text with each piece in the error colour written as [err:...].
QString marked_streams(const QPlainTextEdit *details)
{
    // Must equal the view's error colour exactly; with any other shade a piece counts as plain.
    const QColor error(0xb0, 0x00, 0x00);
    QString out;
    // Each block is one line of the text, and each fragment in it a stretch with one format.
    for (QTextBlock b = details->document()->begin(); b.isValid(); b = b.next()) {
        // The break is written between blocks, outside the marks: a plain "one" above a red "two"
        // gives "one\n[err:two]".
        if (b != details->document()->begin())
            out += '\n';
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            // A fragment with no foreground set has no brush, and its colour says nothing, so the
            // brush style is asked first.
            const bool isError = f.charFormat().foreground().style() != Qt::NoBrush &&
                                 f.charFormat().foreground().color() == error;
            out += isError ? "[err:" + f.text() + "]" : f.text();
        }
    }
    return out;
}

TEST(RunsWindow, MarksStandardErrorInTheErrorColourInTheOrderItCame)
{
    StateHome state;
    run_kavsh([] {
        // The pauses of 0.3 seconds keep the four pieces apart, so that the order in which they
        // arrive across the two streams is certain. The last is printed without a line break, so
        // the text ends in a marked piece.
        ASSERT_GE(WinExec("/bin/sh -c \"echo one; sleep 0.3; echo two >&2; sleep 0.3; echo three; "
                          "sleep 0.3; printf four >&2\" mixed.k", SW_SHOW), 32u);
        ASSERT_EQ(loader_wait_started(5000), 1);
        QWidget *runs = open_runs_window();
        ASSERT_NE(runs, nullptr);
        auto *details = runs->findChild<QPlainTextEdit *>("kavsh-run-details");
        ASSERT_TRUE(QTest::qWaitFor([&] { return details->toPlainText().endsWith("four"); }, 3000))
            << details->toPlainText().toStdString();
        const QString marked = marked_streams(details);
        // The note about the red colour closes the heading; after an empty line comes the output
        // itself.
        EXPECT_TRUE(marked.endsWith("(standard error in red)\n\none\n[err:two]\nthree\n[err:four]"))
            << marked.toStdString();
        choose_language(true);
        EXPECT_TRUE(QTest::qWaitFor([&] { return details->toPlainText().contains(QString::fromUtf8("(Standardfehler in Rot)\n")); }, 3000))
            << details->toPlainText().toStdString();
        // The heading is rewritten in German, while the output below it must keep its marks and
        // its order.
        EXPECT_TRUE(marked_streams(details).endsWith("\none\n[err:two]\nthree\n[err:four]"));
        choose_language(false);

        // Standard output alone: nothing marked, no word of standard error.
        ASSERT_GE(WinExec("/bin/sh -c \"echo plain\" plain.k", SW_SHOW), 32u);
        ASSERT_EQ(loader_wait_started(5000), 1);
        // Nobody has selected a row in this window, so the new run is selected as it arrives and
        // the details change to it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return details->toPlainText().endsWith("plain\n"); }, 3000));
        EXPECT_FALSE(marked_streams(details).contains("[err:"));
        EXPECT_FALSE(details->toPlainText().contains("standard error"));
        runs->close();
    });
}

TEST(FileDialog, ColumnsAreAsWideAsTheirContents)
{
    CwdGuard cwd;
    const std::string folder = fresh_dir("columns");
    // The long name strains the first column, and 123456 bytes give the size column something to
    // show too.
    write_file(folder + "/a-document-with-a-rather-long-name-for-the-first-column.k",
               std::string(123456, 'x'));
    run_kavsh([&] {
        // Set only at the end of the answer. An ASSERT that fails on the way leaves it false, so
        // the last check reports columns that were never measured.
        bool checked = false;
        answer_modal([&](QWidget *modal) {
            auto *fd = qobject_cast<QFileDialog *>(modal);
            ASSERT_NE(fd, nullptr);
            fd->setDirectory(QString::fromStdString(folder));
            // treeView is the name Qt gives the detailed list in the file dialog it draws itself;
            // a native dialog has no such child.
            auto *tree = fd->findChild<QTreeView *>("treeView");
            ASSERT_NE(tree, nullptr);
            // The file model reads the folder in the background, so it has no rows at first.
            ASSERT_TRUE(QTest::qWaitFor([&] { return tree->model()->rowCount(tree->rootIndex()) > 0; }, 5000));
            QTest::qWait(200); // the widening is queued after the folder is read
            const QModelIndex row = tree->model()->index(0, 0, tree->rootIndex());
            for (int c = 0; c < tree->header()->count(); ++c) {
                // A hidden column has size 0 and would fail the comparison.
                if (tree->header()->isSectionHidden(c))
                    continue;
                const QString shown = tree->model()->index(row.row(), c, tree->rootIndex()).data().toString();
                // The bare text width is a lower bound: margins and the file's icon need room
                // beyond it.
                const int needed = tree->fontMetrics().horizontalAdvance(shown);
                EXPECT_GE(tree->header()->sectionSize(c), needed) << "column " << c << ": " << shown.toStdString();
                const QString title = tree->model()->headerData(c, Qt::Horizontal).toString();
                EXPECT_GE(tree->header()->sectionSize(c), tree->fontMetrics().horizontalAdvance(title))
                    << "header " << c;
            }
            checked = true;
            // Leaves without choosing a file, and closes the dialog as answer_modal demands.
            fd->reject();
        });
        click(control(IDC_SOURCE_PICK));
        EXPECT_TRUE(checked);
    });
}

} // namespace
