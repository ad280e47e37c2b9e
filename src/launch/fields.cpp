#include "launch/fields.h"

#include "core/state.h"
#include "core/text.h"
#include "launch/captions.h"
#include "launch/launcher.h"
#include "naming/names.h"
#include "platform/kavsh.h"
#include "resource.h"

#include <cstring>

// Where the text a name field holds was given: the text, and kavsh's current folder when it
// first appeared there ("" when that folder could not be read).
struct FIELD_ANCHOR {
    int id;
    char text[NAME_SIZE];
    char folder[NAME_SIZE];
};

static FIELD_ANCHOR anchors[] = {{IDC_SOURCE, "", ""}, {IDC_DEST, "", ""}};

// The last derivation: the source it started from, the destination it gave, and whether every
// name fitted.
static char derived_source[NAME_SIZE];
static char derived_dest[NAME_SIZE];
static short derived_whole;

// The folder field id's text was given in; a text not seen there before is given now, in the
// current folder. Null: the current folder.
static const char *given_folder(int id, const char *text)
{
    for (FIELD_ANCHOR &a : anchors) {
        if (a.id != id)
            continue;
        if (std::strcmp(a.text, text) != 0) {
            text_copy(a.text, text);
            if (!crt::getcwd(a.folder, sizeof a.folder))
                a.folder[0] = '\0';
        }
        return a.folder[0] ? a.folder : nullptr;
    }
    return nullptr;
}

// Reads field id into name, anchored to where its text was given: 1, or 0 with the cut text in
// name and the whole text (cut to twice a name) in raw when it does not fit.
static int field_name(HWND hWnd, int id, char *name, char (&raw)[NAME_SIZE + 1])
{
    const int len = GetDlgItemText(hWnd, id, raw, sizeof raw);
    if (len < NAME_SIZE &&
        full_name(raw, given_folder(id, raw), name, NAME_SIZE))
        return 1;
    text_copy(name, NAME_SIZE, raw);
    return 0;
}

int read_name_field(HWND hWnd, int id, char *name)
{
    char raw[NAME_SIZE + 1];
    if (field_name(hWnd, id, name, raw))
        return 1;
    alert_field_too_long(hWnd, raw);
    return 0;
}

void take_name_field(HWND hWnd, int id, char *name)
{
    char raw[NAME_SIZE + 1];
    field_name(hWnd, id, name, raw);
}

void reset_name_fields(void)
{
    for (FIELD_ANCHOR &a : anchors)
        a.text[0] = a.folder[0] = '\0';
    derived_source[0] = derived_dest[0] = '\0';
    derived_whole = 0;
}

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

// Derives every name from fsource and shows them, noting the derivation; 0 when one did not fit.
static int derive_and_show(HWND hWnd)
{
    int ok = derive_dest_names();
    text_copy(derived_source, fsource);
    text_copy(derived_dest, fdest);
    derived_whole = static_cast<short>(ok);
    SetDlgItemText(hWnd, IDC_DEST, fdest);
    ok &= show_param(hWnd);
    ok &= show_result(hWnd);
    adjust_buttons(hWnd);
    return ok;
}

void adjust_dest(HWND hWnd)
{
    take_name_field(hWnd, IDC_SOURCE, fsource);
    // One message for the whole derivation, however many names did not fit.
    if (!derive_and_show(hWnd))
        alert_derived_too_long(hWnd);
}

int follow_source(HWND hWnd, int tell)
{
    if (std::strcmp(fsource, derived_source) == 0 && derived_whole)
        return 1;
    if (std::strcmp(fdest, derived_dest) != 0) {
        // The user's own destination stays; the log, hyphenation and tree names follow the
        // source, as they always do.
        char kept[NAME_SIZE];
        text_copy(kept, fdest);
        derived_whole = static_cast<short>(derive_dest_names());
        text_copy(derived_source, fsource);
        text_copy(derived_dest, fdest);
        text_copy(fdest, kept);
        return 1;
    }
    if (derive_and_show(hWnd))
        return 1;
    if (tell)
        alert_derived_too_long(hWnd);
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
