// The source and destination fields, and the names derived from them, shown in the dialog.
//
// A name is kept as it was meant when it was given: the text of a name field is made absolute
// against kavsh's current folder at the moment that text first appeared in the field (typed,
// pasted, or set by the program), so a later move of the current folder (the file dialogs move
// it) changes nothing it names. The field itself shows the text as it was typed.
//
// The destination follows the source: while it is still the one derived from the source, a new
// source derives it again; a destination the user typed or picked is kept.
#pragma once

#include "platform/win.h"

// Reads the source field into fsource, derives fdest, flog, fhyp and ftree, shows fdest, then
// runs adjust_param, adjust_result and adjust_buttons.
void adjust_dest(HWND hWnd);

// After fsource changed: a destination still derived from the previous source is derived again
// (as adjust_dest), a destination of the user's own is kept (only the companion names follow).
// tell: a derived name that does not fit is reported (0); else it is left empty quietly, as
// while the user types.
int follow_source(HWND hWnd, int tell);

// Reads name field id (source or destination) into name (NAME_SIZE bytes), whole and anchored,
// for an action that opens or runs it. A text too long for name is refused with a warning (0),
// since the cut name would name another file.
int read_name_field(HWND hWnd, int id, char *name);

// The same on the field's notification: the text is taken anchored, or cut when it is too long
// (the action that uses it then refuses it).
void take_name_field(HWND hWnd, int id, char *name);

// Forgets where the fields' texts were given and what was derived: the dialog starts afresh.
void reset_name_fields(void);

void adjust_param(HWND hWnd);  // derives fparam from fdest and shows it in field 1031
void adjust_result(HWND hWnd); // derives fresult from fdest and shows it in field 1041
