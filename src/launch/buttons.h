// The program buttons of the dialog, as one table: for each button the file its press works on,
// the program it starts (the converter, the standard editor or one of the current format's
// tools) and how that program is chosen at first use. The captions, the plans, the presses and
// the context menu all read this table.
#pragma once

#include "config/config.h"
#include "core/state.h"
#include "platform/win.h"

// The file a press works on: a working-state name.
enum BUTTON_FILE { FILE_SOURCE, FILE_DEST, FILE_PARAM, FILE_RESULT, FILE_LOG, FILE_HYP, FILE_TREE };

// Whose program a button starts.
enum BUTTON_KIND {
    BUTTON_CONVERTER,       // config.kav, on the source, with the converter's command line
    BUTTON_STANDARD_EDITOR, // config.edi
    BUTTON_TOOL,            // a program of the current format's record
};

// How the program is chosen: the program picker, or the editor question (then the picker).
enum BUTTON_PICKER { PICK_PROGRAM, PICK_EDITOR };

typedef char PROGRAM_FIELD[PROGRAM_SIZE];
typedef char SWITCH_FIELD[SWITCH_SIZE];

struct TOOL_BUTTON {
    int id;
    int kind;                              // BUTTON_KIND
    int file;                              // BUTTON_FILE
    short captioned;                       // the button shows its program's file name
    PROGRAM_FIELD FORMCONFIG::*program;    // BUTTON_TOOL: its slot in the format's record
    PROGRAM_FIELD FORMCONFIG::*options;    // put before the file name; null: the file alone
    SWITCH_FIELD FORMCONFIG::*unix_switch; // on: the file with forward slashes; null: never
    short in_file_folder;                  // started in its file's folder
    int picker;                            // BUTTON_PICKER
    UINT title;                            // the first-use picker's title (IDS_*)
};

extern const TOOL_BUTTON tool_buttons[];
extern const int tool_button_count;

// The row of button id, or null when it starts no program.
const TOOL_BUTTON *find_tool_button(int id);

// The program b starts now ("" when none is chosen).
void button_program(const TOOL_BUTTON *b, char (&prg)[PROGRAM_SIZE]);

// The file a press of b would work on now ("" when it would start nothing: no name, or a
// companion file whose box is off). The parameter and final names are derived for the look only:
// the working state stays as it was.
void button_file(const TOOL_BUTTON *b, char (&file)[NAME_SIZE]);

// Lets the user choose b's program with its picker, keeps it (marked for saving) and refreshes
// the captions. 1 when one was chosen, 0 after a cancel or a refusal (nothing changed).
int choose_button_program(HWND hWnd, const TOOL_BUTTON *b);

// Clears b's program (kept so in the profile at once for a format's tool) and refreshes the
// captions, so the next press asks again.
void forget_button_program(HWND hWnd, const TOOL_BUTTON *b);
