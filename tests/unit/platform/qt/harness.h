// Runs the real program under the Qt front end inside the test process, and drives its
// modal boxes and dialogs the way a person would.
#pragma once

#include "platform/winsys/frontend.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

// Lets GoogleTest print Qt's texts readably.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList &l, std::ostream *os) { *os << l.join(QLatin1Char('|')).toStdString(); }

namespace qt_test {

// A fresh folder under the test run's temporary root.
std::string fresh_dir(const char *name);

// Starts the program (a fresh window system, a fresh profile folder as XDG_CONFIG_HOME, the
// Qt front end) and runs script inside its message loop once the dialog is on screen. After
// the script the dialog is closed from the window manager unless the program has already
// ended. Answers run_program's exit code.
int run_kavsh(const std::function<void()> &script, const std::string &configDir = fresh_dir("config"));

// The program's dialog and the widget showing one of its controls.
HWND dialog();
QWidget *control(int id);

// Arms a one-shot answer for the next modal widget (box or dialog): when it is on screen,
// act runs on it and must close it (one left open is a failure, and is closed). Call before
// the action that opens it.
void answer_modal(const std::function<void(QWidget *)> &act);

// Clicks a widget in its middle with the left mouse button.
void click(QWidget *w);

// Presses the dialog's Language button and answers its question: German or English.
void choose_language(bool german);

QString text_of(HWND hwnd);

// A file's whole content ("" when it cannot be read).
std::string slurp(const std::string &path);

// The file dialog's name field.
QLineEdit *name_field(QFileDialog *fd);
// Presses the file dialog's Open button once the dialog has seen the typed name.
void press_open(QFileDialog *fd);
// Types a name into the dialog's name field as a person would.
void type_name(QFileDialog *fd, const QString &name);

// Restores the current folder, which a file dialog's choice changes.
struct CwdGuard {
    char saved[4096];
    CwdGuard();
    ~CwdGuard();
};

// Sets environment variables (nullopt unsets one) and puts them all back when it goes.
class EnvScope {
public:
    EnvScope() = default;
    EnvScope(const char *name, const std::optional<std::string> &value) { set(name, value); }
    EnvScope(const EnvScope &) = delete;
    EnvScope &operator=(const EnvScope &) = delete;
    ~EnvScope();
    void set(const char *name, const std::optional<std::string> &value);

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// Small file and shell helpers: writing a file with a mode; whether a program is on PATH; what
// a shell command prints.
void write_file(const std::string &path, const std::string &content, unsigned mode = 0644);
bool on_path(const char *program);
std::string run_capture(const std::string &cmd);
// What cmd prints, trailing line breaks and blanks dropped.
std::string answer_of(const std::string &cmd);

} // namespace qt_test
