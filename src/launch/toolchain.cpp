// The program buttons' actions.
//
// Every tool runs one skeleton, its plan: choose the program at first use (kept in config and
// marked for saving), make sure the file exists, start it in the file's folder where the tool
// wants that (the started program's working folder; kavsh's own current folder stays, so every
// later check and start reads the names in the fields as the user gave them), turn backslashes
// into slashes where its Unix switch says so, and start it on the file. Programs get their
// options before the file name; editors get the file name alone.
#include "launch/toolchain.h"

#include "launch/buttons.h"
#include "launch/converter.h"
#include "launch/fields.h"
#include "launch/plan.h"
#include "core/state.h"
#include "resource.h"

int is_tool_button(int id)
{
    return find_tool_button(id) != nullptr;
}

// Brings the working-state name of b's row up to date for a press: a typed source or
// destination is read from its field (one too long for it is refused, 0), a derived name is
// derived again and shown. The companion names stand as the last derivation left them.
static int refresh_row_file(HWND hWnd, const TOOL_BUTTON *b)
{
    switch (b->file) {
    case FILE_SOURCE: return read_name_field(hWnd, IDC_SOURCE, fsource);
    case FILE_DEST: return read_name_field(hWnd, IDC_DEST, fdest);
    case FILE_PARAM: adjust_param(hWnd); return 1;
    case FILE_RESULT: adjust_result(hWnd); return 1;
    default: return 1;
    }
}

int refresh_button_file(HWND hWnd, int id)
{
    const TOOL_BUTTON *b = find_tool_button(id);
    return b ? refresh_row_file(hWnd, b) : 0;
}

void press_tool_button(HWND hWnd, int id)
{
    const TOOL_BUTTON *b = find_tool_button(id);
    if (!b)
        return;
    if (b->kind == BUTTON_CONVERTER)
        run_converter(hWnd);
    else if (refresh_row_file(hWnd, b))
        carry_out_plan(hWnd, b);
}

void choose_tool_again(HWND hWnd, int id)
{
    if (const TOOL_BUTTON *b = find_tool_button(id))
        choose_button_program(hWnd, b);
}

void forget_tool(HWND hWnd, int id)
{
    if (const TOOL_BUTTON *b = find_tool_button(id))
        forget_button_program(hWnd, b);
}

int tool_tooltip(int id, char *tip, int size)
{
    const TOOL_BUTTON *b = find_tool_button(id);
    if (!b || size <= 0)
        return 0;
    BUTTON_PLAN plan;
    plan_button(b, &plan);
    format_plan(&plan, tip, size);
    return 1;
}
