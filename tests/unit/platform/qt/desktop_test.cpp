// The desktop additions of the real window: the program picker lists what may be executed, the
// program buttons' context menu and tooltips, middle-elided captions, the dialog font stepping
// down on a small screen, Qt's own texts in the interface language, and a hand-over or a drop
// taken as the source.
#include "harness.h"

#include "config/config.h"
#include "core/state.h"
#include "launch/pickers.h"
#include "platform/qt/activation.h"
#include "platform/qt/boxes.h"
#include "platform/qt/metrics.h"
#include "platform/qt/registry.h"
#include "platform/qt/widgets.h"
#include "ui/startup.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHelpEvent>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QUrl>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace qt_test;

namespace {

// Permissions are set explicitly after the file is closed, so the result does not depend on the
// umask. A failing ASSERT leaves only this function, and the calling test carries on.
void make_file(const QString &path, QFile::Permissions perms)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\n");
    f.close();
    ASSERT_TRUE(f.setPermissions(perms));
}

// The names the file dialog's list shows now, sorted.
QStringList listed(QFileDialog *fd)
{
    QStringList names;
    // Looked up by the object name used inside Qt's own file dialog. If the view is not there the
    // result is an empty list, which callers that poll simply see as no match yet.
    auto *view = fd->findChild<QListView *>(QStringLiteral("listView"));
    if (!view || !view->model())
        return names;
    // The model holds a tree of the file system; the rows of the current folder are those below
    // the view's root index, not those of the model's top level.
    const QModelIndex root = view->rootIndex();
    for (int r = 0; r < view->model()->rowCount(root); ++r)
        names << view->model()->index(r, 0, root).data().toString();
    // Sorted so that a comparison does not depend on the order the dialog shows.
    names.sort();
    return names;
}

// A profile in a fresh folder.
std::string profile(const char *text)
{
    const std::string dir = fresh_dir("config");
    // The stream is a temporary that is destroyed at the end of this statement, so the file is
    // written and closed before the folder is handed to the program.
    std::ofstream(dir + "/kavsh.ini") << text;
    return dir;
}

// Opens a button's context menu as a right click (or the menu key) would; the menu shown, or
// null when none came.
QMenu *open_menu(QWidget *button, QContextMenuEvent::Reason reason = QContextMenuEvent::Mouse)
{
    // The event carries the same point twice, relative to the button and on the screen, as a real
    // one does.
    const QPoint at = button->rect().center();
    QContextMenuEvent ev(reason, at, button->mapToGlobal(at));
    QApplication::sendEvent(button, &ev);
    // The wait keeps processing events, so a menu that opens slightly later is still found. A
    // button without a menu costs the full second.
    if (!QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }, 1000))
        return nullptr;
    return qobject_cast<QMenu *>(QApplication::activePopupWidget());
}

// The captions in the menu's order. A separator would show up as an empty string, so comparing the
// list also covers surplus entries.
QStringList texts(const QMenu *menu)
{
    QStringList out;
    for (const QAction *a : menu->actions())
        out << a->text();
    return out;
}

// The tooltip a button shows when the pointer rests on it.
QString tooltip_of(QWidget *button)
{
    // QToolTip hides with a delay, so the old tooltip must be gone before the new event is sent;
    // otherwise its text would be taken for this button's. The text returned on a timeout equals
    // no expected tooltip and so names the cause in the failure.
    QToolTip::hideText();
    if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000))
        return QStringLiteral("(the last tooltip stayed)");
    const QPoint at = button->rect().center();
    QHelpEvent ev(QEvent::ToolTip, at, button->mapToGlobal(at));
    QApplication::sendEvent(button, &ev);
    // An empty string means that the event brought up no tooltip.
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

// Reads the viewer stored for whatever destformat is now. It is the ASCII one only because the
// test that calls it starts from a profile with Format=ASCII.
std::string app_dest_of_ascii()
{
    FORMCONFIG fc;
    get_form_config(destformat, &fc);
    return fc.app_dest;
}

} // namespace

TEST(QtDesktop, ProgramPickerListsFoldersAndExecutableFilesWhateverTheirNames)
{
    CwdGuard cwd;
    const QString folder = QString::fromStdString(fresh_dir("programs"));
    // The first two files are opposites: kav386 is executable but has no DOS ending, run.exe has
    // the ending but no execute permission. Only the permission may decide, so the list must show
    // kav386 and the folder tools.
    make_file(folder + "/kav386", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    make_file(folder + "/run.exe", QFile::ReadOwner | QFile::WriteOwner); // a DOS name, not executable
    make_file(folder + "/notes.txt", QFile::ReadOwner | QFile::WriteOwner);
    ASSERT_TRUE(QDir(folder).mkdir(QStringLiteral("tools")));
    run_kavsh([&] {
        answer_modal([&](QWidget *modal) {
            auto *fd = qobject_cast<QFileDialog *>(modal);
            ASSERT_NE(fd, nullptr);
            EXPECT_EQ(fd->selectedNameFilter(), QStringLiteral("Programs (*.exe;*.pif;*.com;*.bat)"))
                << "the label stays the program's";
            fd->setDirectory(folder);
            const QStringList programs = {QStringLiteral("kav386"), QStringLiteral("tools")};
            // Qt's file dialog fills its list in the background, so the content is polled for up
            // to five seconds instead of being read once.
            EXPECT_TRUE(QTest::qWaitFor([&] { return listed(fd) == programs; }, 5000))
                << listed(fd).join(QLatin1Char(' ')).toStdString();
            // "All Files" shows everything again.
            auto *types = fd->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
            ASSERT_NE(types, nullptr);
            types->setCurrentIndex(1);
            // setCurrentIndex alone does not send activated, which Qt keeps for a choice by the
            // user. Both the index and the text signal are sent by hand, so the dialog's handler
            // runs whichever of them it listens to.
            emit types->activated(1);
            emit types->textActivated(types->itemText(1));
            const QStringList all = {QStringLiteral("kav386"), QStringLiteral("notes.txt"),
                                     QStringLiteral("run.exe"), QStringLiteral("tools")};
            EXPECT_TRUE(QTest::qWaitFor([&] { return listed(fd) == all; }, 5000))
                << listed(fd).join(QLatin1Char(' ')).toStdString() << " under " << fd->selectedNameFilter().toStdString();
            fd->reject();
        });
        char prg[PICK_SIZE] = "";
        // The picker opens inside this call and the handler above answers it. Its reject() is what
        // makes the result 0.
        EXPECT_EQ(select_program(dialog(), "Select KAV386.EXE", prg), 0);
    });
}

TEST(QtDesktop, ContextMenuChoosesAnotherProgramOrNoneAndTheProfileKeepsIt)
{
    CwdGuard cwd;
    const QString folder = QString::fromStdString(fresh_dir("tools"));
    make_file(folder + "/newviewer", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Format=ASCII selects the [ASCII] section, so its DestApp is the program behind button 1024.
    // The caption shows only the last part of the path, "notaprogram".
    const std::string config = profile("[Shell]\nFormat=ASCII\n[ASCII]\nDestApp=/opt/wrong/notaprogram\n");
    run_kavsh([&] {
        QWidget *button = control(1024);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(text_of(GetDlgItem(dialog(), 1024)), QStringLiteral("notaprogram"));

        QMenu *menu = open_menu(button);
        ASSERT_NE(menu, nullptr) << "right-click opens the menu";
        EXPECT_EQ(texts(menu), (QStringList{QStringLiteral("Choose another program…"), QStringLiteral("Use no program")}));
        // The same picker as at first use, then stored as then.
        bool asked = false;
        answer_modal([&](QWidget *modal) {
            auto *fd = qobject_cast<QFileDialog *>(modal);
            ASSERT_NE(fd, nullptr);
            asked = true;
            EXPECT_EQ(fd->windowTitle(), QStringLiteral("Select program for destination file"));
            fd->setDirectory(folder);
            type_name(fd, QStringLiteral("newviewer"));
            press_open(fd);
        });
        menu->actions().at(0)->trigger();
        menu->close();
        // Both conditions are needed: without asked the wait could end before the picker has
        // opened, and without the second it could end while the picker is still open and nothing
        // is stored yet.
        EXPECT_TRUE(QTest::qWaitFor([&] { return asked && !QApplication::activeModalWidget(); }, 5000));
        // The setting keeps the full path, while the button's caption below is the bare file name.
        EXPECT_EQ(app_dest_of_ascii(), (folder + QStringLiteral("/newviewer")).toStdString());
        EXPECT_EQ(text_of(GetDlgItem(dialog(), 1024)), QStringLiteral("newviewer"));

        // The menu key opens the same menu; "Use no program" clears it, so the next press asks.
        button->setFocus();
        // Unlike open_menu this sends a key press, so the way from the key to the context menu is
        // covered as well. The button is given the focus first.
        QTest::keyClick(button, Qt::Key_Menu);
        ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }, 1000))
            << "the menu key opens the menu";
        menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        menu->actions().at(1)->trigger();
        menu->close();
        // Polled, because the setting need not be cleared yet when trigger() returns.
        EXPECT_TRUE(QTest::qWaitFor([] { return app_dest_of_ascii().empty(); }, 5000));
        EXPECT_EQ(text_of(GetDlgItem(dialog(), 1024)), QString());

        // Buttons that start no program have no such menu.
        EXPECT_EQ(open_menu(control(1301)), nullptr);
    }, config);
    // Read after run_kavsh has returned, so this is what remains on disk once the program has
    // ended.
    const std::string ini = slurp(config + "/kavsh.ini");
    // The line break right after the equals sign is the point of the check: it matches only an
    // empty value, not a path left behind.
    EXPECT_NE(ini.find("DestApp=\n"), std::string::npos) << "[" << ini << "]";
}

TEST(QtDesktop, ContextMenuAndTooltipSpeakGerman)
{
    run_kavsh([&] {
        QMenu *menu = open_menu(control(1014));
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(texts(menu), (QStringList{QStringLiteral("Anderes Programm wählen…"), QStringLiteral("Kein Programm verwenden")}));
        // Closed before the tooltip is asked for, so that no popup is open when the tooltip event
        // is sent.
        menu->close();
        // This profile names no converter, so button 1014 gives the German text for a program
        // still to be asked for.
        EXPECT_EQ(tooltip_of(control(1014)), QStringLiteral("fragt bei der ersten Benutzung nach einem Programm"));
    }, profile("[Shell]\nLanguage=Deutsch\n"));
}

TEST(QtDesktop, TooltipsSayTheCommandLineOrThatAProgramWillBeAskedFor)
{
    CwdGuard cwd;
    // Format=HTML selects the [HTML] viewer, and the source manual.k gives the destination
    // manual.htm. The tooltip of 1024 is therefore program, option, document:
    // "/usr/bin/eoffice-writer-viewer --new-window /docs/manual.htm", then the folder on a second
    // line. No program is set for 1022.
    const std::string config = profile(
        "[Shell]\nSource=/docs/manual.k\nFormat=HTML\n"
        "[KAV]\nApp=/usr/bin/kav386\n[HTML]\nDestApp=/usr/bin/eoffice-writer-viewer\nDestOpt=--new-window\n");
    run_kavsh([&] {
        EXPECT_EQ(tooltip_of(control(1024)),
                  QStringLiteral("/usr/bin/eoffice-writer-viewer --new-window /docs/manual.htm\nFolder: /docs"));
        EXPECT_EQ(tooltip_of(control(1022)), QStringLiteral("asks for a program at first use"));
        const QString convert = tooltip_of(control(1014));
        // Only the start, the --html option and the end are checked, so other options in between
        // do not matter here.
        EXPECT_TRUE(convert.startsWith(QStringLiteral("/usr/bin/kav386 "))) << convert.toStdString();
        EXPECT_TRUE(convert.contains(QStringLiteral("--html"))) << convert.toStdString();
        // The converter starts in its source document's folder.
        EXPECT_TRUE(convert.endsWith(QStringLiteral("/docs/manual.k\nFolder: /docs")))
            << convert.toStdString();

        // A caption too long for its button is elided in the middle; the tooltip names it whole.
        auto *viewer = dynamic_cast<kavsh_qt::PushButton *>(control(1024));
        ASSERT_NE(viewer, nullptr);
        const QString caption = QStringLiteral("eoffice-writer-viewer");
        EXPECT_EQ(viewer->text(), caption);
        // Half the caption's own width forces the shortening whatever font is in use. The
        // beginning "eo" and the end "er" must remain, with the ellipsis character between them.
        const QString shown = viewer->shownCaption(viewer->fontMetrics().horizontalAdvance(caption) / 2);
        EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
        EXPECT_TRUE(shown.startsWith(QStringLiteral("eo"))) << shown.toStdString();
        EXPECT_TRUE(shown.endsWith(QStringLiteral("er"))) << shown.toStdString();
        // With two pixels more than the caption needs, it must come back unchanged.
        EXPECT_EQ(viewer->shownCaption(viewer->fontMetrics().horizontalAdvance(caption) + 2), caption);

        // Buttons that start no program say nothing.
        EXPECT_EQ(tooltip_of(control(1301)), QString());
    }, config);
}

TEST(QtDesktop, DialogFontStepsDownUntilTheWindowFitsTheScreen)
{
    int cx = 0, cy = 0;
    // The template's size in dialog units is taken from the running program; the rest of the test
    // only calculates with fonts. An ASSERT failing in this lambda would not stop the test, but cx
    // would still be 0 and the next line catches that.
    run_kavsh([&] { ASSERT_TRUE(ws_dialog_template_size(&cx, &cy)); });
    ASSERT_GT(cx, 0);
    // The size rule, worked out separately from fitting_dialog_font: the template converted to
    // pixels with the font's base units, plus the window frame, and in height also one line of
    // text and its padding for the status line.
    auto fits = [&](const QFont &font, const QSize &screen) {
        const kavsh_qt::BaseUnits b = kavsh_qt::base_units(font);
        return kavsh_qt::du_to_px_x(cx, b) + kavsh_qt::kFrameWidth <= screen.width() &&
               kavsh_qt::du_to_px_y(cy, b) + b.cy + kavsh_qt::kStatusLinePadding +
                       kavsh_qt::kFrameHeight <= screen.height();
    };
    const QFont roomy = kavsh_qt::fitting_dialog_font("MS Sans Serif", 8, cx, cy, QSize(1600, 1000));
    EXPECT_EQ(roomy.pointSizeF(), 8.0) << "the template's size where it fits";

    const QFont full = kavsh_qt::dialog_font("MS Sans Serif", 8);
    const kavsh_qt::BaseUnits fb = kavsh_qt::base_units(full);
    // A screen a little smaller than the dialog at the template's font.
    const QSize small(kavsh_qt::du_to_px_x(cx, fb) * 3 / 4, kavsh_qt::du_to_px_y(cy, fb) * 3 / 4 + kavsh_qt::kFrameHeight);
    const QFont stepped = kavsh_qt::fitting_dialog_font("MS Sans Serif", 8, cx, cy, small);
    EXPECT_LT(stepped.pointSizeF(), 8.0);
    EXPECT_TRUE(fits(stepped, small));
    QFont larger = stepped;
    // Half a point more must already be too large. If 6 points were chosen, for example, 6.5 would
    // have to fail; without this check a font far too small would pass as well.
    larger.setPointSizeF(stepped.pointSizeF() + 0.5);
    EXPECT_FALSE(fits(larger, small)) << "the largest size that fits";

    // On a screen this tiny the search must stop at 4 points instead of shrinking further.
    EXPECT_EQ(kavsh_qt::fitting_dialog_font("MS Sans Serif", 8, cx, cy, QSize(40, 40)).pointSizeF(), 4.0)
        << "never below readable";
}

TEST(QtDesktop, QtsOwnTextsFollowTheInterfaceLanguage)
{
    const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!QFile::exists(dir + QStringLiteral("/qtbase_de.qm")))
        GTEST_SKIP() << "Qt's German texts (qt6-translations-l10n) are not installed";
    // Sets the language, opens a question and returns the captions of Yes, No and Cancel in this
    // fixed order, whatever order the box shows them in. The language is set first, so that the
    // box is created under it. Cancel ends the box, and by then the captions have been collected.
    auto buttons_of_box = [](LANGID lang) {
        SetThreadUILanguage(lang);
        QStringList seen;
        answer_modal([&](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            ASSERT_NE(box, nullptr);
            for (QMessageBox::StandardButton b : {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel})
                seen << box->button(b)->text();
            box->button(QMessageBox::Cancel)->click();
        });
        kavsh_qt::qt_message_box(nullptr, "Frage?", "KAV Shell", MB_YESNOCANCEL | MB_ICONQUESTION);
        return seen;
    };
    EXPECT_EQ(buttons_of_box(LANGID_GERMAN), (QStringList{QStringLiteral("&Ja"), QStringLiteral("&Nein"), QStringLiteral("Abbrechen")}));
    // Switching while running: the next box is English again, and German after that.
    EXPECT_EQ(buttons_of_box(LANGID_ENGLISH), (QStringList{QStringLiteral("&Yes"), QStringLiteral("&No"), QStringLiteral("Cancel")}));
    // value(1) is the caption of No. Unlike an index it gives an empty string when the list is too
    // short, so a failed box ends in a failed check and not in a bad access.
    EXPECT_EQ(buttons_of_box(LANGID_GERMAN).value(1), QStringLiteral("&Nein"));

    // The file dialog too.
    QString cancel;
    answer_modal([&](QWidget *modal) {
        auto *fd = qobject_cast<QFileDialog *>(modal);
        ASSERT_NE(fd, nullptr);
        auto *box = fd->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
        ASSERT_NE(box, nullptr);
        // The caption is copied out while the dialog exists and compared after the call has
        // returned. What the dialog itself returns is of no interest here.
        cancel = box->button(QDialogButtonBox::Cancel)->text();
        fd->reject();
    });
    FileRequest rq{nullptr, "Quelldatei wählen...", {FileFilter{"All Files (*.*)", "*.*"}}, 0, "*.*", "", 0, "*"};
    kavsh_qt::qt_file_dialog(rq);
    EXPECT_EQ(cancel, QStringLiteral("Abbrechen"));
    // The language outlives this test, so it is set back to English for those that run after it.
    SetThreadUILanguage(LANGID_ENGLISH);
}

TEST(QtDesktop, HandOverRestoresTheMinimisedWindowAndTakesTheName)
{
    run_kavsh([&] {
        QWidget *window = kavsh_qt::widget_for(dialog());
        ASSERT_NE(window, nullptr);
        // Minimised first, so that the IsIconic check after the hand-over shows a real change.
        ws_system_command(dialog(), SC_MINIMIZE);
        ASSERT_TRUE(IsIconic(hWndMain));
        // The name contains a blank on purpose: it must arrive whole and not be split into two
        // arguments. For the destination only the ending changes, from ".k" to ".txt".
        ASSERT_TRUE(ws_hand_over("/docs/other file.k", ""));
        EXPECT_FALSE(IsIconic(hWndMain)) << "restored";
        EXPECT_FALSE(window->isMinimized());
        EXPECT_STREQ(fsource, "/docs/other file.k");
        EXPECT_STREQ(fdest, "/docs/other file.txt") << "derived as from a start-up name";
        EXPECT_EQ(text_of(GetDlgItem(dialog(), 1011)), QStringLiteral("/docs/other file.k"));

        // An empty command line only brings the window forward.
        ASSERT_TRUE(ws_hand_over("", ""));
        EXPECT_STREQ(fsource, "/docs/other file.k");
    });
}

TEST(QtDesktop, DroppedDocumentIsTakenAsTheSource)
{
    run_kavsh([&] {
        QWidget *window = kavsh_qt::widget_for(dialog());
        ASSERT_NE(window, nullptr);
        QMimeData data;
        // The web address comes first, so simply taking the first URL would fail; it has to be
        // skipped for the local file behind it.
        data.setUrls({QUrl(QStringLiteral("https://example.invalid/x.k")),
                      QUrl::fromLocalFile(QStringLiteral("/docs/dropped.k"))});
        const QPointF at(window->rect().center());
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window, &enter);
        // In a real drag Qt delivers the drop only after the enter event was accepted. Here both
        // are sent directly, so the acceptance needs a check of its own.
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window, &drop);
        EXPECT_STREQ(fsource, "/docs/dropped.k") << "the first local file";
        EXPECT_STREQ(fdest, "/docs/dropped.txt");

        // Something that is no local file is not taken.
        QMimeData text;
        text.setText(QStringLiteral("/docs/typed.k"));
        QDragEnterEvent refused(at.toPoint(), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window, &refused);
        EXPECT_FALSE(refused.isAccepted());
    });
}

TEST(QtDesktop, StartupNotificationEndsWithTheLaunchersIdEscaped)
{
    EXPECT_EQ(kavsh_qt::startup_remove_message("kavsh-1_TIME42"), QByteArray("remove: ID=kavsh-1_TIME42"));
    EXPECT_EQ(kavsh_qt::startup_remove_message("a b\"c\\d"), QByteArray("remove: ID=a\\ b\\\"c\\\\d"));
}

namespace {

// One screen for the child process. Width, height and dpi go into the configuration file, while
// scale goes into the environment and is therefore kept as text.
struct ScreenCase {
    const char *name;
    int width, height, dpi;
    const char *scale; // QT_SCALE_FACTOR
};

class SmallScreen : public ::testing::TestWithParam<ScreenCase> {};

} // namespace

// The screen is the offscreen platform's, set up from a file, so the program runs again in a
// child process of this test with that screen.
TEST_P(SmallScreen, WindowFitsTheScreenItOpensOn)
{
    // The same test body runs in two roles. In the child the variable is set, so it makes the
    // checks and returns before reaching the fork below; otherwise each child would start another.
    if (std::getenv("KAVSH_TEST_SCREEN_CHILD")) {
        run_kavsh([] {
            QWidget *window = kavsh_qt::widget_for(dialog());
            ASSERT_NE(window, nullptr);
            // Qt gives this size and window->width() in the same device-independent pixels, so the
            // comparison holds for a scaled screen too. The frame is added because width() and
            // height() leave it out.
            const QSize screen = window->screen()->availableGeometry().size();
            EXPECT_LE(window->width() + kavsh_qt::kFrameWidth, screen.width());
            EXPECT_LE(window->height() + kavsh_qt::kFrameHeight, screen.height());
            EXPECT_LT(window->font().pointSizeF(), 8.0) << "the font stepped down";
            EXPECT_EQ(control(1014)->font().pointSizeF(), window->font().pointSizeF()) << "one font throughout";
        });
        return;
    }
    const ScreenCase &c = GetParam();
    const std::string dir = fresh_dir("screen");
    // The temporary stream closes the file at the end of the statement, so the configuration is
    // complete before the child starts.
    std::ofstream(dir + "/screen.json") << "{ \"screens\": [ { \"name\": \"s\", \"x\": 0, \"y\": 0, \"width\": " << c.width
                                        << ", \"height\": " << c.height << ", \"logicalDpi\": " << c.dpi
                                        << ", \"logicalBaseDpi\": 96, \"dpr\": 1 } ] }\n";
    // Limits the child to this very case, with its parameter's name, for instance
    // Screens/SmallScreen.WindowFitsTheScreenItOpensOn/small_screen. Without it the child would
    // run the whole test program.
    const std::string filter = std::string("--gtest_filter=") + ::testing::UnitTest::GetInstance()->current_test_suite()->name() +
                               "." + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // Qt reads the platform and the scale factor when the application object starts, too early for
    // a test that is already running. The variables are set only in the child, so later tests in
    // the parent keep their own screen.
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("KAVSH_TEST_SCREEN_CHILD", "1", 1);
        setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + dir + "/screen.json").c_str(), 1);
        setenv("QT_SCALE_FACTOR", c.scale, 1);
        // /proc/self/exe starts this same test binary again; "test_qt" is only the name it sees as
        // its first argument. execl returns only if it failed.
        execl("/proc/self/exe", "test_qt", filter.c_str(), (char *)nullptr);
        // _exit leaves without the parent's exit handlers and buffered output, which the forked
        // copy also holds. The code 127 makes the check below fail.
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // The child ends with 0 only if its checks passed. Asking WIFEXITED first makes a child ended
    // by a signal count as a failure too.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child's checks failed (see its output)";
}

// One screen is small in itself. The other has the 1600 by 1000 that the font test above treats as
// roomy, yet at 144 dpi and double scale the font must step down there as well.
INSTANTIATE_TEST_SUITE_P(Screens, SmallScreen,
                         ::testing::Values(ScreenCase{"small_screen", 400, 300, 96, "1"},
                                           ScreenCase{"double_scale_144_dpi", 1600, 1000, 144, "2"}),
                         [](const auto &info) { return std::string(info.param.name); });
