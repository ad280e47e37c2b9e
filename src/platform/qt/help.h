// WinHelp on the desktop: the help file the program names ("kavsh.hlp") is the HTML page of
// the same base name that ships with kavsh ("kavsh.html"), opened in the desktop's viewer.
#pragma once

#include "platform/win.h"

#include <QString>
#include <QStringList>

class QUrl;

namespace kavsh_qt {

// Folders searched for the page, in order: beside the program (../share/kavsh/help), the XDG
// data folders (kavsh/help), the install prefix, and the source tree's res/help.
QStringList help_dirs();

// The page for a help file name (any folder and extension dropped, ".html" added), from the
// first of dirs that has it; empty when none has.
QString find_help_page(const char *helpFile, const QStringList &dirs);

// Opens the page (HELP_INDEX at its index); HELP_QUIT does nothing. A missing page, or a
// desktop that cannot show it, gives a box that says so and answers FALSE.
BOOL qt_open_help(HWND owner, const char *helpFile, UINT command, DWORD data);

// Replaces how a page is shown (QDesktopServices::openUrl); null restores it.
void set_help_opener(bool (*opener)(const QUrl &url));

} // namespace kavsh_qt
