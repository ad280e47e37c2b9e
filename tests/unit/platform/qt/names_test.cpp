// Names as the window shows and edits them: bytes that are not UTF-8 kept through an edit, and
// captions that are text (an '&' is no keyboard shortcut).
#include "harness.h"

#include "platform/qt/boxes.h"
#include "platform/qt/widgets.h"
#include "resource.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QTimer>

#include <fstream>
#include <sstream>
#include <string>

using namespace qt_test;

namespace {

std::string fresh_config(const std::string &ini)
{
    const std::string config = fresh_dir("config");
    std::ofstream(config + "/kavsh.ini") << ini;
    return config;
}

// Reads the name through the window calls and not from the QLineEdit, whose text is the readable
// form: there the byte E9 and the pair C3 A9 look the same.
std::string bytes_of(int id) { return ws_text(GetDlgItem(dialog(), id)); }

QWidget *field_window() { return control(IDC_SOURCE)->window(); }

// Types text into w as one key press (QTest types only ASCII).
void type(QWidget *w, const QString &text)
{
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
}

} // namespace

TEST(NameBytes, ShownReadablyAsWindows1252WhereTheyAreNotUtf8)
{
    EXPECT_EQ(kavsh_qt::readable_text("caf\xe9.k"), QStringLiteral("caf\u00e9.k"));
    EXPECT_EQ(kavsh_qt::readable_text("caf\xc3\xa9.k"), QStringLiteral("caf\u00e9.k"));
    EXPECT_EQ(kavsh_qt::readable_text("\x80\x81"), QStringLiteral("\u20ac\ufffd"));
    // An overlong form and a surrogate are not UTF-8: each byte is shown by itself.
    EXPECT_EQ(kavsh_qt::readable_text("\xc0\xaf"), QStringLiteral("\u00c0\u00af"));
    EXPECT_EQ(kavsh_qt::readable_text("\xed\xa0\x80").size(), 3);
}

TEST(NameBytes, AnEditChangesOnlyWhatThePersonChanged)
{
    const std::string config = fresh_config("[Shell]\nSource=/docs/caf\xe9.k\n");
    run_kavsh(
        [] {
            auto *field = qobject_cast<QLineEdit *>(control(IDC_SOURCE));
            ASSERT_NE(field, nullptr);
            EXPECT_EQ(field->text(), QStringLiteral("/docs/caf\u00e9.k"));
            field->setFocus();
            field->setCursorPosition(int(field->text().size()));
            QTest::keyClicks(field, QStringLiteral("x"));
            EXPECT_EQ(bytes_of(IDC_SOURCE), "/docs/caf\xe9.kx");
            QTest::keyClick(field, Qt::Key_Backspace);
            EXPECT_EQ(bytes_of(IDC_SOURCE), "/docs/caf\xe9.k");
            // A typed é is UTF-8; the Latin-1 é after it stays its byte.
            field->setCursorPosition(9);
            // Position 9 lies behind "/docs/caf" (6 + 3 characters), just before the old é. The
            // field then shows two equal letters that stand for different bytes, C3 A9 and E9, so
            // each must keep its own.
            type(field, QStringLiteral("\u00e9"));
            EXPECT_EQ(bytes_of(IDC_SOURCE), "/docs/caf\xc3\xa9\xe9.k");
            // Deleting the Latin-1 character removes its byte, and only it.
            QTest::keyClick(field, Qt::Key_Delete);
            EXPECT_EQ(bytes_of(IDC_SOURCE), "/docs/caf\xc3\xa9.k");
            // One character for the person, but two UTF-16 units in the field. They have to be
            // encoded together to give the four bytes F0 9F 98 80.
            type(field, QStringLiteral("\U0001F600"));
            EXPECT_EQ(bytes_of(IDC_SOURCE), "/docs/caf\xc3\xa9\xf0\x9f\x98\x80.k");
        },
        config);
    EXPECT_NE(slurp(config + "/kavsh.ini").find("Source=/docs/caf\xc3\xa9\xf0\x9f\x98\x80.k\n"), std::string::npos)
        << slurp(config + "/kavsh.ini");
}

TEST(NameBytes, AnUntouchedNameIsSavedAsItsBytes)
{
    const std::string config = fresh_config("[Shell]\nSource=/docs/\xe9t\xe9.k\n");
    // Nothing is edited here, yet the settings are written at the end. Saving the shown text in
    // place of the kept bytes would turn each E9 into C3 A9.
    run_kavsh([] { EXPECT_EQ(bytes_of(IDC_SOURCE), "/docs/\xe9t\xe9.k"); }, config);
    EXPECT_NE(slurp(config + "/kavsh.ini").find("Source=/docs/\xe9t\xe9.k\n"), std::string::npos);
}

TEST(NameBytes, ThePickerListsNamesThatAreNotUtf8AndGivesTheirBytes)
{
    const std::string dir = fresh_dir("latin1");
    for (const char *name : {"plain.k", "caf\xe9.k", "\xe9t\xe9.txt"})
        std::ofstream(dir + "/" + name) << "x";
    // The filter and the encoding leave one name of the three for the extra list: plain.k is UTF-8
    // and belongs to Qt's own list, and the .txt name does not match *.k*.
    FileRequest request{nullptr, "Open", {{"KAV Files (*.k*)", "*.k*"}}, 0, "", dir, OFN_FILEMUSTEXIST, ""};
    QStringList listed;
    answer_modal([&](QWidget *modal) {
        auto *list = modal->findChild<QListWidget *>(QStringLiteral("undecodableNames"));
        ASSERT_NE(list, nullptr);
        for (int i = 0; i < list->count(); ++i)
            listed << list->item(i)->text();
        ASSERT_EQ(list->count(), 1);
        emit list->itemActivated(list->item(0));
    });
    // The call returns when the dialog is closed, so the answer to it has to be set up beforehand.
    const FileChoice choice = kavsh_qt::qt_file_dialog(request);
    EXPECT_EQ(listed, QStringList{QStringLiteral("caf\u00e9.k")}) << "only the *.k* name Qt's list leaves out";
    EXPECT_EQ(choice.kind, FileChoice::Chosen);
    EXPECT_EQ(choice.path, dir + "/caf\xe9.k");
}

TEST(Captions, AnAmpersandIsACharacterAndNoShortcut)
{
    const std::string config = fresh_config("[KAV]\nApp=/usr/bin/x&y\n");
    int modals = 0;
    run_kavsh(
        [&] {
            auto *button = qobject_cast<QAbstractButton *>(control(IDC_CONVERT));
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(kavsh_qt::caption_of(button), QStringLiteral("x&y"));
            // Qt takes a single & in a button's text as the mark of a shortcut, so "x&y" set as it
            // stands would answer to Alt+Y. An empty mnemonic shows that the character was
            // escaped, while caption_of still gives the plain name.
            EXPECT_TRUE(QKeySequence::mnemonic(button->text()).isEmpty());
            // Whatever Alt+Y would open is counted and closed.
            QTimer closer;
            // A modal box runs its own event loop and would hold the key press below until someone
            // closed it. The timer goes on firing inside that loop, so the box is counted and shut
            // and the test can end.
            QObject::connect(&closer, &QTimer::timeout, [&] {
                if (QWidget *m = QApplication::activeModalWidget()) {
                    ++modals;
                    if (auto *d = qobject_cast<QDialog *>(m))
                        d->reject();
                    else
                        m->close();
                }
            });
            closer.start(10);
            QWidget *window = field_window();
            // Shortcuts work in the active window. Without this wait the key press could go
            // unheard, and the count of 0 would prove nothing.
            window->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(window));
            QWidget *field = control(IDC_SOURCE);
            field->setFocus();
            QTest::keyClick(field, Qt::Key_Y, Qt::AltModifier);
            QTest::qWait(200);
        },
        config);
    EXPECT_EQ(modals, 0) << "Alt+Y pressed the converter button";
}
