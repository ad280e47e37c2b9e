// Start-up timing hook for bench/startup. Only the benchmark sets KAVSH_BENCH_READY_FD: then
// the first time the given top-level window is shown on screen and painted, one byte goes to
// that file descriptor and the process ends at once (no settings written, nothing torn down).
// Without the variable this does nothing. The minimal comparison program uses the same hook.
#pragma once

class QWidget;

namespace kavsh_qt {

void arm_bench_hook(QWidget *topLevel);

} // namespace kavsh_qt
