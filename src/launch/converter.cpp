// The converter run behind button 1014.
#include "launch/converter.h"

#include "core/state.h"
#include "core/text.h"
#include "launch/buttons.h"
#include "launch/dest_folder.h"
#include "launch/fields.h"
#include "launch/plan.h"
#include "resource.h"

// Asks whether to start a second converter on fdest while the previous one still writes it.
// 1: start it.
static int ask_second_run(HWND hDlg)
{
    char msg[512];
    text_format(msg, sizeof msg,
                guilang == 0 ? "Der vorige KAV-Lauf auf\n%s\nläuft noch. Zwei Läufe, die dieselbe "
                               "Datei schreiben, zerstören sie.\n\nTrotzdem noch einen starten?"
                             : "The previous KAV run on\n%s\nis still running. Two runs writing "
                               "the same file corrupt it.\n\nStart another one anyway?",
                fdest);
    return MessageBox(hDlg, msg, "KAV Shell", MB_ICONQUESTION | MB_YESNO) == IDYES;
}

int run_converter(HWND hDlg)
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
        return 0;

    // Refusals that need nothing but the two names come before anything is asked or created.
    const TOOL_BUTTON *b = find_tool_button(IDC_CONVERT);
    BUTTON_PLAN plan;
    plan_button(b, &plan);
    if (!plan.reached_program) {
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
