// Bringing the window forward for a launcher: the token a second start was launched with lets
// the desktop give the running window the focus, and ends the launch's startup notification.
#pragma once

#include <QByteArray>
#include <string>

class QWidget;

namespace kavsh_qt {

// Asks for the window w to be activated with token: on Wayland as the activation token (put into
// the environment for Qt's activation only, and taken out again whether or not the compositor
// used it, so no program started later inherits it), on X ending its startup notification.
void activate_with_token(QWidget *w, const std::string &token);

// The X startup notification message that ends the launch with that ID: "remove: ID=..." with
// blanks, quotes and backslashes escaped as the protocol asks.
QByteArray startup_remove_message(const std::string &id);

} // namespace kavsh_qt
