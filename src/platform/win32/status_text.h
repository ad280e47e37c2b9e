// The status line's words for the latest run or chain, as on Linux: "conv.exe: doc.k — running
// 3 s", "— finished in 2.1 s", "— failed: exit code 3", "— could not start: file not found" and
// the hint of what to do after a start that failed (the tail, kept whole when the line is
// shortened); the chain's note in place of its latest step until another run starts; then what
// watching does ("watching doc.k", "waiting for doc.k"). German or English.
#pragma once

#include "platform/win32/loader.h"
#include "platform/win32/watch.h"

#include <string>

namespace win32 {

struct StatusText {
    std::string head, tail; // the line is head + tail; UTF-8
    std::string tip;        // the whole of it, with the command line, for the tooltip
    bool failed = false;    // shown in the error colour
};

StatusText status_text(const StatusView &view, bool german);
// The line with what watching does after it (after the hint, when there is one), " · " between
// them, and on the tooltip's last line; the line unchanged while watching is off.
StatusText status_text(const StatusView &view, const WatchView &watch, bool german);

} // namespace win32
