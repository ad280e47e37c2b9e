// The six tools of the current format and the standard editor.
//
// Every tool runs one skeleton: choose the program at first use (kept in config and marked for
// saving), make sure the file exists, change into its folder where the tool wants that, turn
// backslashes into slashes where its Unix switch says so, and start it on the file. Programs get
// their options before the file name; editors get the file name alone.
#include "launch/toolchain.h"

#include "config/config.h"
#include "core/cmdline.h"
#include "core/state.h"
#include "core/text.h"
#include "launch/captions.h"
#include "launch/launcher.h"
#include "launch/pickers.h"
#include "naming/fsplit.h"
#include "platform/os/crt.h"

typedef char PROGRAM_FIELD[PROGRAM_SIZE];
typedef char SWITCH_FIELD[SWITCH_SIZE];

struct TOOL {
    PROGRAM_FIELD FORMCONFIG::*slot;
    PROGRAM_FIELD FORMCONFIG::*options; // null for editors
    SWITCH_FIELD FORMCONFIG::*unix_switch; // null for editors
    short change_dir;
    const char *title_de;
    const char *title_en;
};

static const TOOL DEST_APP = {&FORMCONFIG::app_dest, &FORMCONFIG::opt_dest,
                              &FORMCONFIG::unix_dest, 1,
                              "Programm für die Zieldatei auswählen",
                              "Select program for destiantion file"};
static const TOOL PARAM_APP = {&FORMCONFIG::app_param, &FORMCONFIG::opt_param,
                               &FORMCONFIG::unix_param, 1,
                               "Programm für die Parameterdatei auswählen",
                               "Select program for parameter file"};
static const TOOL FINAL_APP = {&FORMCONFIG::app_final, &FORMCONFIG::opt_final,
                               &FORMCONFIG::unix_final, 1,
                               "Programm für die Zieldatei auswählen",
                               "Select program for final file"};
static const TOOL DEST_EDI = {&FORMCONFIG::edi_dest, nullptr, nullptr, 1,
                              "Editor für die Zieldatei auswählen",
                              "Select editor for destiantion file"};
static const TOOL PARAM_EDI = {&FORMCONFIG::edi_param, nullptr, nullptr, 0,
                               "Editor für die Parameterdatei auswählen",
                               "Select editor for parameter file"};
static const TOOL FINAL_EDI = {&FORMCONFIG::edi_final, nullptr, nullptr, 0,
                               "Editor für die Zieldatei auswählen",
                               "Select editor for final file"};

// The argument text for file: "%s %s" of options and file for a program, the file alone for
// an editor (options null). 1, or 0 after telling the user why nothing can start.
static int tool_arguments(HWND hWnd, char args[ARGS_SIZE], const char *options, const char *file)
{
    if (!name_passes(hWnd, file) || (options && !options_pass(hWnd, options)))
        return 0;
    int built = options ? build_tool_args(args, options, file) : build_file_arg(args, file);
    if (!built)
        alert_command_too_long(hWnd);
    return built;
}

// Lets the user choose the program of slot (title by guilang); 1 when slot received one.
static int choose_program(HWND hWnd, const TOOL *t, char *slot)
{
    const char *title = guilang == 0 ? t->title_de : t->title_en;
    if (t->options == nullptr)
        return select_editor(hWnd, slot, title);
    char prg[PICK_SIZE];
    if (!select_program(hWnd, title, prg) || !program_choice_fits(hWnd, prg))
        return 0;
    text_copy(slot, PROGRAM_SIZE, prg);
    return 1;
}

// A relative name with a folder part would lead nowhere once that folder is current: it is made
// absolute first. 1, or 0 after telling the user that the result would not fit.
static int anchor_to_cwd(HWND hWnd, char (&file)[256])
{
    char drive[SPLIT_DRIVE_SIZE], path[SPLIT_SIZE], name[SPLIT_SIZE], ext[SPLIT_SIZE];
    fsplit(file, drive, path, name, ext);
    if (file[0] == '/' || (drive[0] == '\0' && path[0] == '\0'))
        return 1;
    char cwd[4096];
    char full[256];
    if (!crt::getcwd(cwd, sizeof cwd))
        return 1; // no way to anchor it: the name stays as given
    if (!text_format(full, sizeof full, "%s/%s", cwd, file)) {
        alert_command_too_long(hWnd);
        return 0;
    }
    text_copy(file, full);
    return 1;
}

static void run_tool(HWND hWnd, const TOOL *t, const char *s)
{
    char file[256];
    text_copy(file, s);
    FORMCONFIG fc;
    get_form_config(destformat, &fc);
    char *slot = fc.*(t->slot);

    if (slot[0] == '\0') {
        if (!choose_program(hWnd, t, slot))
            return;
        fc.formconfig_changed = 1;
        set_form_config(destformat, &fc);
        adjust_buttons(hWnd);
    }
    if (!file_exists(s)) {
        alert_file_missing(hWnd, s);
        return;
    }
    if (t->change_dir) {
        if (!anchor_to_cwd(hWnd, file))
            return;
        chdir_file(file);
    }
    // The folder change above has used the name as it was.
    if (t->unix_switch && is_true(fc.*(t->unix_switch)))
        backslash2slash(file);

    char args[ARGS_SIZE];
    if (!tool_arguments(hWnd, args, t->options ? fc.*(t->options) : nullptr, file))
        return;
    MyWinExec(hWnd, slot, args);
}

void exec_dest(HWND hWnd, const char *s) { run_tool(hWnd, &DEST_APP, s); }
void exec_param(HWND hWnd, const char *s) { run_tool(hWnd, &PARAM_APP, s); }
void exec_result(HWND hWnd, const char *s) { run_tool(hWnd, &FINAL_APP, s); }
void exec_dest_edi(HWND hWnd, const char *s) { run_tool(hWnd, &DEST_EDI, s); }
void exec_param_edi(HWND hWnd, const char *s) { run_tool(hWnd, &PARAM_EDI, s); }
void exec_result_edi(HWND hWnd, const char *s) { run_tool(hWnd, &FINAL_EDI, s); }

void exec_editor(HWND hWnd, const char *s)
{
    char file[256];
    text_copy(file, s);
    if (config.edi[0] == '\0') {
        // Yes leaves the standard editor as it is (empty); the start below then reports it.
        if (!select_editor(hWnd, config.edi, "Select editor for KAV files"))
            return;
        config.config_changed = 1;
        adjust_buttons(hWnd);
    }
    if (!file_exists(s)) {
        alert_file_missing(hWnd, s);
        return;
    }
    char args[ARGS_SIZE];
    if (!tool_arguments(hWnd, args, nullptr, file))
        return;
    MyWinExec(hWnd, config.edi, args);
}
