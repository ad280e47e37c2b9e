// The six tools of the current format and the standard editor.
//
// Every tool runs one skeleton: choose the program at first use (kept in config and marked for
// saving), make sure the file exists, start it in the file's folder where the tool wants that
// (the started program's working folder; kavsh's own current folder stays, so every later check
// and start reads the names in the fields as the user gave them), turn backslashes into slashes
// where its Unix switch says so, and start it on the file. Programs get
// their options before the file name; editors get the file name alone.
#include "launch/toolchain.h"

#include "config/config.h"
#include "config/settings.h"
#include "core/formats.h"
#include "core/cmdline.h"
#include "core/lang.h"
#include "core/state.h"
#include "core/text.h"
#include "launch/captions.h"
#include "launch/converter.h"
#include "launch/launcher.h"
#include "launch/pickers.h"
#include "naming/fsplit.h"
#include "naming/names.h"
#include "platform/os/crt.h"
#include "resource.h"

#include <cstring>

typedef char PROGRAM_FIELD[PROGRAM_SIZE];
typedef char SWITCH_FIELD[SWITCH_SIZE];

struct TOOL {
    PROGRAM_FIELD FORMCONFIG::*slot;
    PROGRAM_FIELD FORMCONFIG::*options; // null for editors
    SWITCH_FIELD FORMCONFIG::*unix_switch; // null for editors
    short change_dir;
    UINT title;
};

static const TOOL DEST_APP = {&FORMCONFIG::app_dest, &FORMCONFIG::opt_dest,
                              &FORMCONFIG::unix_dest, 1,
                              IDS_PICK_DEST_PROGRAM};
static const TOOL PARAM_APP = {&FORMCONFIG::app_param, &FORMCONFIG::opt_param,
                               &FORMCONFIG::unix_param, 1,
                               IDS_PICK_PARAM_PROGRAM};
static const TOOL FINAL_APP = {&FORMCONFIG::app_final, &FORMCONFIG::opt_final,
                               &FORMCONFIG::unix_final, 1,
                               IDS_PICK_RESULT_PROGRAM};
static const TOOL DEST_EDI = {&FORMCONFIG::edi_dest, nullptr, nullptr, 1,
                              IDS_PICK_DEST_EDITOR};
static const TOOL PARAM_EDI = {&FORMCONFIG::edi_param, nullptr, nullptr, 0,
                               IDS_PICK_PARAM_EDITOR};
static const TOOL FINAL_EDI = {&FORMCONFIG::edi_final, nullptr, nullptr, 0,
                               IDS_PICK_RESULT_EDITOR};

// Lets the user choose the standard editor; 1 when config.edi received one.
static int select_standard_editor(HWND hWnd)
{
    char title[64];
    load_text(IDS_PICK_STD_EDITOR, title, sizeof title);
    return select_editor(hWnd, config.edi, title);
}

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

// Lets the user choose the program of slot; 1 when slot received one.
static int choose_program(HWND hWnd, const TOOL *t, char *slot)
{
    char title[64];
    load_text(t->title, title, sizeof title);
    if (t->options == nullptr)
        return select_editor(hWnd, slot, title);
    char prg[PICK_SIZE];
    if (!select_program(hWnd, title, prg) || !program_choice_fits(hWnd, prg))
        return 0;
    text_copy(slot, PROGRAM_SIZE, prg);
    return 1;
}

// A relative name with a folder part would lead nowhere once that folder is current: it is made
// absolute first. 1, or 0 when the result would not fit (file is then unchanged).
static int anchored_name(char (&file)[256])
{
    char drive[SPLIT_DRIVE_SIZE], path[SPLIT_SIZE], name[SPLIT_SIZE], ext[SPLIT_SIZE];
    fsplit(file, drive, path, name, ext);
    if (file[0] == '/' || (drive[0] == '\0' && path[0] == '\0'))
        return 1;
    char cwd[4096];
    char full[256];
    if (!crt::getcwd(cwd, sizeof cwd))
        return 1; // no way to anchor it: the name stays as given
    if (!text_format(full, sizeof full, "%s/%s", cwd, file))
        return 0;
    text_copy(file, full);
    return 1;
}

// anchored_name, telling the user when the name would not fit.
static int anchor_to_cwd(HWND hWnd, char (&file)[256])
{
    if (anchored_name(file))
        return 1;
    alert_command_too_long(hWnd);
    return 0;
}

// The folder of file (made absolute before), where the tool starts; "" for none. Only '/'
// separates folders here; a backslash is part of a name.
static void tool_folder(const char *file, char (&dir)[256])
{
    const char *slash = std::strrchr(file, '/');
    std::size_t n = slash ? static_cast<std::size_t>(slash - file) : 0;
    if (slash == file)
        n = 1; // the root
    std::memcpy(dir, file, n);
    dir[n] = '\0';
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
    char folder[256] = "";
    if (t->change_dir) {
        if (!anchor_to_cwd(hWnd, file))
            return;
        tool_folder(file, folder);
    }
    // The folder above has been taken from the name as it was.
    if (t->unix_switch && is_true(fc.*(t->unix_switch)))
        backslash2slash(file);

    char args[ARGS_SIZE];
    if (!tool_arguments(hWnd, args, t->options ? fc.*(t->options) : nullptr, file))
        return;
    MyWinExecIn(hWnd, slot, args, folder[0] ? folder : nullptr);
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
        if (!select_standard_editor(hWnd))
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

// ---- Choosing again, and what a button would start ---------------------------------------------

// The program buttons of the dialog: the converter, the standard editor (source row and the
// companion files) and the six tools of the current format.
enum { BUTTON_CONVERTER, BUTTON_STANDARD_EDITOR, BUTTON_TOOL };

struct TOOLBUTTON {
    int id;
    int kind;
    const TOOL *tool; // BUTTON_TOOL only
};

static const TOOLBUTTON tool_buttons[] = {
    {IDC_CONVERT, BUTTON_CONVERTER, nullptr},
    {IDC_SOURCE_EDIT, BUTTON_STANDARD_EDITOR, nullptr},
    {IDC_LOGFILE, BUTTON_STANDARD_EDITOR, nullptr},
    {IDC_HYPFILE, BUTTON_STANDARD_EDITOR, nullptr},
    {IDC_TREEFILE, BUTTON_STANDARD_EDITOR, nullptr},
    {IDC_DEST_EXEC, BUTTON_TOOL, &DEST_APP},
    {IDC_DEST_EDIT, BUTTON_TOOL, &DEST_EDI},
    {IDC_PARAM_EXEC, BUTTON_TOOL, &PARAM_APP},
    {IDC_PARAM_EDIT, BUTTON_TOOL, &PARAM_EDI},
    {IDC_RESULT_EXEC, BUTTON_TOOL, &FINAL_APP},
    {IDC_RESULT_EDIT, BUTTON_TOOL, &FINAL_EDI},
};

static const TOOLBUTTON *find_tool_button(int id)
{
    for (const TOOLBUTTON &b : tool_buttons)
        if (b.id == id)
            return &b;
    return nullptr;
}

int is_tool_button(int id)
{
    return find_tool_button(id) != nullptr;
}

void choose_tool_again(HWND hWnd, int id)
{
    const TOOLBUTTON *b = find_tool_button(id);
    if (!b)
        return;
    if (b->kind == BUTTON_CONVERTER) {
        if (!choose_converter(hWnd))
            return;
    } else if (b->kind == BUTTON_STANDARD_EDITOR) {
        if (!select_standard_editor(hWnd))
            return;
        config.config_changed = 1;
    } else {
        FORMCONFIG fc;
        get_form_config(destformat, &fc);
        if (!choose_program(hWnd, b->tool, fc.*(b->tool->slot)))
            return;
        fc.formconfig_changed = 1;
        set_form_config(destformat, &fc);
    }
    adjust_buttons(hWnd);
}

void forget_tool(HWND hWnd, int id)
{
    const TOOLBUTTON *b = find_tool_button(id);
    if (!b)
        return;
    if (b->kind == BUTTON_CONVERTER || b->kind == BUTTON_STANDARD_EDITOR) {
        (b->kind == BUTTON_CONVERTER ? config.kav : config.edi)[0] = '\0';
        config.config_changed = 1;
    } else {
        FORMCONFIG fc;
        get_form_config(destformat, &fc);
        (fc.*(b->tool->slot))[0] = '\0';
        fc.formconfig_changed = 1;
        set_form_config(destformat, &fc);
        if (FORMCONFIG *rec = form_record(destformat))
            write_form_field(find_format(destformat)->profile, rec, rec->*(b->tool->slot));
    }
    adjust_buttons(hWnd);
}

// The file a button's press would work on now ("" when the press would start nothing); the
// parameter and final names are derived for the look only, the working state stays as it was.
static void file_of_button(int id, char (&file)[256])
{
    file[0] = '\0';
    switch (id) {
    case IDC_CONVERT:
    case IDC_SOURCE_EDIT: text_copy(file, fsource); break;
    case IDC_LOGFILE: if (use_log) text_copy(file, flog); break;
    case IDC_HYPFILE: if (use_hyp) text_copy(file, fhyp); break;
    case IDC_TREEFILE: if (use_tree) text_copy(file, ftree); break;
    case IDC_DEST_EXEC:
    case IDC_DEST_EDIT: text_copy(file, fdest); break;
    case IDC_PARAM_EXEC:
    case IDC_PARAM_EDIT:
    case IDC_RESULT_EXEC:
    case IDC_RESULT_EDIT: {
        const int param = id == IDC_PARAM_EXEC || id == IDC_PARAM_EDIT;
        char saved[NAME_SIZE];
        char *name = param ? fparam : fresult;
        text_copy(saved, name);
        if (param ? derive_param_name() : derive_result_name())
            text_copy(file, name);
        text_copy(name, NAME_SIZE, saved);
        break;
    }
    default: break;
    }
}

// The command line and folder a program button would start now with its program prg: 1, or 0
// when its press would refuse (a name or options that cannot be passed, a line too long).
static int button_command(const TOOLBUTTON *b, const char *prg, const char *file,
                          char cmd[CMDLINE_SIZE], char (&folder)[256])
{
    if (!crt::getcwd(folder, sizeof folder))
        folder[0] = '\0';
    char args[ARGS_SIZE];
    if (b->kind == BUTTON_CONVERTER) {
        char option[OPTION_SIZE], conv[ARGS_SIZE];
        build_option_string(option);
        if (!build_converter_args(conv, option, fdest) ||
            !build_launch_args(args, config.opt, conv, file))
            return 0;
    } else if (b->kind == BUTTON_STANDARD_EDITOR) {
        if (!build_file_arg(args, file))
            return 0;
    } else {
        FORMCONFIG fc;
        get_form_config(destformat, &fc);
        char name[256];
        text_copy(name, file);
        if (b->tool->change_dir) {
            if (!anchored_name(name))
                return 0;
            // The folder the start would use (tool_folder), else the current one.
            char dir[256];
            tool_folder(name, dir);
            if (dir[0] != '\0')
                text_copy(folder, dir);
        }
        if (b->tool->unix_switch && is_true(fc.*(b->tool->unix_switch)))
            backslash2slash(name);
        int built = b->tool->options ? build_tool_args(args, fc.*(b->tool->options), name)
                                     : build_file_arg(args, name);
        if (!built)
            return 0;
    }
    return build_command_line(cmd, prg, args);
}

// The program a button starts ("" when none is chosen).
static void program_of_button(const TOOLBUTTON *b, char (&prg)[PROGRAM_SIZE])
{
    if (b->kind == BUTTON_CONVERTER)
        text_copy(prg, config.kav);
    else if (b->kind == BUTTON_STANDARD_EDITOR)
        text_copy(prg, config.edi);
    else {
        FORMCONFIG fc;
        get_form_config(destformat, &fc);
        text_copy(prg, fc.*(b->tool->slot));
    }
}

int tool_tooltip(int id, char *tip, int size)
{
    const TOOLBUTTON *b = find_tool_button(id);
    if (!b || size <= 0)
        return 0;
    char prg[PROGRAM_SIZE];
    program_of_button(b, prg);
    if (prg[0] == '\0') {
        load_text(IDS_TIP_FIRST_USE, tip, size);
        return 1;
    }
    char file[256];
    file_of_button(id, file);
    char cmd[CMDLINE_SIZE], folder[256], note[64];
    if (file[0] == '\0' || (b->kind == BUTTON_CONVERTER && fdest[0] == '\0')) {
        load_text(IDS_TIP_NO_FILE, note, sizeof note);
        text_format(tip, static_cast<std::size_t>(size), "%s\n%s", prg, note);
    } else if (!button_command(b, prg, file, cmd, folder)) {
        load_text(IDS_TIP_REFUSED, note, sizeof note);
        text_format(tip, static_cast<std::size_t>(size), "%s\n%s", prg, note);
    } else {
        load_text(IDS_TIP_FOLDER, note, sizeof note);
        text_format(tip, static_cast<std::size_t>(size), "%s\n%s %s", cmd, note, folder);
    }
    return 1;
}
