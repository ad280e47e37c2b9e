// The converter run behind button 1014.
#include "launch/converter.h"

#include "config/config.h"
#include "core/cmdline.h"
#include "core/lang.h"
#include "core/state.h"
#include "core/text.h"
#include "launch/dest_folder.h"
#include "launch/fields.h"
#include "launch/launcher.h"
#include "launch/pickers.h"
#include "platform/os/files.h"
#include "resource.h"

#include <cstring>

// 1 when the converter would write over its own source: the same text, or the same file
// through another path.
static int dest_is_source(const char *dest, const char *source)
{
    return std::strcmp(dest, source) == 0 || same_file(dest, source);
}

// Asks whether to start a second converter on fdest while the previous one still writes it.
// 1: start it.
static int ask_second_run(HWND hDlg)
{
    char frame[256], msg[512];
    load_text(IDS_SECOND_RUN, frame, sizeof frame);
    text_format(msg, sizeof msg, frame, fdest);
    return MessageBox(hDlg, msg, "KAV Shell", MB_ICONQUESTION | MB_YESNO) == IDYES;
}

void run_converter(HWND hDlg)
{
    // Both fields are read and the parameter and final names refreshed before any check, so a
    // refused run still shows them for the destination typed. A name too long for its field is
    // refused with one warning, the source's first.
    int fits = read_name_field(hDlg, IDC_SOURCE, fsource);
    if (fits)
        fits = read_name_field(hDlg, IDC_DEST, fdest);
    else
        GetDlgItemText(hDlg, IDC_DEST, fdest, NAME_SIZE);
    adjust_param(hDlg);
    adjust_result(hDlg);
    if (!fits)
        return;

    if (fsource[0] == '\0' || fdest[0] == '\0') {
        if (fsource[0] == '\0')
            alert_source_missing(hDlg);
        if (fdest[0] == '\0')
            alert_dest_missing(hDlg);
        return;
    }

    // Refusals that need nothing but the two names come before anything is asked or created.
    if (dest_is_source(fdest, fsource)) {
        alert_dest_is_source(hDlg);
        return;
    }
    if (!name_passes(hDlg, fsource) || !name_passes(hDlg, fdest))
        return;
    char option[OPTION_SIZE];
    char args[ARGS_SIZE];
    build_option_string(option);
    if (!options_pass(hDlg, option))
        return;
    if (!build_converter_args(args, option, fdest)) {
        alert_command_too_long(hDlg);
        return;
    }

    if (!check_dest_path(hDlg, fdest))
        return;
    if (IsDestinationBusy(fdest) && !ask_second_run(hDlg))
        return;
    // The loader records the run as the converter's on fdest; a start refused before the loader
    // is reached leaves no mark for the next one.
    SetRunDestination(fdest);
    exec_kav(hDlg, args, fsource);
    SetRunDestination(nullptr);
}

int choose_converter(HWND hWnd)
{
    char title[256];
    char prg[PICK_SIZE];
    load_text(IDS_PICK_CONVERTER, title, sizeof title);
    if (!select_program(hWnd, title, prg))
        return 0;
    if (!program_choice_fits(hWnd, prg))
        return 0;
    text_copy(config.kav, prg);
    config.config_changed = 1;
    return 1;
}

void exec_kav(HWND hWnd, const char *opt, const char *f)
{
    // First use: the converter is chosen now and kept, whatever happens after.
    if (config.kav[0] == '\0' && !choose_converter(hWnd))
        return;

    if (!file_exists(f)) {
        alert_file_missing(hWnd, f);
        return;
    }
    // The source and the converter arguments passed the run's checks; the standing options
    // come from the profile.
    if (!options_pass(hWnd, config.opt))
        return;
    char launch[ARGS_SIZE];
    if (!build_launch_args(launch, config.opt, opt, f)) {
        alert_command_too_long(hWnd);
        return;
    }
    MyWinExec(hWnd, config.kav, launch);
}
