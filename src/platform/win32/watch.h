// What the status line shows of watching on Windows (WatchDocument itself is kavsh.h's call,
// in watch.cpp): whether a document is watched, which, and whether it is there now.
#pragma once

#include <string>

namespace win32 {

struct WatchView {
    bool on = false;      // a document is watched
    bool waiting = false; // it is not there now; it counts again when it comes back
    std::string doc;      // its full name, UTF-8
};

WatchView watch_view();
// Changes whenever the view changes, so the status line redraws only then.
unsigned long watch_version();

} // namespace win32
