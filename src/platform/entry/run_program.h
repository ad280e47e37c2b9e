// The start-up shared by both front ends' main. It sits above the program: it calls WinMain, so
// each front end's program links it (library kavsh_entry), never the platform library itself.
#pragma once

// Takes argv[1] as the command line (several names: a document list, platform/kavsh.h), asks the instance check for a
// running kavsh, and answers WinMain's result.
int run_program(int argc, char **argv);

// Wires the settings' flush policy to the platform's hooks: the profile's pending writes reach
// the disk after each message (the next reads look at the file afresh) and before every program
// starts; and hands the window system the messages of the platform's threads (a run's end, a
// document's save) before each wait. run_program does it first; tests that drive the platform
// without it call it.
void wire_settings_flush(void);
