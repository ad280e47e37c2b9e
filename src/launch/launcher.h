// Starting programs, and the warning boxes the launching code shares.
#pragma once

#include "platform/win.h"

// Joins exe and the argument text opt into one command line ("%s %s", exe quoted when it holds
// a blank or a tab) and starts it; a failed start is reported in a box. An empty exe starts
// nothing and is reported as "file not found"; a command line that would not fit is refused.
void MyWinExec(HWND hWnd, const char *exe, const char *opt);
// The same with folder (absolute) as the started program's working folder; kavsh's own
// current folder stays.
void MyWinExecIn(HWND hWnd, const char *exe, const char *opt, const char *folder);

int file_exists(const char *s);   // 1 when s can be opened for reading
void backslash2slash(char *s);    // every '\' becomes '/'

void alert_warning(HWND hWnd, const char *s); // exclamation icon, OK, caption "KAV Shell"
void alert_source_missing(HWND hWnd);
void alert_dest_missing(HWND hWnd);
void alert_file_missing(HWND hWnd, const char *f);

// Checks before a start: 1 when the text can go into a command line; else the user is told
// why not and the answer is 0.
int name_passes(HWND hWnd, const char *name); // a file name with a double quote cannot
int options_pass(HWND hWnd, const char *opt);  // options with an unpaired double quote cannot

// Refusals: nothing is cut, started or stored after these.
void alert_name_too_long(HWND hWnd, const char *name); // a chosen name longer than its field
void alert_derived_too_long(HWND hWnd);                // a derived name would not fit
void alert_field_too_long(HWND hWnd, const char *name); // a typed name longer than its field
void alert_command_too_long(HWND hWnd);                // command line over 255 characters
void alert_dest_is_source(HWND hWnd);                  // the converter would overwrite its source
