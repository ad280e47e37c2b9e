// What a program button would do if pressed now: the program, its argument words and the folder
// it would start in, or the first reason the press would stop (a LAUNCH_STOP of launch/launcher.h:
// no file, no program chosen yet, a missing file, a name too long, ...).
//
// The press is the plan carried out: its warning, or its first-use choice and a new plan, or its
// start. The tooltip is the plan formatted. Both read the working state as it is; a press reads
// its row's field into it first.
#pragma once

#include "config/config.h"
#include "core/cmdline.h"
#include "core/state.h"
#include "launch/buttons.h"
#include "platform/win.h"

struct BUTTON_PLAN {
    int stop;              // the first LAUNCH_STOP the press meets; LAUNCH_OK: it starts
    int refusal;           // why no command could be built; LAUNCH_OK: command holds it
    short reached_program; // every check that needs no program passed
    char program[PROGRAM_SIZE];
    char args[ARGS_SIZE];
    char command[CMDLINE_SIZE]; // program and args as the loader gets them ("" when refused)
    char folder[NAME_SIZE];     // where it starts; "": kavsh's current folder
    char culprit[OPTION_SIZE];  // the name or options the stop's warning names
};

// The plan of button b now.
void plan_button(const TOOL_BUTTON *b, BUTTON_PLAN *plan);

// A press of b from the working state: its first-use choice when no program is chosen, then
// the warning of its plan's stop or its start. 1 when the command reached the loader (started
// or refused by it: GetLastRun names that run), 0 when nothing was handed to it.
int carry_out_plan(HWND hWnd, const TOOL_BUTTON *b);

// The warning of plan's stop for button b; an empty name is the row's own warning (none for a
// derived or companion name).
void plan_warning(HWND hWnd, const TOOL_BUTTON *b, const BUTTON_PLAN *plan);

// The tooltip: the command line and folder, or the program and why it would start nothing, or
// that it asks for a program at first use; in the current language, into tip (size bytes).
void format_plan(const BUTTON_PLAN *plan, char *tip, int size);
