// Bringing the window forward for a launcher: the token a second start was launched with lets
// the desktop give the running window the focus, and ends the launch's startup notification.
#pragma once

#include <QByteArray>
#include <string>

class QWidget;

namespace kavsh_qt {

// Hands token to the desktop before the window w asks to be activated: on Wayland as the
// activation token, on X as the startup notification to end.
void use_activation_token(QWidget *w, const std::string &token);

// The X startup notification message that ends the launch with that ID: "remove: ID=..." with
// blanks, quotes and backslashes escaped as the protocol asks.
QByteArray startup_remove_message(const std::string &id);

} // namespace kavsh_qt
