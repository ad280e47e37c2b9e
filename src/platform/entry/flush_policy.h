// When the settings kept in memory reach the disk: after each message, but while a person types
// into a field at most once a second (a flush that waits is made when its second is over, the
// loop woken for it if no message comes) and at once when anything else happens, the field's
// loss of the focus included.
#pragma once

namespace flush_policy {

// The window system's message hook: flushes or lets the flush wait; answers in how many
// milliseconds it wants to run again (-1: not before the next message).
int message_handled(void);

// How long typing lets a flush wait at most, in milliseconds.
constexpr int kTypingIntervalMs = 1000;

} // namespace flush_policy
