#include "launch/fields.h"

#include "core/state.h"
#include "core/text.h"
#include "launch/captions.h"
#include "launch/launcher.h"
#include "naming/names.h"
#include "resource.h"

#include <cstring>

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

int read_name_field(HWND hWnd, int id, char *name)
{
    char text[512];
    GetDlgItemText(hWnd, id, text, sizeof text);
    text_copy(name, NAME_SIZE, text);
    if (std::strlen(text) < NAME_SIZE)
        return 1;
    alert_field_too_long(hWnd, text);
    return 0;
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
