// The tool buttons' captions: the file names of the programs they start.
#pragma once

#include "platform/win.h"

// Sets the captions of 1014, 1012, 1024, 1022, 1032, 1033, 1042 and 1043 from config and the
// current format's record.
void adjust_buttons(HWND hWnd);
