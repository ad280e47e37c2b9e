// The derived file names, shown in the dialog's fields.
#pragma once

#include "platform/win.h"

// Reads the source field into fsource, derives fdest, flog, fhyp and ftree, shows fdest, then
// runs adjust_param, adjust_result and adjust_buttons.
void adjust_dest(HWND hWnd);

// Reads file-name field id into name (NAME_SIZE bytes) for an action that opens or runs it.
// The field may hold more than name does; such a text is refused with a warning (0), since the
// cut name would name another file.
int read_name_field(HWND hWnd, int id, char *name);

void adjust_param(HWND hWnd);  // derives fparam from fdest and shows it in field 1031
void adjust_result(HWND hWnd); // derives fresult from fdest and shows it in field 1041
