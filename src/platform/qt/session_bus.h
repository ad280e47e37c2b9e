// No session bus started behind kavsh's back. Without DBUS_SESSION_BUS_ADDRESS and without a bus
// socket in $XDG_RUNTIME_DIR, the D-Bus library that Qt uses (for accessibility, notifications
// and the platform theme) "autolaunches" a bus on X: it starts dbus-launch and a dbus-daemon,
// and both outlive kavsh by hours. kavsh then has no session bus instead (no notifications).
// A bus that takes connections and never answers (Qt would wait on it for good while it starts)
// is asked first, within a second: if silent, kavsh says so in one line and goes without it too.
//
//   before_toolkit_bus()   before QApplication exists
//   after_toolkit_bus()    right after: Qt's session-bus connection is made (and fails) while the
//                          address points nowhere, then the environment is as kavsh was given
//                          it, so the programs kavsh starts inherit it unchanged.
#pragma once

namespace kavsh_qt {

void before_toolkit_bus();
void after_toolkit_bus();

} // namespace kavsh_qt
