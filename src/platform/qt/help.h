// WinHelp on the desktop: the help file the program names ("kavsh.hlp") is the HTML page of
// the same base name that ships with kavsh ("kavsh.html"), opened in the desktop's viewer.
//
// The page is taken only from trusted places: absolute folders that, like every folder above
// them, belong to the user or root and that no one else may write to. So a page planted in a
// shared folder (a build in /tmp reading /tmp/share), or one found through a relative
// XDG_DATA_HOME, is never shown.
#pragma once

#include "platform/win.h"

#include <QString>
#include <QStringList>

class QUrl;

namespace kavsh_qt {

// Folders searched for the page, in order: the uninstalled build's copy beside the program
// (share/kavsh/help), an install relocated with the program (../share/kavsh/help), the XDG
// data folders (kavsh/help; relative entries count as unset), and the install prefix.
QStringList help_dirs();

// Whether path (a file or folder, links resolved) and every folder above it belong to the
// user or root and are writable by no one else; a sticky folder (/tmp) may be, since others
// cannot replace what is ours in it.
bool trusted_path(const QString &path);

// The page for a help file name (any folder and extension dropped, ".html" added), from the
// first of dirs that has it in a trusted place; empty when none has.
QString find_help_page(const char *helpFile, const QStringList &dirs);

// Opens the page (HELP_INDEX at its index) with the desktop's opener (xdg-open, looked up in
// the absolute PATH entries); HELP_QUIT does nothing. A missing page gives a box that says so
// and answers FALSE. An opener that is not there, or that fails (a non-zero exit within its
// first seconds), gives the one "no viewer" box; the first answers FALSE, the second comes
// when the opener has ended.
BOOL qt_open_help(HWND owner, const char *helpFile, UINT command, DWORD data);

// Replaces how a page is shown (the opener above); null restores it.
void set_help_opener(bool (*opener)(const QUrl &url));

} // namespace kavsh_qt
