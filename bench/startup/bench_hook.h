// The start-up benchmark's ready hook, compiled only into the benchmark's programs (kavsh-bench
// and the minimal comparison dialog), never into kavsh. With KAVSH_BENCH_READY_FD naming an
// open descriptor, the first time the given top-level window is shown on screen and painted,
// one byte goes to that descriptor and the process ends at once (no settings written, nothing
// torn down). Without the variable, or with one that names no open descriptor, it does nothing.
#pragma once

class QWidget;

namespace kavsh_bench {

void arm_ready_hook(QWidget *topLevel);

} // namespace kavsh_bench
