// The derived file names, shown in the dialog's fields.
#pragma once

#include "platform/win.h"

// Reads the source field into fsource, derives fdest, flog, fhyp and ftree, shows fdest, then
// runs adjust_param, adjust_result and adjust_buttons.
void adjust_dest(HWND hWnd);

void adjust_param(HWND hWnd);  // derives fparam from fdest and shows it in field 1031
void adjust_result(HWND hWnd); // derives fresult from fdest and shows it in field 1041
