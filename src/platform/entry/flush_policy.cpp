// The settings' flush policy, over what the loop says of the messages it handled.
#include "platform/entry/flush_policy.h"

#include "platform/profile/profile_store.h"

#include <chrono>

namespace flush_policy {
namespace {

using Clock = std::chrono::steady_clock;

Clock::time_point last_flush;  // when the settings last went to the disk
bool waiting = false;          // typing let a flush wait

} // namespace

int message_handled(bool typed, bool quiet)
{
    const Clock::time_point now = Clock::now();
    const auto due = last_flush + std::chrono::milliseconds(kTypingIntervalMs);
    quiet = quiet && !typed;
    // Typing within a second of the last flush waits; so does a wake-up before that second is
    // over when nothing happened.
    if ((typed || (quiet && waiting)) && now < due) {
        waiting = true;
        profile::message_handled(false);
        return static_cast<int>(
            std::chrono::ceil<std::chrono::milliseconds>(due - now).count());
    }
    profile::message_handled(true);
    // A wake-up with nothing handled and nothing waiting flushes nothing: the second of typing
    // counts from the last real flush.
    if (!quiet || waiting)
        last_flush = now;
    waiting = false;
    return -1;
}

} // namespace flush_policy
