// The tool buttons' captions: the file names of the programs they start.
#pragma once

#include "platform/win.h"

// Sets the captions of the eight tool buttons (converter, standard editor, and the program and
// editor of the destination, parameter and final rows) from config and the current format's
// record.
void adjust_buttons(HWND hWnd);
