// What the real window shows of the run record (platform/loader/runs.h): one status line below
// the dialog's template area, the runs window, and a desktop notification when a converter run
// fails while kavsh's window is not the active one.
//
// The template's area and every control in it stay where they are: the dialog's window grows by
// status_line_height() at its bottom, and the status line fills that strip. The line shows the
// latest run ("kav386: manual.k — running 3 s", "finished in 2.1 s", "failed: exit code 3",
// "could not start: not a program"), a failure in the error colour, and a button that opens the
// runs window. The runs window (modeless, one instance) lists the recent runs newest first and
// shows the selected run's command line, folder and output as selectable text; control
// characters are shown as visible symbols, never acted on, and names keep every byte readable
// as the main window shows them. The record
// is polled a few times a second on the dialog's thread, so nothing crosses threads. Texts follow
// the interface language, which the line reads from the dialog's Language button. After a start
// that failed, the line adds the program's hint of what to do (SetFailedStartHint).
#pragma once

#include "platform/winsys/frontend.h"

#include <QString>

class QWidget;

namespace kavsh_qt {

// Adds the status line to the dialog's window (once; later calls do nothing).
void attach_status_line(QWidget *dialogWindow, HWND dialog);
// Opens the runs window of the dialog's status line with that run selected. 0 when the dialog
// has no status line or the run is no longer in the record (the window then opens as it was).
int show_run(HWND dialog, unsigned long run);
// The height the status line adds below the template's area of that window (0 when none).
int status_line_height(const QWidget *dialogWindow);
// The status line's text as it is drawn now: the whole line, or elided to fit.
QString status_line_shown(const QWidget *dialogWindow);

// Run output as safe text: bytes that are no UTF-8 become U+FFFD, control characters other than
// line break and tab their visible symbols (U+2400 ...), so nothing reaches the screen as a
// terminal or layout control.
QString printable_output(const std::string &bytes);
// A name (a program, a file, a folder) as safe text: shown as the main window shows names (each
// byte that is no UTF-8 as its Windows-1252 character), control characters as in printable_output.
QString printable_name(const std::string &bytes);
// The text with control characters as visible symbols (as printable_output does).
QString printable(const QString &text);

// The string table's text id (resource.h) in German (de) or English.
QString tr2(bool de, unsigned id);

} // namespace kavsh_qt
