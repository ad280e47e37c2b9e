/*
 * Runs the whole program inside the test process and operates it from within its own event loop.
 * run_kavsh queues the test's script on a timer and then enters run_program, whose loop fires that
 * timer; when the script is done the dialog is closed, which lets run_program return. Modal boxes
 * hold up the code that opens them, so answer_modal must be armed first and polls from a timer of
 * its own, as choose_language shows. The remaining helpers cover the environment, files, shell
 * commands and Qt's file dialog.
 */
#include "harness.h"

#include "platform/entry/run_program.h"
#include "platform/os/instance.h"
#include "platform/qt/qt_frontend.h"
#include "platform/qt/registry.h"
#include "platform/winsys/window_system.h"
#include "resource.h"
#include "ui/startup.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPushButton>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

extern std::string g_test_root; // set by main

namespace qt_test {

// mkdtemp replaces the six X's in place, so "state" becomes a folder such as state-a1B2c3 under
// the root. If it fails, the shared root itself is the answer.
std::string fresh_dir(const char *name)
{
    std::string tmpl = g_test_root + "/" + name + "-XXXXXX";
    if (!mkdtemp(tmpl.data()))
        return g_test_root;
    return tmpl;
}

int run_kavsh(const std::function<void()> &script, const std::string &configDir)
{
    // The tests share one process, so the state of the run before is cleared first.
    ws_reset();
    instance_release();
    setenv("XDG_CONFIG_HOME", configDir.c_str(), 1);
    set_frontend(kavsh_qt::qt_frontend());
    // With a delay of 0 the timer fires as soon as an event loop runs, which happens inside
    // run_program below.
    QTimer::singleShot(0, qApp, [script] {
        script();
        // The script may have ended the program itself, so the handle is tested before use.
        // Otherwise the dialog must be closed here, or run_program would go on waiting.
        if (hDialogBox && IsWindow(hDialogBox))
            if (QWidget *w = kavsh_qt::widget_for(hDialogBox))
                w->close();
    });
    char name[] = "kavsh";
    char *argv[] = {name, nullptr};
    const int code = run_program(1, argv);
    set_frontend(nullptr);
    // Widgets given to deleteLater would otherwise live on into the next test, as no loop is
    // running now to delete them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return code;
}

HWND dialog() { return hDialogBox; }

QWidget *control(int id) { return kavsh_qt::widget_for(GetDlgItem(hDialogBox, id)); }

void answer_modal(const std::function<void(QWidget *)> &act)
{
    auto *timer = new QTimer(qApp);
    // Shared, because the lambda's own copies are const and the count must last from one tick to
    // the next.
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act, tries] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible()) {
            if (++*tries > 500) { // five seconds: no box came
                ADD_FAILURE() << "no modal widget appeared";
                timer->deleteLater();
                timer->stop();
            }
            return;
        }
        // Stopped before act runs: act may wait in an event loop of its own, and another tick
        // there would answer the same box twice.
        timer->stop();
        timer->deleteLater();
        QPointer<QWidget> guard(modal);
        act(modal);
        if (guard && guard->isVisible()) {
            // A failed step left it open; close it so the test ends instead of hanging.
            ADD_FAILURE() << "the answer left the modal widget open";
            guard->close();
            // A dialog can refuse close(), as a message box without an escape button does;
            // reject() ends it all the same.
            if (guard && guard->isVisible())
                if (auto *d = qobject_cast<QDialog *>(guard.data()))
                    d->reject();
        }
    });
    timer->start(10);
}

void click(QWidget *w)
{
    // A failed ASSERT returns from click only, and the calling script goes on.
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
}

void choose_language(bool german)
{
    answer_modal([german](QWidget *box) {
        // A box of another kind, or one without the button, is left open here, and answer_modal
        // then reports and closes it.
        if (auto *mb = qobject_cast<QMessageBox *>(box))
            if (QAbstractButton *b = mb->button(german ? QMessageBox::Yes : QMessageBox::No))
                b->click();
    });
    click(control(IDC_LANGUAGE));
}

void EnvScope::set(const char *name, const std::optional<std::string> &value)
{
    const char *old = std::getenv(name);
    // The old value is copied before the variable changes, since getenv's pointer may not outlive
    // setenv.
    saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
    if (value)
        setenv(name, value->c_str(), 1);
    else
        unsetenv(name);
}

EnvScope::~EnvScope()
{
    // Goes backwards so that a name set twice ends at its first value: from 1 to 2 to 3, it
    // returns to 2 and then to 1.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
        if (it->second)
            setenv(it->first.c_str(), it->second->c_str(), 1);
        else
            unsetenv(it->first.c_str());
    }
}

void write_file(const std::string &path, const std::string &content, unsigned mode)
{
    // The temporary stream is closed at the end of this statement, so the content is written
    // before the mode is set, even a read-only one.
    std::ofstream(path) << content;
    chmod(path.c_str(), mode_t(mode));
}

bool on_path(const char *program)
{
    return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

std::string run_capture(const std::string &cmd)
{
    std::string out;
    if (FILE *f = popen(cmd.c_str(), "r")) {
        char buf[256];
        // A line longer than 255 characters comes in several pieces, which are simply joined.
        while (fgets(buf, sizeof buf, f))
            out += buf;
        pclose(f);
    }
    return out;
}

std::string answer_of(const std::string &cmd)
{
    std::string out = run_capture(cmd);
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

QString text_of(HWND hwnd) { return QString::fromStdString(ws_text(hwnd)); }

std::string slurp(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

QLineEdit *name_field(QFileDialog *fd) { return fd->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")); }

void press_open(QFileDialog *fd)
{
    auto *box = fd->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    ASSERT_NE(box, nullptr);
    QPushButton *open = box->button(QDialogButtonBox::Open);
    ASSERT_NE(open, nullptr);
    // The dialog reads its folder in the background; Open waits for the typed name to be seen.
    ASSERT_TRUE(QTest::qWaitFor([open] { return open->isEnabled(); }, 5000));
    open->click();
}

void type_name(QFileDialog *fd, const QString &name)
{
    QLineEdit *field = name_field(fd);
    ASSERT_NE(field, nullptr);
    // Selects what the field holds, so that the first key typed replaces it.
    field->selectAll();
    QTest::keyClicks(field, name);
}

CwdGuard::CwdGuard() { EXPECT_NE(getcwd(saved, sizeof saved), nullptr); }
CwdGuard::~CwdGuard() { EXPECT_EQ(chdir(saved), 0); }

} // namespace qt_test
