#include "launch/captions.h"

#include "config/config.h"
#include "core/state.h"
#include "core/text.h"
#include "naming/fsplit.h"
#include "resource.h"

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
    set_caption(hWnd, IDC_CONVERT, config.kav);
    set_caption(hWnd, IDC_SOURCE_EDIT, config.edi);

    FORMCONFIG fc = {};
    get_form_config(destformat, &fc);
    set_caption(hWnd, IDC_DEST_EXEC, fc.app_dest);
    set_caption(hWnd, IDC_DEST_EDIT, fc.edi_dest);
    set_caption(hWnd, IDC_PARAM_EXEC, fc.app_param);
    set_caption(hWnd, IDC_PARAM_EDIT, fc.edi_param);
    set_caption(hWnd, IDC_RESULT_EXEC, fc.app_final);
    set_caption(hWnd, IDC_RESULT_EDIT, fc.edi_final);
}
