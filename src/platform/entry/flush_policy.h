// When the settings kept in memory reach the disk: after each message, but while a person types
// into a field at most once a second (a flush that waits is made when its second is over, the
// loop woken for it if no message comes) and at once when anything else happens, the field's
// loss of the focus included. The window system's loop tells it what the messages since its last
// call were; it knows no window system of its own, so every front end's loop shares it.
#pragma once

namespace flush_policy {

// Called once the messages before have been handled. typed: every one of them came from a person
// typing into an edit field, none from anything else; quiet: nothing happened (a wake-up before
// its time, a repaint, a timer's tick). Flushes or lets the flush wait; answers in how many
// milliseconds it wants to run again (-1: not before the next message).
int message_handled(bool typed, bool quiet);

// How long typing lets a flush wait at most, in milliseconds.
constexpr int kTypingIntervalMs = 1000;

} // namespace flush_policy
