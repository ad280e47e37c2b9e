// The converter run behind button 1014.
#include "launch/converter.h"

#include "core/lang.h"
#include "core/state.h"
#include "core/text.h"
#include "launch/buttons.h"
#include "launch/dest_folder.h"
#include "launch/fields.h"
#include "launch/launcher.h"
#include "launch/plan.h"
#include "platform/kavsh.h"
#include "resource.h"

// Asks whether to start a second converter on fdest while the previous one still writes it.
// 1: start it.
static int ask_second_run(HWND hDlg)
{
    char frame[256], msg[NAME_SIZE + 256];
    load_text(IDS_SECOND_RUN, frame, sizeof frame);
    text_format(msg, sizeof msg, frame, fdest);
    return MessageBox(hDlg, msg, "KAV Shell", MB_ICONQUESTION | MB_YESNO) == IDYES;
}

int run_converter(HWND hDlg)
{
    // Both fields are read and the parameter and final names refreshed before any check, so a
    // refused run still shows them for the destination typed. A name too long for its field is
    // refused with one warning, the source's first. A destination still derived from another
    // source follows this one first: the converter never writes another document's result.
    int fits = read_name_field(hDlg, IDC_SOURCE, fsource);
    if (fits)
        fits = read_name_field(hDlg, IDC_DEST, fdest);
    else
        take_name_field(hDlg, IDC_DEST, fdest);
    if (fits)
        fits = follow_source(hDlg, 1);
    adjust_param(hDlg);
    adjust_result(hDlg);
    if (!fits)
        return 0;

    // Refusals come before anything is asked or created: those that need nothing but the two
    // names, and a command line that could not be built (too long, say), so that a refused run
    // creates no folder.
    const TOOL_BUTTON *b = find_tool_button(IDC_CONVERT);
    BUTTON_PLAN plan;
    plan_button(b, &plan);
    if (!plan.reached_program ||
        (plan.refusal != LAUNCH_OK && plan.refusal != LAUNCH_NO_PROGRAM)) {
        plan_warning(hDlg, b, &plan);
        return 0;
    }
    if (!check_dest_path(hDlg, fdest))
        return 0;
    if (IsDestinationBusy(fdest) && !ask_second_run(hDlg))
        return 0;
    // The loader records the run as the converter's on fdest; a start refused before the loader
    // is reached leaves no mark for the next one.
    SetRunDestination(fdest);
    const int reached = carry_out_plan(hDlg, b);
    SetRunDestination(nullptr);
    return reached;
}
