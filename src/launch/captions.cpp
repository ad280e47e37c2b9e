#include "launch/captions.h"

#include "core/text.h"
#include "launch/buttons.h"
#include "naming/fsplit.h"

enum { CAPTION_SIZE = 32 };

// Shows the file name of program prg, without drive and directory, on button id. A name too
// long for the caption is cut at a character boundary: a caption only labels the button.
static void set_caption(HWND hWnd, int id, const char *prg)
{
    char drive[SPLIT_DRIVE_SIZE], path[SPLIT_SIZE], name[SPLIT_SIZE], ext[SPLIT_SIZE];
    char caption[CAPTION_SIZE];
    fsplit(prg, drive, path, name, ext);
    text_format(caption, sizeof caption, "%s%s", name, ext);
    SetDlgItemText(hWnd, id, caption);
}

void adjust_buttons(HWND hWnd)
{
    for (int i = 0; i < tool_button_count; i++) {
        const TOOL_BUTTON *b = &tool_buttons[i];
        if (!b->captioned)
            continue;
        char prg[PROGRAM_SIZE];
        button_program(b, prg);
        set_caption(hWnd, b->id, prg);
    }
}
