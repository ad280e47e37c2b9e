// The program buttons' table, and choosing or forgetting a button's program.
#include "launch/buttons.h"

#include "config/settings.h"
#include "core/formats.h"
#include "core/lang.h"
#include "core/state.h"
#include "core/text.h"
#include "launch/captions.h"
#include "launch/pickers.h"
#include "naming/names.h"
#include "resource.h"

// The captioned rows come first, in the order their captions are set.
const TOOL_BUTTON tool_buttons[] = {
    {IDC_CONVERT, BUTTON_CONVERTER, FILE_SOURCE, 1, nullptr, nullptr, nullptr, 0, PICK_PROGRAM,
     IDS_PICK_CONVERTER},
    {IDC_SOURCE_EDIT, BUTTON_STANDARD_EDITOR, FILE_SOURCE, 1, nullptr, nullptr, nullptr, 0,
     PICK_EDITOR, IDS_PICK_STD_EDITOR},
    {IDC_DEST_EXEC, BUTTON_TOOL, FILE_DEST, 1, &FORMCONFIG::app_dest, &FORMCONFIG::opt_dest,
     &FORMCONFIG::unix_dest, 1, PICK_PROGRAM, IDS_PICK_DEST_PROGRAM},
    {IDC_DEST_EDIT, BUTTON_TOOL, FILE_DEST, 1, &FORMCONFIG::edi_dest, nullptr, nullptr, 1,
     PICK_EDITOR, IDS_PICK_DEST_EDITOR},
    {IDC_PARAM_EXEC, BUTTON_TOOL, FILE_PARAM, 1, &FORMCONFIG::app_param, &FORMCONFIG::opt_param,
     &FORMCONFIG::unix_param, 1, PICK_PROGRAM, IDS_PICK_PARAM_PROGRAM},
    {IDC_PARAM_EDIT, BUTTON_TOOL, FILE_PARAM, 1, &FORMCONFIG::edi_param, nullptr, nullptr, 0,
     PICK_EDITOR, IDS_PICK_PARAM_EDITOR},
    {IDC_RESULT_EXEC, BUTTON_TOOL, FILE_RESULT, 1, &FORMCONFIG::app_final, &FORMCONFIG::opt_final,
     &FORMCONFIG::unix_final, 1, PICK_PROGRAM, IDS_PICK_RESULT_PROGRAM},
    {IDC_RESULT_EDIT, BUTTON_TOOL, FILE_RESULT, 1, &FORMCONFIG::edi_final, nullptr, nullptr, 0,
     PICK_EDITOR, IDS_PICK_RESULT_EDITOR},
    {IDC_LOGFILE, BUTTON_STANDARD_EDITOR, FILE_LOG, 0, nullptr, nullptr, nullptr, 0, PICK_EDITOR,
     IDS_PICK_STD_EDITOR},
    {IDC_HYPFILE, BUTTON_STANDARD_EDITOR, FILE_HYP, 0, nullptr, nullptr, nullptr, 0, PICK_EDITOR,
     IDS_PICK_STD_EDITOR},
    {IDC_TREEFILE, BUTTON_STANDARD_EDITOR, FILE_TREE, 0, nullptr, nullptr, nullptr, 0, PICK_EDITOR,
     IDS_PICK_STD_EDITOR},
};
// The header declares the table without a size, so loops in other files, such as the one in
// adjust_buttons, need this count.
const int tool_button_count = sizeof tool_buttons / sizeof tool_buttons[0];

const TOOL_BUTTON *find_tool_button(int id)
{
    for (const TOOL_BUTTON &b : tool_buttons)
        if (b.id == id)
            return &b;
    return nullptr;
}

// The slot of config holding the converter's or the standard editor's program.
static char *config_slot(const TOOL_BUTTON *b)
{
    // Callers rule out BUTTON_TOOL first, because every kind but the converter gets config.edi
    // here. The pointer leads into config itself, so writing through it changes the live setting.
    return b->kind == BUTTON_CONVERTER ? config.kav : config.edi;
}

void button_program(const TOOL_BUTTON *b, char (&prg)[PROGRAM_SIZE])
{
    if (b->kind != BUTTON_TOOL) {
        text_copy(prg, config_slot(b));
        return;
    }
    // Zeroed first, so the program reads as "" if get_form_config fills nothing in.
    FORMCONFIG fc = {};
    get_form_config(destformat, &fc);
    // The row's member pointer picks the field: for IDC_DEST_EXEC this reads fc.app_dest, for
    // IDC_DEST_EDIT fc.edi_dest.
    text_copy(prg, fc.*(b->program));
}

void button_file(const TOOL_BUTTON *b, char (&file)[NAME_SIZE])
{
    // The result stays "" when a companion file's flag is 0 or a derivation answers 0.
    file[0] = '\0';
    switch (b->file) {
    case FILE_SOURCE: text_copy(file, fsource); break;
    case FILE_DEST: text_copy(file, fdest); break;
    case FILE_LOG: if (use_log) text_copy(file, flog); break;
    case FILE_HYP: if (use_hyp) text_copy(file, fhyp); break;
    case FILE_TREE: if (use_tree) text_copy(file, ftree); break;
    case FILE_PARAM:
    case FILE_RESULT: {
        const int param = b->file == FILE_PARAM;
        char *name = param ? fparam : fresult;
        // The derivations work on fparam or fresult itself, so the old name is kept here and the
        // derived one copied to file before it is put back.
        char saved[NAME_SIZE];
        text_copy(saved, name);
        if (param ? derive_param_name() : derive_result_name())
            text_copy(file, name);
        // Runs whether or not the derivation succeeded. The size is spelled out because name is a
        // pointer, which the array form of text_copy does not accept.
        text_copy(name, NAME_SIZE, saved);
        break;
    }
    default: break;
    }
}

// Lets the user choose a program for slot (PROGRAM_SIZE bytes) with b's picker, under its title
// in the current language; 1 when slot received one.
static int pick_program(HWND hWnd, const TOOL_BUTTON *b, char *slot)
{
    char title[128];
    load_text(b->title, title, sizeof title);
    if (b->picker == PICK_EDITOR)
        return select_editor(hWnd, slot, title);
    // The program picker fills a buffer of its own, and slot is written only after
    // program_choice_fits agrees, so a cancel or a refusal keeps the previous program.
    char prg[PICK_SIZE];
    if (!select_program(hWnd, title, prg) || !program_choice_fits(hWnd, prg))
        return 0;
    text_copy(slot, PROGRAM_SIZE, prg);
    return 1;
}

int choose_button_program(HWND hWnd, const TOOL_BUTTON *b)
{
    // The standard editor is one setting shared by four buttons (source, log, hyphenation and
    // tree), so choosing it on one changes it for all of them.
    if (b->kind != BUTTON_TOOL) {
        if (!pick_program(hWnd, b, config_slot(b)))
            return 0;
        config.config_changed = 1;
    } else {
        FORMCONFIG fc = {};
        get_form_config(destformat, &fc);
        // The picker writes into the local copy, so returning early drops it and leaves the
        // format's record alone.
        if (!pick_program(hWnd, b, fc.*(b->program)))
            return 0;
        fc.formconfig_changed = 1;
        set_form_config(destformat, &fc);
    }
    // Comes after the new program is stored, since the captions are read back through
    // button_program.
    adjust_buttons(hWnd);
    return 1;
}

void forget_button_program(HWND hWnd, const TOOL_BUTTON *b)
{
    if (b->kind != BUTTON_TOOL) {
        // An empty first byte is what counts as no program; for the converter and the editor the
        // change is only marked for saving here.
        config_slot(b)[0] = '\0';
        config.config_changed = 1;
    } else {
        FORMCONFIG fc = {};
        get_form_config(destformat, &fc);
        (fc.*(b->program))[0] = '\0';
        fc.formconfig_changed = 1;
        set_form_config(destformat, &fc);
        // Passes the record's own field rather than fc's, so set_form_config has to run first.
        // With no record for destformat the profile write is skipped. The tool's options are left
        // as they were.
        if (FORMCONFIG *rec = form_record(destformat))
            write_form_field(find_format(destformat)->profile, rec, rec->*(b->program));
    }
    adjust_buttons(hWnd);
}
