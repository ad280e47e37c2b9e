// Message boxes, the file dialog and the help page, answered through their Qt widgets.
#include "harness.h"
#include "resource.h"

#include "core/state.h"
#include "platform/qt/boxes.h"
#include "platform/qt/help.h"
#include "platform/qt/widgets.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <set>
#include <unistd.h>

using namespace qt_test;

namespace {

// One row of the message box table: the MB_ style passed in, the buttons and icon the Qt box must
// then show, and the ID the call must return after press is clicked. Where press is NoButton the
// box is closed instead, so answer holds what a dismissal counts as.
struct BoxCase {
    const char *name;
    UINT style;
    QMessageBox::StandardButtons buttons;
    QMessageBox::Icon icon;
    QMessageBox::StandardButton press; // NoButton: close the box instead
    int answer;
};

class MessageBoxMapping : public ::testing::TestWithParam<BoxCase> {};

// The closed rows fix what a dismissal means for each button set: IDOK when OK is the only button,
// IDCANCEL where there is a Cancel, and IDNO for yes/no, which has no Cancel to fall back on. Rows
// whose style carries no icon flag expect NoIcon.
const BoxCase kBoxCases[] = {
    {"ok_pressed", MB_OK | MB_ICONINFORMATION, QMessageBox::Ok, QMessageBox::Information, QMessageBox::Ok, IDOK},
    {"ok_closed", MB_OK | MB_ICONHAND, QMessageBox::Ok, QMessageBox::Critical, QMessageBox::NoButton, IDOK},
    {"okcancel_ok", MB_OKCANCEL | MB_ICONEXCLAMATION, QMessageBox::Ok | QMessageBox::Cancel,
     QMessageBox::Warning, QMessageBox::Ok, IDOK},
    {"okcancel_closed", MB_OKCANCEL, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::NoIcon,
     QMessageBox::NoButton, IDCANCEL},
    {"yesnocancel_yes", MB_YESNOCANCEL | MB_ICONQUESTION, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
     QMessageBox::Question, QMessageBox::Yes, IDYES},
    {"yesnocancel_no", MB_YESNOCANCEL | MB_ICONQUESTION, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
     QMessageBox::Question, QMessageBox::No, IDNO},
    {"yesnocancel_cancel", MB_YESNOCANCEL, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
     QMessageBox::NoIcon, QMessageBox::Cancel, IDCANCEL},
    {"yesnocancel_closed", MB_YESNOCANCEL, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
     QMessageBox::NoIcon, QMessageBox::NoButton, IDCANCEL},
    {"yesno_closed", MB_YESNO | MB_ICONQUESTION, QMessageBox::Yes | QMessageBox::No,
     QMessageBox::Question, QMessageBox::NoButton, IDNO},
};

} // namespace

TEST_P(MessageBoxMapping, ShowsCaptionTextIconAndButtonsAndAnswersThePress)
{
    const BoxCase &c = GetParam();
    // A failing ASSERT in the handler leaves only the lambda, not the test. This flag is checked
    // after the call, so a handler that never ran, or that met another kind of widget, is reported
    // too.
    bool seen = false;
    // Set up before the call below, because qt_message_box returns only with the answer that this
    // handler gives.
    answer_modal([&](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        ASSERT_NE(box, nullptr);
        seen = true;
        EXPECT_EQ(box->windowTitle(), QStringLiteral("Caption"));
        EXPECT_EQ(box->text(), QStringLiteral("first line\nsecond line\n"));
        EXPECT_EQ(box->icon(), c.icon);
        // Compares the whole flag set, so a surplus button fails just as a missing one does.
        EXPECT_EQ(box->standardButtons(), c.buttons);
        // On close() QMessageBox by default answers with its escape button: Cancel if present, the
        // only button of an OK box, or the single No of a yes/no box.
        if (c.press == QMessageBox::NoButton)
            box->close();
        else
            box->button(c.press)->click();
    });
    EXPECT_EQ(kavsh_qt::qt_message_box(nullptr, "first line\nsecond line\n", "Caption", c.style), c.answer);
    EXPECT_TRUE(seen);
}

// The row's name becomes the end of the test's name, so it must be unique and made of letters,
// digits and underscores only.
INSTANTIATE_TEST_SUITE_P(Styles, MessageBoxMapping, ::testing::ValuesIn(kBoxCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Opens the boxes by clicking the program's own buttons instead of calling qt_message_box. The
// steps share one run and build on each other: the last one checks that the German set by the step
// before it is still in force.
TEST(QtBoxes, InfoAndLanguageBoxesOfTheProgramAreAnsweredThroughQt)
{
    run_kavsh([] {
        answer_modal([](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->windowTitle(), QStringLiteral("KAV Shell"));
            // Only the first two lines are compared; text after them may change freely.
            EXPECT_TRUE(box->text().startsWith(QStringLiteral("KAV Shell V0.08\nFeb 10 1997\n")));
            EXPECT_EQ(box->icon(), QMessageBox::Information);
            box->button(QMessageBox::Ok)->click();
        });
        // The click brings the box up, so its answer has to be arranged first. The same order
        // holds for every box and dialog below.
        click(control(IDC_INFO));

        // Yes to the language question: the frames show the German captions.
        answer_modal([](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            ASSERT_NE(box, nullptr);
            box->button(QMessageBox::Yes)->click();
        });
        click(control(IDC_LANGUAGE));
        EXPECT_EQ(guilang, 0);
        // The frame's caption is read through ShadeBox, while the exit button below is an ordinary
        // QAbstractButton with text(). Both are checked because they are different kinds of
        // widget.
        EXPECT_EQ(dynamic_cast<kavsh_qt::ShadeBox *>(control(IDC_SOURCE_FRAME))->caption(),
                  QStringLiteral("KAV-Quelldatei:"));
        EXPECT_EQ(qobject_cast<QAbstractButton *>(control(IDC_EXIT))->text(), QStringLiteral("Ende"));

        // Closing the question is Cancel: nothing changes.
        answer_modal([](QWidget *modal) { modal->close(); });
        click(control(IDC_LANGUAGE));
        // Still the value left by the Yes above, so this check means something only after that
        // step.
        EXPECT_EQ(guilang, 0);
    });
}

TEST(QtBoxes, SourcePickerShowsItsFiltersAndPresetAndHandsBackTheChoice)
{
    CwdGuard cwd;
    const QString folder = QString::fromStdString(fresh_dir("docs"));
    const QString doc = folder + QStringLiteral("/manual.k");
    // The source picker runs in ExistingFiles mode, which accepts only names that exist, so the
    // document is created first. It stays empty, as only its name matters here.
    QFile f(doc);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    run_kavsh([&] {
        // A pattern typed as the name filters the list and keeps the dialog open; then cancel.
        answer_modal([&](QWidget *modal) {
            auto *fd = qobject_cast<QFileDialog *>(modal);
            ASSERT_NE(fd, nullptr);
            EXPECT_EQ(fd->windowTitle(), QStringLiteral("Select KAV source file..."));
            EXPECT_EQ(fd->nameFilters().size(), 2);
            EXPECT_EQ(fd->selectedNameFilter(), QStringLiteral("KAV Files (*.k*)"));
            EXPECT_EQ(fd->fileMode(), QFileDialog::ExistingFiles) << "several may be chosen";
            ASSERT_NE(name_field(fd), nullptr);
            EXPECT_EQ(name_field(fd)->text(), QStringLiteral("*.k*"));
            // The folder is changed before anything is typed, so that the pattern and, further
            // down, the bare file names apply to this folder.
            fd->setDirectory(folder);
            // Without clearing the field the keys would be added to the preset, giving a text such
            // as "*.k**.txt".
            name_field(fd)->clear();
            QTest::keyClicks(name_field(fd), QStringLiteral("*.txt"));
            QTest::keyClick(name_field(fd), Qt::Key_Return);
            EXPECT_TRUE(fd->isVisible()) << "a typed pattern is no choice";
            // The typed pattern becomes the current filter although it is neither of the two
            // entries the dialog offered.
            EXPECT_EQ(fd->selectedNameFilter(), QStringLiteral("*.txt"));
            fd->reject();
        });
        click(control(IDC_SOURCE_PICK));
        // Cancelling must leave the source as it was, which is still empty at this point.
        EXPECT_STREQ(fsource, "");

        answer_modal([&](QWidget *modal) {
            auto *fd = qobject_cast<QFileDialog *>(modal);
            ASSERT_NE(fd, nullptr);
            fd->setDirectory(folder);
            type_name(fd, QStringLiteral("manual.k"));
            press_open(fd);
        });
        click(control(IDC_SOURCE_PICK));
        // One choice has to arrive in three places: the program's own variable, the control's text
        // as read through GetDlgItem, and the Qt line edit on the screen.
        EXPECT_EQ(QString::fromUtf8(fsource), doc);
        EXPECT_EQ(text_of(GetDlgItem(dialog(), IDC_SOURCE)), doc);
        EXPECT_EQ(qobject_cast<QLineEdit *>(control(IDC_SOURCE))->text(), doc);

        // The destination picker takes a name that does not exist yet.
        answer_modal([&](QWidget *modal) {
            auto *fd = qobject_cast<QFileDialog *>(modal);
            ASSERT_NE(fd, nullptr);
            // AnyFile, unlike the source picker's ExistingFiles, lets a name through that is not
            // on the disk. new.txt is never created here.
            EXPECT_EQ(fd->fileMode(), QFileDialog::AnyFile);
            EXPECT_EQ(fd->selectedNameFilter(), QStringLiteral("All Files (*.*)"));
            // Relies on the source pick above having ended in this folder; no setDirectory call is
            // made for this dialog.
            EXPECT_EQ(QDir(fd->directory()).absolutePath(), folder) << "the picker opens where the last choice was made";
            type_name(fd, QStringLiteral("new.txt"));
            press_open(fd);
        });
        click(control(IDC_DEST_PICK));
        EXPECT_EQ(QString::fromUtf8(fdest), folder + QStringLiteral("/new.txt"));
    });
}

// One DOS pattern list, separated by semicolons, with the Qt patterns it must turn into and sample
// names that those patterns must accept or reject.
struct PatternCase {
    const char *name;
    const char *dos;
    QStringList patterns;
    QStringList matches, misses;
};

class DosPatterns : public ::testing::TestWithParam<PatternCase> {};

TEST_P(DosPatterns, BecomeQtPatternsThatMatchAsOnDos)
{
    const PatternCase &c = GetParam();
    // The result is checked twice: as an exact list, and by matching real names with QDir::match.
    // The second check shows that the expected list itself has the DOS meaning.
    const QStringList got = kavsh_qt::qt_patterns(c.dos);
    EXPECT_EQ(got, c.patterns) << got.join(QLatin1Char(' ')).toStdString();
    for (const QString &name : c.matches)
        EXPECT_TRUE(QDir::match(got, name)) << name.toStdString();
    for (const QString &name : c.misses)
        EXPECT_FALSE(QDir::match(got, name)) << name.toStdString();
}

// In a Qt wildcard the dot is literal, so "*.*" would miss "Makefile"; it becomes "*". For the
// same reason "readme.*" becomes two patterns, the bare "readme" and "readme.*". "*.k*" stays as
// it is, so "dock" is rejected. A list with nothing but separators falls back to "*".
INSTANTIATE_TEST_SUITE_P(
    Table, DosPatterns,
    ::testing::Values(
        PatternCase{"every_file", "*.*", {"*"}, {"Makefile", "a.b", ".profile"}, {}},
        PatternCase{"documents", "*.k*", {"*.k*"}, {"doc.k", "doc.kav"}, {"doc.txt", "dock"}},
        PatternCase{"programs", "*.exe;*.pif;*.com;*.bat", {"*.exe", "*.pif", "*.com", "*.bat"},
                    {"kav386.exe", "run.bat"}, {"kav386", "notes.txt"}},
        PatternCase{"any_suffix_or_none", "readme.*", {"readme", "readme.*"}, {"readme", "readme.txt"}, {"readme2"}},
        PatternCase{"only_separators", " ; ", {"*"}, {"anything"}, {}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(QtBoxes, FilterEntryKeepsTheProgramsLabel)
{
    QFileDialog fd;
    // Qt's own dialog is required, because the combo box looked up below is a child widget of that
    // dialog and a native one would not have it.
    fd.setOption(QFileDialog::DontUseNativeDialog);
    fd.setOption(QFileDialog::HideNameFilterDetails);
    // Qt takes the last parentheses of an entry as its patterns and, with HideNameFilterDetails,
    // leaves them out of the display. The added "(*)" is what gets dropped; without it the "(*.*)"
    // of the program's own label would be lost.
    const QString entry = kavsh_qt::qt_filter_entry(FileFilter{"All Files (*.*)", "*.*"});
    EXPECT_EQ(entry, QStringLiteral("All Files (*.*) (*)"));
    fd.setNameFilters({entry});
    // The object name belongs to the inside of Qt's dialog, hence the null check before use.
    auto *types = fd.findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
    ASSERT_NE(types, nullptr);
    EXPECT_EQ(types->itemText(0), QStringLiteral("All Files (*.*)"));
}

namespace {

// Kept outside the tests because capture_url is a plain function and cannot capture a local
// variable.
QUrl g_opened;
bool capture_url(const QUrl &url)
{
    g_opened = url;
    return true;
}

} // namespace

TEST(QtHelp, HelpButtonOpensTheShippedPageAtItsIndex)
{
    kavsh_qt::set_help_opener(capture_url);
    // Emptied first, so that a URL from an earlier call cannot satisfy the checks below.
    g_opened.clear();
    run_kavsh([] { click(control(IDC_HELP)); });
    // The opener is taken out again before the first ASSERT, since a failing ASSERT leaves the
    // test at once and would leave capture_url in place for later tests.
    kavsh_qt::set_help_opener(nullptr);
    ASSERT_TRUE(g_opened.isLocalFile()) << g_opened.toString().toStdString();
    EXPECT_EQ(g_opened.fragment(), QStringLiteral("index"));
    EXPECT_TRUE(g_opened.toLocalFile().endsWith(QStringLiteral("/help/kavsh.html")));
    // Reads the page the URL points to, so renaming the anchor in the page makes this test fail
    // even if the URL stays the same.
    QFile page(g_opened.toLocalFile());
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const QByteArray html = page.readAll();
    EXPECT_TRUE(html.contains("id=\"index\"")) << "the page has the index anchor it is opened at";
}

// The .hlp name is looked up as .html in the folders in the given order. With the page in neither
// folder the result is empty, with it only in b it is b's page, and once both have it a wins
// because it comes first.
TEST(QtHelp, PageIsTakenFromTheFirstFolderThatHasIt)
{
    const QString a = QString::fromStdString(fresh_dir("help-a"));
    const QString b = QString::fromStdString(fresh_dir("help-b"));
    EXPECT_TRUE(kavsh_qt::find_help_page("kavsh.hlp", {a, b}).isEmpty());
    QFile fb(b + QStringLiteral("/kavsh.html"));
    ASSERT_TRUE(fb.open(QIODevice::WriteOnly));
    fb.close();
    EXPECT_EQ(kavsh_qt::find_help_page("kavsh.hlp", {a, b}), b + QStringLiteral("/kavsh.html"));
    QFile fa(a + QStringLiteral("/kavsh.html"));
    ASSERT_TRUE(fa.open(QIODevice::WriteOnly));
    fa.close();
    // The folder in the help file's name plays no part: "/elsewhere/kavsh.hlp" still leads to
    // kavsh.html in a.
    EXPECT_EQ(kavsh_qt::find_help_page("/elsewhere/kavsh.hlp", {a, b}), a + QStringLiteral("/kavsh.html"));
}

TEST(QtHelp, MissingPageGivesABoxThatSaysSo)
{
    QString shown;
    answer_modal([&](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        ASSERT_NE(box, nullptr);
        shown = box->text();
        box->button(QMessageBox::Ok)->click();
    });
    // The call returns FALSE only after the box has been answered, so shown is filled by the next
    // line. The text names the page looked for, nothere.html, not the nothere.hlp passed in.
    EXPECT_EQ(kavsh_qt::qt_open_help(nullptr, "nothere.hlp", HELP_INDEX, 0), FALSE);
    EXPECT_TRUE(shown.contains(QStringLiteral("nothere.html was not found"))) << shown.toStdString();
}
