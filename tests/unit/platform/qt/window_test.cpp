// The dialog in a Qt window: layout from the template, and a person's clicks, typing and window
// manager actions reaching the window system (and the program) as its input calls.
#include "harness.h"
#include "platform/qt/runs_view.h"
#include "resource.h"

#include "core/state.h"
#include "platform/qt/qt_frontend.h"
#include "platform/qt/registry.h"
#include "platform/qt/widgets.h"
#include "ui/startup.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <typeinfo>

using namespace qt_test;

namespace {

// Runs the program in a Qt window and drives it as a person would, by clicks, typing, focus
// changes and window manager actions. Each test hands run_kavsh a function that works on the open
// dialog. It acts on the Qt widgets and then compares up to three holders of the same state: the
// widget, the window system's record behind it, and program variables such as destformat and
// fsource. The first test holds the widgets against the dialog template that main_template fetches
// from the resources.
const DLGTEMPLATE *main_template()
{
    HRSRC res = FindResource(nullptr, MAKEINTRESOURCE(IDD_MAIN), RT_DIALOG);
    return res ? static_cast<const DLGTEMPLATE *>(LockResource(LoadResource(nullptr, res))) : nullptr;
}

// Turns dialog units into pixels: div is 4 across and 8 down, as a unit is a quarter of the base
// width or an eighth of the base height. The fraction is kept until the end and halves round away
// from zero, so 10 units across at a base of 7 give 17.5 and then 18.
int px(int du, int base, int div) { return int(std::lround(double(du) * base / div)); }

// The class name is compared in lower case because window class names ignore case. A class with no
// branch here answers false, so a new kind of control in the template fails the layout test until
// it gets one.
bool kind_matches(const char *cls, DWORD style, QWidget *w)
{
    const QString c = QString::fromLatin1(cls).toLower();
    if (c == "borradio")
        return qobject_cast<QRadioButton *>(w);
    if (c == "borcheck")
        return qobject_cast<QCheckBox *>(w);
    // dynamic_cast works whether or not the class declares Q_OBJECT; a widget of another type
    // gives null and so false.
    if (c == "borshade")
        return dynamic_cast<kavsh_qt::ShadeBox *>(w);
    if (c == "edit")
        return qobject_cast<QLineEdit *>(w);
    if (c == "button") {
        // The default push button is drawn as one, but is not Qt's default: Enter presses none.
        auto *b = dynamic_cast<kavsh_qt::PushButton *>(w);
        // The comparison works both ways: a template button with the default style must be drawn
        // as default, and one without it must not. The mask keeps only the button type, so other
        // style bits do not disturb it.
        return b && !b->isDefault() &&
               b->drawnAsDefault() == ((style & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
    }
    return false;
}

} // namespace

TEST(QtWindow, OpensAsOneWindowWithEveryControlAtItsTemplatePlace)
{
    const DLGTEMPLATE *t = main_template();
    ASSERT_NE(t, nullptr);
    int bx = 0, by = 0;
    kavsh_qt::qt_frontend()->dialog_base_units(&bx, &by);
    // With a base of zero each expected rectangle would shrink to nothing, so both units are
    // checked before they are used.
    ASSERT_GT(bx, 0);
    ASSERT_GT(by, 0);
    run_kavsh([&] {
        int visibleTopLevels = 0;
        // topLevelWidgets also lists hidden windows, so only the visible ones are counted, each
        // adding 1.
        for (QWidget *w : QApplication::topLevelWidgets())
            visibleTopLevels += w->isVisible();
        EXPECT_EQ(visibleTopLevels, 1) << "the hidden main window must not show";
        QWidget *dlg = kavsh_qt::widget_for(dialog());
        ASSERT_NE(dlg, nullptr);
        EXPECT_TRUE(dlg->isVisible());
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("KAV-Shell"));
        // The template's area; the status line adds its strip below it.
        EXPECT_EQ(dlg->size() - QSize(0, kavsh_qt::status_line_height(dlg)),
                  QSize(px(t->cx, bx, 4), px(t->cy, by, 8)));

        // The number of controls is pinned here and again in the count of visible ones after the
        // loop; adding a control to the template means changing both.
        ASSERT_EQ(t->cdit, 57);
        int shown = 0;
        for (int i = 0; i < t->cdit; ++i) {
            const DLGITEMTEMPLATE &it = t->items[i];
            QWidget *w = control(it.id);
            // w is used right below, so a missing control ends the function here. ASSERT leaves
            // only this lambda, not the whole test.
            ASSERT_NE(w, nullptr) << "control " << it.id;
            EXPECT_EQ(w->parentWidget(), dlg) << it.id;
            // geometry() is relative to the parent widget, so it can be compared with template
            // coordinates only because the parent is the dialog itself.
            EXPECT_EQ(w->geometry(), QRect(px(it.x, bx, 4), px(it.y, by, 8), px(it.cx, bx, 4),
                                           px(it.cy, by, 8)))
                << "control " << it.id;
            EXPECT_TRUE(kind_matches(it.windowClass, it.style, w))
                << "control " << it.id << " of class " << it.windowClass << " shown as "
                << typeid(*w).name();
            shown += w->isVisible();
        }
        EXPECT_EQ(shown, 57);
        // Texts come from the window system's state, including those the program set.
        auto *frame = dynamic_cast<kavsh_qt::ShadeBox *>(control(IDC_SOURCE_FRAME));
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->caption(), QStringLiteral("KAV source file:"));
        EXPECT_EQ(qobject_cast<QPushButton *>(control(IDC_EXIT))->text(), QStringLiteral("Exit"));
    });
}

TEST(QtWindow, ClicksOnRadioButtonsAndCheckBoxesChangeTheWindowSystemsState)
{
    run_kavsh([] {
        auto *ascii = qobject_cast<QRadioButton *>(control(IDC_FMT_ASCII));
        auto *html = qobject_cast<QRadioButton *>(control(IDC_FMT_HTML));
        ASSERT_TRUE(ascii && html);
        EXPECT_TRUE(ascii->isChecked());
        click(html);
        EXPECT_EQ(IsDlgButtonChecked(dialog(), IDC_FMT_HTML), 1u);
        EXPECT_EQ(IsDlgButtonChecked(dialog(), IDC_FMT_ASCII), 0u);
        // destformat holds the ID of the chosen radio button, not its position in the group.
        EXPECT_EQ(destformat, IDC_FMT_HTML);
        EXPECT_TRUE(html->isChecked());
        EXPECT_FALSE(ascii->isChecked()) << "the window system cleared the group; Qt must show it";
        click(html); // a checked radio button stays checked
        EXPECT_EQ(IsDlgButtonChecked(dialog(), IDC_FMT_HTML), 1u);
        EXPECT_TRUE(html->isChecked());

        auto *testmode = qobject_cast<QCheckBox *>(control(IDC_TESTMODE));
        ASSERT_NE(testmode, nullptr);
        // On, off and on again: if one click were applied twice, once by Qt and once by the window
        // system, the box would end where it began and the first round would already fail.
        for (int expected : {1, 0, 1}) {
            click(testmode);
            EXPECT_EQ(IsDlgButtonChecked(dialog(), IDC_TESTMODE), UINT(expected));
            EXPECT_EQ(mode_test, expected);
            EXPECT_EQ(testmode->isChecked(), expected == 1);
        }
        // A state the program sets shows without a click (and without a notification).
        CheckDlgButton(dialog(), IDC_VERBOSE, 1);
        EXPECT_TRUE(qobject_cast<QCheckBox *>(control(IDC_VERBOSE))->isChecked());
        EXPECT_EQ(mode_verb, 0);
    });
}

TEST(QtWindow, TypedTextReachesTheFieldAndTheProgram)
{
    run_kavsh([] {
        auto *source = qobject_cast<QLineEdit *>(control(IDC_SOURCE));
        ASSERT_NE(source, nullptr);
        QTest::keyClicks(source, "/tmp/manual.k");
        EXPECT_EQ(text_of(GetDlgItem(dialog(), IDC_SOURCE)), QStringLiteral("/tmp/manual.k"));
        EXPECT_STREQ(fsource, "/tmp/manual.k") << "the change notification reached the dialog";
        // Deleting must be notified as well as typing: only the last letter goes, and the
        // program's copy has to follow.
        QTest::keyClick(source, Qt::Key_Backspace);
        EXPECT_STREQ(fsource, "/tmp/manual.");

        // A symbol field takes only what fits its width: the rest of the typing is refused.
        auto *sym = qobject_cast<QLineEdit *>(control(IDC_SYMBOL1));
        ASSERT_NE(sym, nullptr);
        const std::size_t fits = ws_edit_capacity(GetDlgItem(dialog(), IDC_SYMBOL1));
        // With a capacity of zero the checks below would compare empty texts and prove nothing.
        ASSERT_GT(fits, 0u);
        // Five letters more than fit are typed, so with room for 8 the field gets 13 and keeps 8.
        // The program's variable, the widget and the window system must all stop at the same
        // letter.
        QTest::keyClicks(sym, QString(int(fits) + 5, QLatin1Char('W')));
        EXPECT_EQ(std::strlen(symbol), fits);
        EXPECT_EQ(sym->text(), QString(int(fits), QLatin1Char('W')));
        EXPECT_EQ(text_of(GetDlgItem(dialog(), IDC_SYMBOL1)), sym->text());
    });
}

TEST(QtWindow, TabMovesToTheNextControlAndEnterDoesNotPressTheDefaultButton)
{
    run_kavsh([] {
        QWidget *dlg = kavsh_qt::widget_for(dialog());
        // Qt reports a focus widget only for the active window, so the dialog is made active
        // before focus is set and read.
        dlg->activateWindow();
        QApplication::setActiveWindow(dlg);
        auto *source = qobject_cast<QLineEdit *>(control(IDC_SOURCE));
        source->setFocus(Qt::MouseFocusReason);
        EXPECT_EQ(GetFocus(), GetDlgItem(dialog(), IDC_SOURCE)) << "a person's focus reaches the window system";
        QTest::keyClick(source, Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), control(IDC_SOURCE_PICK));
        EXPECT_EQ(GetFocus(), GetDlgItem(dialog(), IDC_SOURCE_PICK));
        QTest::keyClick(control(IDC_SOURCE_PICK), Qt::Key_Tab);
        QTest::keyClick(control(IDC_CONVERT), Qt::Key_Return);
        // Runs the event loop for 50 ms, so that a picker opened through a queued event would be
        // up before the check.
        QTest::qWait(50);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr)
            << "Enter must not press the converter button (which would open a picker)";
    });
}

TEST(QtWindow, WindowManagerMinimiseMoveAndCloseArriveAsSystemCommands)
{
    // The settings folder is made here, not left to run_kavsh, because the file in it is read
    // after the program has ended.
    const std::string config = fresh_dir("config");
    const int code = run_kavsh(
        [] {
            QWidget *dlg = kavsh_qt::widget_for(dialog());
            ASSERT_NE(dlg, nullptr);
            dlg->showMinimized();
            EXPECT_TRUE(IsIconic(hWndMain)) << "minimising the dialog minimises the main window";
            // On Windows, minimising an owner hides the windows it owns. The window system here
            // records the dialog as hidden in that way while its Qt window is merely minimised.
            EXPECT_TRUE(ws_hidden_by_owner(dialog()));
            EXPECT_TRUE(dlg->isMinimized()) << "the window stays on the task bar, not hidden";
            dlg->showNormal();
            EXPECT_FALSE(IsIconic(hWndMain));
            EXPECT_TRUE(IsWindowVisible(dialog()));

            // A move along both axes, then along one axis only (each must reach the program).
            for (const QPoint by : {QPoint(40, 30), QPoint(25, 0), QPoint(0, -15)}) {
                // Each step starts from where the last one ended: from (100,100) the places would
                // be (140,130), (165,130) and (165,115).
                const QPoint to = dlg->pos() + by;
                dlg->move(to);
                RECT d = ws_window_rect(dialog()), m{};
                GetWindowRect(hWndMain, &m);
                EXPECT_EQ(QPoint(d.left, d.top), to) << "moved by " << by.x() << "," << by.y();
                EXPECT_EQ(QPoint(m.left, m.top), to) << "the main window follows the dialog";
                // The widget's place is read once more after the program has had the move, so an
                // answer that shifted the window again would show.
                EXPECT_EQ(dlg->pos(), to);
            }

            // The format is changed before closing so that the file read below can be seen to hold
            // this run's choice.
            click(control(IDC_FMT_HTML));
            dlg->close(); // the title bar's close box
            EXPECT_FALSE(IsWindow(dialog()));
        },
        config);
    EXPECT_EQ(code, 0);
    QFile ini(QString::fromStdString(config + "/kavsh.ini"));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly)) << "closing writes the settings";
    EXPECT_TRUE(ini.readAll().contains("Format=HTML"));
}
