// A program button's plan, its press and its tooltip.
//
// The plan runs the press's checks in the press's order and keeps the first that fails as its
// stop. A missing file stops the press but not the plan: the command is still built, so the
// tooltip shows what would run once the file is there (the converter usually makes it).
#include "launch/plan.h"

#include "core/state.h"
#include "core/lang.h"
#include "core/text.h"
#include "launch/launcher.h"
#include "naming/fsplit.h"
#include "platform/kavsh.h"
#include "resource.h"

#include <cstring>

// Notes why the press stops, when nothing stopped it before: the first stop is the one warned.
static void note_stop(BUTTON_PLAN *p, int stop, const char *culprit)
{
    if (p->stop != LAUNCH_OK)
        return;
    p->stop = stop;
    text_copy(p->culprit, sizeof p->culprit, culprit ? culprit : "");
}

// A stop after which nothing can be built: 0, for the caller to return.
static int refuse(BUTTON_PLAN *p, int stop, const char *culprit = nullptr)
{
    note_stop(p, stop, culprit);
    p->refusal = stop;
    return 0;
}

// A relative name with a folder part would lead nowhere once that folder is current: it is made
// absolute first (the names kept are absolute already; a companion name follows them). 1, or 0
// when the result would not fit (file is then unchanged).
static int anchored_name(char (&file)[NAME_SIZE])
{
    char full[NAME_SIZE];
    if (!full_name(file, nullptr, full, sizeof full))
        return 0;
    text_copy(file, full);
    return 1;
}

// The folder of file (made absolute before), where the tool starts; "" for none. Only '/'
// separates folders here; a backslash is part of a name.
static void tool_folder(const char *file, char (&dir)[NAME_SIZE])
{
    const char *slash = std::strrchr(file, '/');
    std::size_t n = slash ? static_cast<std::size_t>(slash - file) : 0;
    if (slash == file)
        n = 1; // the root
    std::memcpy(dir, file, n);
    dir[n] = '\0';
}

// 1 when the converter would write over its own source: the same text, or the same file
// through another path.
static int dest_is_source(const char *dest, const char *source)
{
    return std::strcmp(dest, source) == 0 || same_file(dest, source);
}

// The converter's checks on the two names and its arguments, before anything is asked or
// chosen; 1 with the converter arguments in conv.
static int plan_converter_names(BUTTON_PLAN *p, char (&conv)[ARGS_SIZE])
{
    if (fsource[0] == '\0' || fdest[0] == '\0')
        return refuse(p, LAUNCH_NO_FILE);
    if (dest_is_source(fdest, fsource))
        return refuse(p, LAUNCH_DEST_IS_SOURCE);
    if (!name_is_passable(fsource))
        return refuse(p, LAUNCH_NAME_QUOTED, fsource);
    if (!name_is_passable(fdest))
        return refuse(p, LAUNCH_NAME_QUOTED, fdest);
    char option[OPTION_SIZE];
    build_option_string(option);
    if (!options_are_passable(option))
        return refuse(p, LAUNCH_OPTIONS_UNPAIRED, option);
    if (!build_converter_args(conv, option, fdest))
        return refuse(p, LAUNCH_TOO_LONG);
    return 1;
}

// The converter's argument text on the source: the standing options, its arguments, the source.
// It starts in the source document's folder, where the document's own relative names lead.
static int plan_converter(BUTTON_PLAN *p)
{
    char conv[ARGS_SIZE];
    if (!plan_converter_names(p, conv))
        return 0;
    p->reached_program = 1;
    tool_folder(fsource, p->folder);
    // An argument text too long even without a program is known before one is asked for.
    if (options_are_passable(config.opt) && !build_launch_args(p->args, config.opt, conv, fsource))
        return refuse(p, LAUNCH_TOO_LONG);
    if (p->program[0] == '\0')
        return refuse(p, LAUNCH_NO_PROGRAM);
    if (!file_exists(fsource))
        note_stop(p, LAUNCH_FILE_MISSING, fsource);
    if (!options_are_passable(config.opt))
        return refuse(p, LAUNCH_OPTIONS_UNPAIRED, config.opt);
    if (!build_launch_args(p->args, config.opt, conv, fsource))
        return refuse(p, LAUNCH_TOO_LONG);
    return 1;
}

// An editor's or a tool's argument text on its file, and the folder it starts in.
static int plan_tool(const TOOL_BUTTON *b, BUTTON_PLAN *p)
{
    char file[NAME_SIZE];
    button_file(b, file);
    if (file[0] == '\0')
        return refuse(p, LAUNCH_NO_FILE);
    p->reached_program = 1;
    if (p->program[0] == '\0')
        return refuse(p, LAUNCH_NO_PROGRAM);
    if (!file_exists(file))
        note_stop(p, LAUNCH_FILE_MISSING, file);
    if (b->in_file_folder) {
        if (!anchored_name(file))
            return refuse(p, LAUNCH_TOO_LONG);
        tool_folder(file, p->folder);
    }
    // The folder above has been taken from the name as it was.
    FORMCONFIG fc = {};
    get_form_config(destformat, &fc);
    if (b->unix_switch && is_true(fc.*(b->unix_switch)))
        backslash2slash(file);
    if (!name_is_passable(file))
        return refuse(p, LAUNCH_NAME_QUOTED, file);
    const char *options = b->options ? fc.*(b->options) : nullptr;
    if (options && !options_are_passable(options))
        return refuse(p, LAUNCH_OPTIONS_UNPAIRED, options);
    if (!(options ? build_tool_args(p->args, options, file) : build_file_arg(p->args, file)))
        return refuse(p, LAUNCH_TOO_LONG);
    return 1;
}

void plan_button(const TOOL_BUTTON *b, BUTTON_PLAN *p)
{
    p->stop = p->refusal = LAUNCH_OK;
    p->reached_program = 0;
    p->args[0] = p->command[0] = p->folder[0] = p->culprit[0] = '\0';
    button_program(b, p->program);
    if (!(b->kind == BUTTON_CONVERTER ? plan_converter(p) : plan_tool(b, p)))
        return;
    const char *culprit;
    int stop = check_command(p->program, p->args, p->command, &culprit);
    if (stop != LAUNCH_OK)
        refuse(p, stop, culprit);
}

void plan_warning(HWND hWnd, const TOOL_BUTTON *b, const BUTTON_PLAN *p)
{
    if (p->stop != LAUNCH_NO_FILE) {
        alert_launch_stop(hWnd, p->stop, p->culprit);
        return;
    }
    // The converter needs both names, and says which are missing.
    const int converter = b->kind == BUTTON_CONVERTER;
    if ((converter || b->file == FILE_SOURCE) && fsource[0] == '\0')
        alert_source_missing(hWnd);
    if ((converter || b->file == FILE_DEST) && fdest[0] == '\0')
        alert_dest_missing(hWnd);
}

int carry_out_plan(HWND hWnd, const TOOL_BUTTON *b)
{
    BUTTON_PLAN plan;
    plan_button(b, &plan);
    if (plan.stop == LAUNCH_NO_PROGRAM) {
        // First use: the program is chosen now and kept, whatever happens after.
        if (!choose_button_program(hWnd, b))
            return 0;
        plan_button(b, &plan);
    }
    if (plan.stop != LAUNCH_OK) {
        plan_warning(hWnd, b, &plan);
        return 0;
    }
    MyWinExec(hWnd, plan.program, plan.args, plan.folder[0] ? plan.folder : nullptr);
    return 1;
}

// The text of the reason a plan names in its tooltip.
static UINT refusal_text(int refusal)
{
    switch (refusal) {
    case LAUNCH_NO_FILE: return IDS_TIP_NO_FILE;
    case LAUNCH_DEST_IS_SOURCE: return IDS_TIP_DEST_IS_SOURCE;
    case LAUNCH_NAME_QUOTED: return IDS_TIP_NAME_QUOTED;
    case LAUNCH_OPTIONS_UNPAIRED: return IDS_TIP_OPTIONS_UNPAIRED;
    case LAUNCH_PROGRAM_BLANK: return IDS_TIP_PROGRAM_BLANK;
    default: return IDS_TIP_REFUSED;
    }
}

void format_plan(const BUTTON_PLAN *p, char *tip, int size)
{
    const std::size_t n = static_cast<std::size_t>(size);
    if (p->program[0] == '\0') {
        load_text(IDS_TIP_FIRST_USE, tip, size);
        return;
    }
    char note[128];
    if (p->refusal != LAUNCH_OK) {
        load_text(refusal_text(p->refusal), note, sizeof note);
        text_format(tip, n, "%s\n%s", p->program, note);
        return;
    }
    char cwd[NAME_SIZE];
    const char *folder = p->folder;
    if (folder[0] == '\0')
        folder = crt::getcwd(cwd, sizeof cwd) ? cwd : "";
    load_text(IDS_TIP_FOLDER, note, sizeof note);
    text_format(tip, n, "%s\n%s %s", p->command, note, folder);
}
