// The real window without a mouse: the dialog keyboard handling on Qt's key events, and every
// control's accessible name, role and state as assistive technology reads them through
// QAccessible, in both languages.
#include "harness.h"
#include "resource.h"

#include "core/state.h"
#include "platform/loader/loader.h"
#include "platform/qt/registry.h"
#include "platform/winsys/keyboard.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace qt_test;

namespace {

// Qt caches the interface of a widget and owns it, so callers must not delete it. Asking again for
// the same living widget gives the same pointer, which is why the tests can compare interfaces
// with EXPECT_EQ.
QAccessibleInterface *iface(int id) { return QAccessible::queryAccessibleInterface(control(id)); }

// Activates the dialog so key presses reach its focused widget.
QWidget *activate()
{
    // The dialog is a handle of the window system; key events and activation need the Qt widget
    // behind it.
    QWidget *dlg = kavsh_qt::widget_for(dialog());
    dlg->activateWindow();
    QApplication::setActiveWindow(dlg);
    // Activation may be completed by the event loop, so this waits for it. A failure is reported
    // but does not stop the caller, whose own focus checks then fail as well.
    EXPECT_TRUE(QTest::qWaitForWindowActive(dlg));
    return dlg;
}

// Presses a key on whatever widget has Qt's focus (the dialog itself when none).
void press(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    // Looked up again for each press, so a row of presses follows the focus as it moves: the
    // second Tab goes to the widget that the first one reached.
    QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget()
                                                  : kavsh_qt::widget_for(dialog());
    // keyClick sends the press and the release. A key that is held down has to be built by hand as
    // a QKeyEvent.
    QTest::keyClick(target, key, mods);
}

// Gives 0 when nothing has the window system's focus, so a comparison with a control's id fails
// normally and ws_id is not asked about a null handle.
int focus_id() { return GetFocus() ? ws_id(GetFocus()) : 0; }

// A control's id, its role, which is the same in both languages, and its name in each of them. The
// names are UTF-8 bytes and are converted with fromUtf8 when compared.
struct Expected {
    int id;
    QAccessible::Role role;
    const char *english, *german;
};

// On a first start: no program chosen, so the program buttons have no caption.
const Expected kControls[] = {
    {IDC_SOURCE_FRAME, QAccessible::Grouping, "KAV source file:", "KAV-Quelldatei:"},
    {IDC_SOURCE, QAccessible::EditableText, "KAV source file:", "KAV-Quelldatei:"},
    {IDC_SOURCE_PICK, QAccessible::PushButton, "Choose the source file", "Quelldatei wählen"},
    {IDC_CONVERT, QAccessible::PushButton, "Program for converting: choose at first use",
     "Programm zum Konvertieren: bei der ersten Benutzung wählen"},
    {IDC_SOURCE_EDIT, QAccessible::PushButton, "Program for editing the source file: choose at first use",
     "Programm zum Bearbeiten der Quelldatei: bei der ersten Benutzung wählen"},
    {IDC_DEST, QAccessible::EditableText, "Destination file:", "Zieldatei:"},
    {IDC_DEST_PICK, QAccessible::PushButton, "Choose the destination file", "Zieldatei wählen"},
    {IDC_DEST_EXEC, QAccessible::PushButton, "Program for the destination file: choose at first use",
     "Programm für die Zieldatei: bei der ersten Benutzung wählen"},
    {IDC_PARAM_FRAME, QAccessible::Grouping, "Parameter file:", "Parameterdatei:"},
    {IDC_PARAM, QAccessible::EditableText, "Parameter file:", "Parameterdatei:"},
    {IDC_PARAM_EDIT, QAccessible::PushButton, "Program for editing the parameter file: choose at first use",
     "Programm zum Bearbeiten der Parameterdatei: bei der ersten Benutzung wählen"},
    {IDC_RESULT, QAccessible::EditableText, "Result:", "Ergebnis:"},
    {IDC_RESULT_EXEC, QAccessible::PushButton, "Program for the result file: choose at first use",
     "Programm für die Ergebnisdatei: bei der ersten Benutzung wählen"},
    {IDC_FORMAT_FRAME, QAccessible::Grouping, "Format:", "Format:"},
    {IDC_FMT_ASCII, QAccessible::RadioButton, "ASCII", "ASCII"},
    {IDC_FMT_PASCAL, QAccessible::RadioButton, "Pascal-Src", "Pascal-Src"},
    {IDC_OPTIONS_FRAME, QAccessible::Grouping, "Options:", "Optionen:"},
    {IDC_USE_LOG, QAccessible::CheckBox, "Logfile", "Logfile"},
    {IDC_LOGFILE, QAccessible::PushButton, "Logfile", "Logfile"},
    {IDC_USE_HYP, QAccessible::CheckBox, "Hypfile", "Hypfile"},
    {IDC_USE_TREE, QAccessible::CheckBox, "Treefile", "Treefile"},
    {IDC_VERBOSE, QAccessible::CheckBox, "Verbose", "Statusinfo"},
    {IDC_USE_SYMBOL1, QAccessible::CheckBox, "-D", "-D"},
    {IDC_SYMBOL1, QAccessible::EditableText, "Options: -D 1", "Optionen: -D 1"},
    {IDC_SYMBOL3, QAccessible::EditableText, "Options: -D 3", "Optionen: -D 3"},
    {IDC_LANGUAGE, QAccessible::PushButton, "Language", "Sprache"},
    {IDC_EXIT, QAccessible::PushButton, "Exit", "Ende"},
};

// Goes through kControls in the language the dialog is expected to speak at that moment; it does
// not switch the language itself. The id after each check tells which row failed.
void expect_names(bool german)
{
    for (const Expected &e : kControls) {
        QAccessibleInterface *i = iface(e.id);
        // Ends this function but not the calling test, which goes on with its next step.
        ASSERT_NE(i, nullptr) << e.id;
        EXPECT_EQ(i->role(), e.role) << e.id;
        EXPECT_EQ(i->text(QAccessible::Name), QString::fromUtf8(german ? e.german : e.english)) << e.id;
    }
}

} // namespace

// Reads names and roles in English, walks the accessible tree, checks which control lies at a
// point, then switches to German and back through the program's own Language button. Switching
// back matters: it shows that the names are exchanged in both directions and not just once.
TEST(QtAccessible, EveryControlHasANameAndARoleThatFollowTheLanguage)
{
    run_kavsh([] {
        QAccessibleInterface *dlg = QAccessible::queryAccessibleInterface(kavsh_qt::widget_for(dialog()));
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->role(), QAccessible::Dialog);
        EXPECT_EQ(dlg->text(QAccessible::Name), QStringLiteral("KAV-Shell"));
        expect_names(false);
        // Every control and frame of the dialog has a name; none is the background. The status
        // line below the template is a status bar (with nothing to say before the first run).
        int named = 0, statusBars = 0;
        // A std::function because the lambda calls itself, which a lambda held by auto could not
        // do by its own name. An assertion that fails inside ends just the level it is in.
        std::function<void(QAccessibleInterface *)> walk = [&](QAccessibleInterface *parent) {
            for (int i = 0; i < parent->childCount(); ++i) {
                QAccessibleInterface *c = parent->child(i);
                ASSERT_NE(c, nullptr);
                // Parent, child and index have to agree. Assistive technology moves through the
                // tree in both directions and would get lost if a child named another parent or
                // another position.
                EXPECT_EQ(c->parent(), parent) << c->text(QAccessible::Name).toStdString();
                EXPECT_EQ(parent->indexOfChild(c), i);
                // Counted apart and not entered: it may have an empty name at this point, and
                // neither it nor anything inside it belongs to the 56 named objects.
                if (c->role() == QAccessible::StatusBar) {
                    ++statusBars;
                    continue;
                }
                EXPECT_FALSE(c->text(QAccessible::Name).isEmpty())
                    << "unnamed child " << i << " of " << parent->text(QAccessible::Name).toStdString();
                EXPECT_NE(c->role(), QAccessible::NoRole);
                // Counts on all levels of the tree, since the walk goes down into each named
                // child.
                ++named;
                walk(c);
            }
        };
        walk(dlg);
        // The format frame and its 17 radio buttons make up 18 of these. A control added to the
        // dialog changes the number.
        EXPECT_EQ(named, 56) << "every control and frame but the background";
        EXPECT_EQ(statusBars, 1);

        // The formats are one group of radio buttons: the children of the format frame.
        QAccessibleInterface *formats = iface(IDC_FORMAT_FRAME);
        EXPECT_EQ(formats->childCount(), 17);
        for (int i = 0; i < formats->childCount(); ++i)
            EXPECT_EQ(formats->child(i)->role(), QAccessible::RadioButton);
        EXPECT_EQ(iface(IDC_FMT_HTML)->parent(), formats);
        // Unlike the format frame, the source frame has no children in the tree, although it is
        // drawn around other controls.
        EXPECT_EQ(iface(IDC_SOURCE_FRAME)->childCount(), 0);
        EXPECT_TRUE(iface(IDC_BACKGROUND)->state().invisible);
        // What lies at a point is the control, not the frame around it.
        for (int id : {IDC_SOURCE, IDC_CONVERT, IDC_OPTIONS_FRAME, IDC_EXIT}) {
            // rect gives screen coordinates and childAt expects them, so the point is passed on
            // without conversion.
            const QPoint at = iface(id)->rect().center();
            // The options frame is in the list too: where no control covers its centre, the frame
            // itself is the answer.
            EXPECT_EQ(dlg->childAt(at.x(), at.y()), iface(id)) << id;
        }
        const QPoint html = iface(IDC_FMT_HTML)->rect().center();
        // childAt goes down one level at a time. The dialog answers with the format frame, and the
        // frame then answers with the radio button.
        EXPECT_EQ(dlg->childAt(html.x(), html.y()), formats);
        EXPECT_EQ(formats->childAt(html.x(), html.y()), iface(IDC_FMT_HTML));

        // Yes to the language question: the names speak German, as do the frames they come from.
        answer_modal([](QWidget *modal) {
            qobject_cast<QMessageBox *>(modal)->button(QMessageBox::Yes)->click();
        });
        click(control(IDC_LANGUAGE));
        // Asserted, since the German names below mean nothing if the switch did not happen. Here 0
        // stands for German.
        ASSERT_EQ(guilang, 0);
        expect_names(true);
        // The description has to change with the language as well as the name.
        EXPECT_EQ(iface(IDC_DEST_EXEC)->text(QAccessible::Description),
                  QStringLiteral("fragt bei der ersten Benutzung nach einem Programm"));
        answer_modal([](QWidget *modal) {
            qobject_cast<QMessageBox *>(modal)->button(QMessageBox::No)->click();
        });
        click(control(IDC_LANGUAGE));
        expect_names(false);
    });
}

// Makes a program start fail on purpose and waits until the status line's accessible name tells of
// it. The same interface object is read before and after, so the name has to be current and not a
// copy from when the object was made.
TEST(QtAccessible, TheStatusLineIsAStatusBarNamedByTheLatestRun)
{
    // Set before the program runs, so that state kept under this folder is neither taken from nor
    // added to that of the user running the tests.
    setenv("XDG_STATE_HOME", fresh_dir("state").c_str(), 1);
    run_kavsh([] {
        QWidget *window = kavsh_qt::widget_for(dialog());
        QWidget *line = window->findChild<QWidget *>("kavsh-status-line");
        ASSERT_NE(line, nullptr);
        QAccessibleInterface *dlg = QAccessible::queryAccessibleInterface(window);
        QAccessibleInterface *bar = QAccessible::queryAccessibleInterface(line);
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->role(), QAccessible::StatusBar);
        EXPECT_EQ(bar->parent(), dlg);
        // The position is checked in both directions, through child and through indexOfChild, as
        // the walk over the dialog does for its children.
        EXPECT_EQ(dlg->child(dlg->childCount() - 1), bar) << "after the template's controls";
        EXPECT_EQ(dlg->indexOfChild(bar), dlg->childCount() - 1);
        // The folder does not exist, so the start must fail. As in Windows, a result below 32
        // means failure.
        EXPECT_LT(WinExec("/kavsh-no-such-folder/kav386 doc.k", SW_SHOW), 32u);
        // The message may reach the status line after WinExec has returned, so the name is polled
        // for up to three seconds while events are handled.
        EXPECT_TRUE(QTest::qWaitFor(
            [bar] { return bar->text(QAccessible::Name).contains("could not start"); }, 3000))
            << bar->text(QAccessible::Name).toStdString();
        loader_wait_started(5000);
    });
}

// Changes controls by clicks, by accessible actions and by the text interface, and checks the
// result twice: in the state that assistive technology reads and in the program's own variables,
// such as destformat and fsource.
TEST(QtAccessible, StatesAreCurrentAndActionsActAsClicks)
{
    run_kavsh([] {
        EXPECT_TRUE(iface(IDC_FMT_ASCII)->state().checked);
        EXPECT_TRUE(iface(IDC_FMT_ASCII)->state().checkable);
        EXPECT_FALSE(iface(IDC_FMT_HTML)->state().checked);
        // Choosing one format must also clear the other. Both states are read again after the
        // click.
        click(control(IDC_FMT_HTML));
        EXPECT_TRUE(iface(IDC_FMT_HTML)->state().checked);
        EXPECT_FALSE(iface(IDC_FMT_ASCII)->state().checked);
        // A screen reader's toggle action on a format chooses it as a click does.
        QAccessibleActionInterface *act = iface(IDC_FMT_LYX)->actionInterface();
        ASSERT_NE(act, nullptr);
        // The action must be announced before it is used, because a screen reader offers just what
        // actionNames lists.
        ASSERT_TRUE(act->actionNames().contains(QAccessibleActionInterface::toggleAction()));
        act->doAction(QAccessibleActionInterface::toggleAction());
        // The click is queued: it has happened once the event loop has run.
        EXPECT_TRUE(QTest::qWaitFor([] { return destformat == IDC_FMT_LYX; }, 2000));
        EXPECT_TRUE(iface(IDC_FMT_LYX)->state().checked);
        EXPECT_FALSE(iface(IDC_FMT_HTML)->state().checked);

        EXPECT_FALSE(iface(IDC_TESTMODE)->state().checked);
        click(control(IDC_TESTMODE));
        EXPECT_TRUE(iface(IDC_TESTMODE)->state().checked);
        EXPECT_EQ(mode_test, 1);

        // Text set through the field's text interface reaches the window system and the program.
        QAccessibleEditableTextInterface *edit = iface(IDC_SOURCE)->editableTextInterface();
        ASSERT_NE(edit, nullptr);
        // The field is empty at first, so an insertion at position 0 makes up the whole text. It
        // is checked at once, without running the event loop: the change has to arrive before
        // insertText returns.
        edit->insertText(0, QStringLiteral("/d/a.k"));
        EXPECT_STREQ(fsource, "/d/a.k");
        EXPECT_EQ(text_of(GetDlgItem(dialog(), IDC_SOURCE)), QStringLiteral("/d/a.k"));
        // A tooltip is the control's description: a program button's as the program words it.
        EXPECT_EQ(iface(IDC_CONVERT)->text(QAccessible::Description),
                  QString::fromStdString(ws_tooltip(GetDlgItem(dialog(), IDC_CONVERT))));
        EXPECT_EQ(iface(IDC_DEST_EXEC)->text(QAccessible::Description),
                  QStringLiteral("asks for a program at first use"));
        // Set straight on the widget after its interface has been in use, which shows that the
        // description is read from the tooltip at the time of asking.
        control(IDC_EXIT)->setToolTip(QStringLiteral("ends kavsh"));
        EXPECT_EQ(iface(IDC_EXIT)->text(QAccessible::Description), QStringLiteral("ends kavsh"));
        // A push button's press action is a click.
        QAccessibleActionInterface *press = iface(IDC_VERBOSE)->actionInterface();
        ASSERT_NE(press, nullptr);
        press->doAction(QAccessibleActionInterface::toggleAction());
        EXPECT_TRUE(QTest::qWaitFor([] { return mode_verb == 1; }, 2000))
            << "a check box's toggle action is a click";
        int boxes = 0;
        // The counter is captured by reference and so has to live until the box is answered; the
        // last wait of this test makes sure of that.
        answer_modal([&boxes](QWidget *modal) {
            ++boxes;
            qobject_cast<QMessageBox *>(modal)->button(QMessageBox::Cancel)->click();
        });
        iface(IDC_LANGUAGE)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        // Had the action opened the box directly, doAction would have been stuck in the box's
        // event loop, and the box would already be counted here.
        EXPECT_EQ(boxes, 0) << "the press returns before the box it opens";
        // Running the event loop carries out the queued press, opens the box and lets the arranged
        // answer cancel it.
        EXPECT_TRUE(QTest::qWaitFor([&boxes] { return boxes == 1; }, 2000))
            << "the Language button's press asks its question";
    });
}

// Goes once round the dialog forwards and part of the way backwards. Two focuses are compared
// throughout: GetFocus, the one the program sees, and Qt's focusWidget, the one that receives
// keys. They differ on purpose on the two buttons of the status line.
TEST(QtKeyboard, TabAndShiftTabWalkEveryStopAndTheStatusLineAndTheFocusIsDrawnWhereItIs)
{
    run_kavsh([] {
        activate();
        const std::vector<HWND> stops = ws_tab_stops(dialog());
        // Asserted because the stops are indexed below. With 34 stops the last index is 33, and
        // the two status line buttons make a full round of 36 presses.
        ASSERT_EQ(stops.size(), 34u);
        QWidget *runs = kavsh_qt::widget_for(dialog())->findChild<QWidget *>("kavsh-status-runs");
        ASSERT_NE(runs, nullptr);
        control(IDC_SOURCE)->setFocus(Qt::MouseFocusReason);
        // The loop starts at stop 1, so it depends on the source field being stop 0 and having the
        // focus.
        ASSERT_EQ(GetFocus(), stops.front());
        for (std::size_t i = 1; i < stops.size(); ++i) {
            press(Qt::Key_Tab);
            EXPECT_EQ(GetFocus(), stops[i]) << "stop " << i;
            EXPECT_EQ(QApplication::focusWidget(), kavsh_qt::widget_for(stops[i])) << "stop " << i;
        }
        // After Exit the status line's Runs and Queue buttons, outside the program's window: the
        // program's focus stays on Exit; then round to the first stop.
        QWidget *queue = kavsh_qt::widget_for(dialog())->findChild<QWidget *>("kavsh-status-queue");
        ASSERT_NE(queue, nullptr);
        press(Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), runs);
        // The program's focus must not move while Qt's focus is on a widget the program does not
        // know.
        EXPECT_EQ(GetFocus(), stops.back());
        press(Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), queue);
        press(Qt::Key_Tab);
        EXPECT_EQ(GetFocus(), stops.front());
        EXPECT_EQ(QApplication::focusWidget(), kavsh_qt::widget_for(stops.front()));
        // Qt usually reports Shift+Tab as Key_Backtab. Further down the same step is made with
        // Key_Tab and the Shift modifier, and both forms have to go back.
        press(Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(QApplication::focusWidget(), queue) << "Shift+Tab goes back round the start";
        press(Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(QApplication::focusWidget(), runs);
        press(Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(GetFocus(), stops.back());
        EXPECT_EQ(QApplication::focusWidget(), kavsh_qt::widget_for(stops.back()));
        press(Qt::Key_Tab, Qt::ShiftModifier);
        // One step back from Exit, stop 33, is stop 32. The two Tabs that follow therefore lead to
        // Exit and then to the Runs button.
        EXPECT_EQ(GetFocus(), stops[stops.size() - 2]);

        // Space on the Runs button opens the runs window.
        press(Qt::Key_Tab);
        press(Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), runs);
        press(Qt::Key_Space);
        // Gives the event loop a moment, in case the window is shown after the key press has
        // returned.
        QTest::qWait(20);
        // Looks for any visible top-level window besides the dialog, so it does not depend on the
        // title or type of the runs window.
        bool runsWindowShown = false;
        for (QWidget *w : QApplication::topLevelWidgets())
            runsWindowShown |= w->isVisible() && w != kavsh_qt::widget_for(dialog());
        EXPECT_TRUE(runsWindowShown);
    });
}

// Each step starts from the focus and the format that the one before it left, so the order of the
// presses cannot be changed without working out the expected values again.
TEST(QtKeyboard, ArrowsChooseFormatsSpacePressesEnterAndEscapePressNothing)
{
    run_kavsh([] {
        activate();
        // Starts on the control after the format group, so that a single step back enters the
        // group from behind.
        control(IDC_USE_LOG)->setFocus(Qt::MouseFocusReason);
        press(Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(focus_id(), IDC_FMT_ASCII) << "the group is entered at the selected format";
        press(Qt::Key_Down);
        EXPECT_EQ(destformat, IDC_FMT_WINHELP);
        EXPECT_TRUE(qobject_cast<QAbstractButton *>(control(IDC_FMT_WINHELP))->isChecked());
        EXPECT_FALSE(qobject_cast<QAbstractButton *>(control(IDC_FMT_ASCII))->isChecked());
        // The first Up returns from WinHelp to ASCII, the second goes from ASCII round to Pascal,
        // the last format.
        press(Qt::Key_Up);
        press(Qt::Key_Up);
        EXPECT_EQ(destformat, IDC_FMT_PASCAL) << "round the start of the group";
        // The keypad's arrows (Qt marks them with the keypad modifier) choose formats too.
        press(Qt::Key_Down, Qt::KeypadModifier);
        EXPECT_EQ(destformat, IDC_FMT_ASCII) << "the keypad's Down, round the end of the group";
        press(Qt::Key_Right, Qt::KeypadModifier);
        EXPECT_EQ(destformat, IDC_FMT_WINHELP) << "the keypad's Right";
        // From WinHelp, Left goes to ASCII and Up goes on to Pascal, so one check covers both
        // keys.
        press(Qt::Key_Left, Qt::KeypadModifier);
        press(Qt::Key_Up, Qt::KeypadModifier);
        EXPECT_EQ(destformat, IDC_FMT_PASCAL) << "the keypad's Left and Up";
        EXPECT_TRUE(qobject_cast<QAbstractButton *>(control(IDC_FMT_PASCAL))->isChecked());

        // Space toggles the focused check box, once, however long it is held.
        press(Qt::Key_Tab);
        ASSERT_EQ(focus_id(), IDC_USE_LOG);
        press(Qt::Key_Space);
        EXPECT_EQ(use_log, 1);
        // The last argument marks the event as an automatic repeat, which is what a held key
        // sends. It goes directly to the focused widget, since keyClick would send a fresh press.
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), true);
        QApplication::sendEvent(QApplication::focusWidget(), &repeat);
        EXPECT_EQ(use_log, 1) << "Space held down presses once";
        // A fresh press toggles again and leaves the log option off, as it was.
        press(Qt::Key_Space);
        EXPECT_EQ(use_log, 0);

        // Enter and Escape on the converter button press nothing; Space presses it.
        for (int guard = 0; focus_id() != IDC_CONVERT && guard < 40; ++guard)
            press(Qt::Key_Backtab, Qt::ShiftModifier);
        // The search gives up after 40 steps, more than the 36 of a full round, so a button that
        // cannot be reached fails here and does not loop for ever.
        ASSERT_EQ(focus_id(), IDC_CONVERT);
        press(Qt::Key_Return);
        press(Qt::Key_Enter, Qt::KeypadModifier);
        press(Qt::Key_Escape);
        // A press might be queued, so the event loop runs for a while before the absence of a box
        // is accepted as proof.
        QTest::qWait(50);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr)
            << "Enter must not press the converter button (which would warn of the missing source)";
        // No source and no destination: the converter button warns of both.
        int warnings = 0;
        // The second box opens after the first has closed, so the answer to it has to be arranged
        // before OK is clicked on the first. On the second box the counter is 2 and nothing more
        // is arranged. The function refers to itself by reference and must outlive both boxes.
        std::function<void(QWidget *)> ok = [&warnings, &ok](QWidget *modal) {
            if (++warnings == 1)
                answer_modal(ok);
            qobject_cast<QMessageBox *>(modal)->button(QMessageBox::Ok)->click();
        };
        answer_modal(ok);
        // Both warnings are modal and are answered while this press is being handled, so the count
        // can be checked right after it.
        press(Qt::Key_Space);
        EXPECT_EQ(warnings, 2) << "Space presses the converter button";
        // Space in a field is a blank in its text.
        activate();
        // The dialog is activated again just before this, because the message boxes had taken the
        // activation from it.
        control(IDC_SYMBOL1)->setFocus(Qt::MouseFocusReason);
        ASSERT_EQ(focus_id(), IDC_SYMBOL1);
        press(Qt::Key_A);
        press(Qt::Key_Space);
        press(Qt::Key_B);
        // Three presses give three characters, and they arrive in the program's own buffer. A
        // Space that was taken as a button press would leave ab.
        EXPECT_STREQ(symbol, "a b");
    });
}
