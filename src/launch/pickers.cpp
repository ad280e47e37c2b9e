// The source, destination and program pickers, and the standard-editor question.
#include "launch/pickers.h"

#include "config/config.h"
#include "core/lang.h"
#include "core/text.h"
#include "launch/launcher.h"
#include "resource.h"

#include <cstring>

char cmufile[PICK_SIZE];

// What tells the three pickers apart; the filters are label/pattern pairs closed by "".
struct PICKER {
    UINT filter;
    const char *title;
    DWORD flags;
    const char *defext;
    const char *preset;
};

static const char PROGRAM_PATTERN[] = "*.exe;*.pif;*.com;*.bat";

enum { FILTER_SIZE = 160 };

// Loads the file types of text id (label|pattern| pairs) into filter as the dialog takes them:
// each '|' a terminator, the list closed by an empty label.
static void load_filter(UINT id, char *filter)
{
    int n = load_text(id, filter, FILTER_SIZE - 1);
    for (int i = 0; i < n; i++)
        if (filter[i] == '|')
            filter[i] = '\0';
    filter[n] = '\0';
}

// Opens the file dialog as p describes; 1 with the chosen path in f, else 0. A failure of the
// dialog itself is reported; a cancel is not. The dialog behind is repainted either way.
static int run_picker_into(HWND hWnd, const PICKER *p, char *buffer, int size, char *f, int fsize)
{
    OPENFILENAME ofn;
    std::memset(&ofn, 0, sizeof ofn);
    ofn.lStructSize = sizeof(OPENFILENAME);
    ofn.hwndOwner = hWnd;
    ofn.hInstance = nullptr;
    char filter[FILTER_SIZE];
    load_filter(p->filter, filter);
    ofn.lpstrFilter = filter;
    ofn.lpstrCustomFilter = nullptr;
    ofn.nMaxCustFilter = 0;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = buffer;
    ofn.nMaxFile = static_cast<DWORD>(size);
    ofn.lpstrFileTitle = nullptr;
    ofn.nMaxFileTitle = 0;
    ofn.lpstrInitialDir = nullptr;
    ofn.lpstrTitle = p->title;
    ofn.Flags = p->flags;
    ofn.nFileOffset = 0;
    ofn.nFileExtension = 0;
    ofn.lpstrDefExt = p->defext;
    ofn.lCustData = 0;
    ofn.lpfnHook = nullptr;
    ofn.lpTemplateName = nullptr;

    text_copy(buffer, static_cast<std::size_t>(size), p->preset);
    int result = 0;
    if (GetOpenFileName(&ofn)) {
        result = 1;
        if (f)
            text_copy(f, static_cast<std::size_t>(fsize), buffer);
    } else {
        DWORD code = CommDlgExtendedError();
        if (code != 0) {
            char frame[64], msg[64], caption[16];
            load_text(IDS_PICKER_ERROR, frame, sizeof frame);
            load_text(IDS_PICKER_ERROR_CAPTION, caption, sizeof caption);
            text_format(msg, sizeof msg, frame, static_cast<long>(code));
            MessageBox(hWnd, msg, caption, MB_ICONHAND | MB_OK);
        }
    }
    InvalidateRect(hWnd, nullptr, TRUE);
    return result;
}

static int run_picker(HWND hWnd, const PICKER *p, char *f)
{
    return run_picker_into(hWnd, p, cmufile, PICK_SIZE, f, PICK_SIZE);
}

int select_source_files(HWND hWnd, char *list, int size)
{
    static char picked[PICK_LIST_SIZE];
    char title[64];
    load_text(IDS_PICK_SOURCE, title, sizeof title);
    const PICKER p = {IDS_SOURCE_FILTER, title,
                      OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_ALLOWMULTISELECT, "k*", "*.k*"};
    // Cleared first, so one path is followed by NULs alone, never by an earlier choice's rest.
    std::memset(picked, 0, sizeof picked);
    if (!run_picker_into(hWnd, &p, picked, sizeof picked, nullptr, 0))
        return 0;
    // One file: its path. Several: the folder, the names, each ended by a NUL, one more NUL.
    const char *folder = picked;
    const char *name = folder + std::strlen(folder) + 1;
    if (*name == '\0')
        return text_copy(list, static_cast<std::size_t>(size), folder) ? 1 : 0;
    const std::size_t cap = static_cast<std::size_t>(size);
    int n = 0;
    int fits = text_copy(list, cap, "\n");
    for (; *name; name += std::strlen(name) + 1, ++n) {
        if (name[0] != '/') {
            fits = fits && text_append(list, cap, folder);
            fits = fits && text_append(list, cap, std::strcmp(folder, "/") == 0 ? "" : "/");
        }
        fits = fits && text_append(list, cap, name) && text_append(list, cap, "\n");
    }
    if (!fits) {
        char msg[64];
        load_text(IDS_TOO_MANY_FILES, msg, sizeof msg);
        alert_warning(hWnd, msg);
        return 0;
    }
    return n;
}

int select_dest_file(HWND hWnd, char *f)
{
    char title[64];
    load_text(IDS_PICK_DEST, title, sizeof title);
    const PICKER p = {IDS_DEST_FILTER, title, 0, "*", "*.*"};
    return run_picker(hWnd, &p, f);
}

int select_program(HWND hWnd, const char *title, char *f)
{
    // Only a file the user may run is taken: a wrong choice is refused in the dialog, not by
    // the next press.
    const PICKER p = {IDS_PROGRAM_FILTER, title, OFN_PATHMUSTEXIST | OFN_PROGRAMMUSTEXIST,
                      PROGRAM_PATTERN, PROGRAM_PATTERN};
    return run_picker(hWnd, &p, f);
}

int select_editor(HWND hWnd, char *formprg, const char *title)
{
    // Without a standard editor, or for the standard editor's own slot, "use the standard
    // editor" would store nothing worth having: the user picks the editor straight away.
    if (config.edi[0] != '\0' && formprg != config.edi) {
        char question[160];
        load_text(IDS_USE_STANDARD_EDITOR, question, sizeof question);
        int answer = MessageBox(hWnd, question, "KAV Shell", MB_ICONQUESTION | MB_YESNOCANCEL);
        if (answer == IDYES) {
            text_copy(formprg, PROGRAM_SIZE, config.edi);
            return 1;
        }
        if (answer != IDNO)
            return 0;
    }
    char prg[PICK_SIZE];
    if (!select_program(hWnd, title, prg))
        return 0;
    if (!program_choice_fits(hWnd, prg))
        return 0;
    text_copy(formprg, PROGRAM_SIZE, prg);
    return 1;
}

int program_choice_fits(HWND hWnd, const char *prg)
{
    // The slot holds PROGRAM_SIZE - 1, but the profile gives back one byte less at the next start: a longer name would
    // come back cut, naming another program.
    if (std::strlen(prg) > PROGRAM_SIZE - 2) {
        alert_name_too_long(hWnd, prg);
        return 0;
    }
    return name_passes(hWnd, prg);
}
