// The program buttons' actions: a press, the context menu's choices and the tooltip. What a
// button starts is its plan (launch/plan.h); which file and program, its row (launch/buttons.h).
#pragma once

#include "platform/win.h"

// The program buttons (converter, standard editor, the six tools): 1 when id is one of them.
int is_tool_button(int id);
// A press of button id: its row's field read (a typed name) or its name derived again, then its
// plan carried out; the converter's press is run_converter.
void press_tool_button(HWND hWnd, int id);
// Brings the working-state name of b's row (a TOOL_BUTTON's id) up to date as a press does: a
// typed name read from its field (0 when too long for it), a derived name derived again.
int refresh_button_file(HWND hWnd, int id);
// Its program chosen again, by the same picker and question as at first use, and kept as then.
void choose_tool_again(HWND hWnd, int id);
// Its program cleared, so the next press asks again.
void forget_tool(HWND hWnd, int id);
// What the button would start now: its plan formatted, into tip (size bytes). 1, or 0 for no
// program button.
int tool_tooltip(int id, char *tip, int size);
