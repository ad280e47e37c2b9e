// The file and program pickers on the platform's file-open dialog.
//
// Each answers 1 with the chosen path in f (PICK_SIZE bytes), or 0 after a cancel (no message) or
// a failure (a "WARNING"/"WARNUNG" box); on 0 the caller's buffer is left as it was.
#pragma once

#include "core/state.h"
#include "platform/win.h"

// Twice a name's field: a choice longer than the field still comes back whole, so the caller
// refuses it by name instead of the dialog failing.
enum { PICK_SIZE = 2 * NAME_SIZE };

extern char cmufile[PICK_SIZE]; // the dialog's file-name buffer, shared by the pickers

// The source picker, which takes several files: 1 with the one path in list, n > 1 with the n files as
// a document list (platform/kavsh.h), 0 after a cancel or a failure. list holds size bytes; a
// choice that does not fit is refused as the dialog's failure.
enum { PICK_LIST_SIZE = 65536 };
int select_source_files(HWND hWnd, char *list, int size);
int select_dest_file(HWND hWnd, char *f);
int select_program(HWND hWnd, const char *title, char *f);

// Asks whether the standard editor shall serve; Yes copies config.edi into formprg (PROGRAM_SIZE),
// No lets the user pick a program under title. Without a standard editor, and for the standard
// editor's own slot (formprg == config.edi), nothing is asked: the user picks the editor. 1 when
// formprg received an editor, else 0.
int select_editor(HWND hWnd, char *formprg, const char *title);

// Whether a picked program can be kept (at most PROGRAM_SIZE - 2 bytes, what the profile gives
// back whole) and passed as one word: 1, or 0 after telling the user why. Nothing is stored.
int program_choice_fits(HWND hWnd, const char *prg);
