// Message boxes and the file-open dialog of the Qt front end.
#pragma once

#include "platform/winsys/frontend.h"

#include <QString>
#include <QStringList>

#include <string>

namespace kavsh_qt {

// Installs Qt's own German texts (Debian's qtbase_de) while the program's interface language is
// German and removes them for English; texts Qt has no translation for stay English. Boxes,
// file dialogs and menus call it before they show, so they follow a switch made while running.
void follow_ui_language();

// MessageBox as a QMessageBox: caption, text with its line breaks, the icon and buttons of the
// style, the first button the default; answers the button pressed, or the box's closing
// answer (Cancel where there is one) when it was closed.
int qt_message_box(HWND owner, const char *text, const char *caption, UINT style);

// GetOpenFileName as a QFileDialog: title, the label/pattern pairs with the requested one
// selected, the preset in the name field, the must-exist flags. A pattern typed as the name
// filters the list instead of being chosen.
FileChoice qt_file_dialog(const FileRequest &request);

// DOS patterns ("*.exe;*.com", "*.*") as Qt name patterns: "X.*" matches X with or without an
// extension, so "*.*" matches every name.
QStringList qt_patterns(const std::string &dosPatterns);

// One entry of the dialog's type list: the label as the program gave it, the Qt patterns
// kept out of sight.
QString qt_filter_entry(const FileFilter &filter);

} // namespace kavsh_qt
