// Making sure the destination's directory exists before the converter runs.
#pragma once

#include "platform/win.h"

// 1 when s names no directory, when its directory exists, or when it has just been created
// with the user's consent; 0 when the user declined or the directory could not be made (the
// user has been told why). The current directory is the same afterwards.
int check_dest_path(HWND hDlg, const char *s);
