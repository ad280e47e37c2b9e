#include "ui/fields.h"

#include "core/state.h"
#include "launch/captions.h"
#include "launch/launcher.h"
#include "naming/names.h"
#include "ui/dialog.h"

// Derives fparam and shows it; answers 0 when the name would not fit (it is left empty).
static int show_param(HWND hWnd)
{
    int ok = derive_param_name();
    SetDlgItemText(hWnd, IDC_PARAM, fparam);
    return ok;
}

// Derives fresult and shows it; answers 0 when the name would not fit (it is left empty).
static int show_result(HWND hWnd)
{
    int ok = derive_result_name();
    SetDlgItemText(hWnd, IDC_RESULT, fresult);
    return ok;
}

void adjust_dest(HWND hWnd)
{
    GetDlgItemText(hWnd, IDC_SOURCE, fsource, NAME_SIZE);
    int ok = derive_dest_names();
    SetDlgItemText(hWnd, IDC_DEST, fdest);
    ok &= show_param(hWnd);
    ok &= show_result(hWnd);
    adjust_buttons(hWnd);
    // One message for the whole derivation, however many names did not fit.
    if (!ok)
        alert_derived_too_long(hWnd);
}

void adjust_param(HWND hWnd)
{
    if (!show_param(hWnd))
        alert_derived_too_long(hWnd);
}

void adjust_result(HWND hWnd)
{
    if (!show_result(hWnd))
        alert_derived_too_long(hWnd);
}
