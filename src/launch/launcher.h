// Starting programs, and the warning boxes the launching code shares.
#pragma once

#include "core/cmdline.h"
#include "platform/win.h"

// Why a start, or the checks before it, would start nothing. A plan (launch/plan.h) names the
// first of these that a press would meet; alert_launch_stop tells the user about it.
enum LAUNCH_STOP {
    LAUNCH_OK,             // nothing stops it
    LAUNCH_NO_FILE,        // the name the start works on is empty
    LAUNCH_DEST_IS_SOURCE, // the converter would write over its source
    LAUNCH_NAME_QUOTED,    // a file or program name holds a double quote
    LAUNCH_OPTIONS_UNPAIRED, // options hold an unpaired double quote
    LAUNCH_TOO_LONG,       // a name or the command line would not fit
    LAUNCH_NO_PROGRAM,     // no program chosen yet: it is asked for first
    LAUNCH_FILE_MISSING,   // the file the program is to work on does not exist
    LAUNCH_PROGRAM_BLANK,  // the program is blanks only: the loader's "file not found"
};

// The checks MyWinExec makes: LAUNCH_OK with the command line in cmd, or why it starts nothing
// (cmd then empty, *culprit the text that stops it, or null).
int check_command(const char *exe, const char *opt, char cmd[CMDLINE_SIZE], const char **culprit);

// Tells the user why nothing starts (LAUNCH_OK, LAUNCH_NO_FILE and LAUNCH_NO_PROGRAM say
// nothing: their callers know what to say or ask); culprit is the name or options it names.
void alert_launch_stop(HWND hWnd, int stop, const char *culprit);

// Joins exe and the argument text opt into one command line ("%s %s", exe quoted when it holds
// a blank or a tab) and starts it in folder (absolute; null: kavsh's current folder, which
// stays kavsh's either way); a failed start is reported in a box. An empty exe starts nothing
// and is reported as "file not found"; a command line that would not fit is refused.
void MyWinExec(HWND hWnd, const char *exe, const char *opt, const char *folder);

int file_exists(const char *s);   // 1 when s can be opened for reading
void backslash2slash(char *s);    // every '\' becomes '/'

void alert_warning(HWND hWnd, const char *s); // exclamation icon, OK, caption "KAV Shell"
void alert_source_missing(HWND hWnd);
void alert_dest_missing(HWND hWnd);
void alert_file_missing(HWND hWnd, const char *f);

// Checks a name before it is kept: 1 when it can go into a command line (it holds no double
// quote); else the user is told why not and the answer is 0.
int name_passes(HWND hWnd, const char *name);

// Refusals: nothing is cut, started or stored after these.
void alert_name_too_long(HWND hWnd, const char *name); // a chosen name longer than its field
void alert_derived_too_long(HWND hWnd);                // a derived name would not fit
void alert_field_too_long(HWND hWnd, const char *name); // a typed name longer than its field
void alert_command_too_long(HWND hWnd);                // command line over CMDLINE_SIZE - 1 bytes
void alert_dest_is_source(HWND hWnd);                  // the converter would overwrite its source
