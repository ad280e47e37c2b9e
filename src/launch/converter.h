// The converter run: button 1014.
#pragma once

#include "platform/win.h"

// Re-reads the source and destination fields, checks them, makes sure the destination folder
// exists, then carries out the converter button's plan: the converter chosen first at its first
// use, started with its arguments on the source. 1 when the command reached the loader.
int run_converter(HWND hDlg);
