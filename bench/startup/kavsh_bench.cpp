// kavsh-bench: kavsh as the start-up benchmark runs it, its ready hook armed on the first
// window kavsh shows.
#include "bench_hook.h"
#include "platform/qt/desktop.h"

int main(int argc, char **argv)
{
    return kavsh_qt::run_desktop(argc, argv, kavsh_bench::arm_ready_hook);
}
