// The converter run: button 1014.
#pragma once

#include "platform/win.h"

// Re-reads the source and destination fields, checks them, makes sure the destination folder
// exists, builds the converter's arguments and starts it (choosing it first at first use).
void run_converter(HWND hDlg);

// Starts the converter with the converter arguments opt on the source f.
void exec_kav(HWND hWnd, const char *opt, const char *f);

// Lets the user pick the converter's program (as at its first use) and keeps it in config,
// marked for saving. 1 when one was chosen, 0 after a cancel or a refusal.
int choose_converter(HWND hWnd);
