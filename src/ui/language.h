// The interface language: the dialog's texts in German or English, and the bottom row's
// Language, Info and Help buttons.
//
// guilang (working state) is 0 for German and anything else for English; every text that
// exists in both languages is read in the form it chooses when it is shown (core/lang.h).
#pragma once

#include "platform/win.h"

// Sets the thirteen language texts of the dialog hWnd for guilang, then updates it.
void adjust_lang(HWND hWnd);

// The Language button: asks which language to use and switches when the answer changes it.
void ask_language(HWND hDlg);

// The Info button: the program's name, version, date, maker and contact.
void show_info(HWND hDlg);

// The Help button: the help page at its index.
void show_help(HWND hDlg);

// Tells the user that this session's settings could not be saved (owner may be 0).
void alert_settings_not_saved(HWND owner);
