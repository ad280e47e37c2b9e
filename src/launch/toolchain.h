// The follow-up programs and editors of the current format, and the standard editor.
//
// Each starts its tool on the file s (never empty), choosing the tool first at its first use.
#pragma once

#include "platform/win.h"

void exec_editor(HWND hWnd, const char *s);     // standard editor: source, log, hyp, tree
void exec_dest(HWND hWnd, const char *s);
void exec_dest_edi(HWND hWnd, const char *s);
void exec_param(HWND hWnd, const char *s);
void exec_param_edi(HWND hWnd, const char *s);
void exec_result(HWND hWnd, const char *s);
void exec_result_edi(HWND hWnd, const char *s);

// The program buttons (converter, standard editor, the six tools): 1 when id is one of them.
int is_tool_button(int id);
// Its program chosen again, by the same picker and question as at first use, and kept as then.
void choose_tool_again(HWND hWnd, int id);
// Its program cleared, so the next press asks again.
void forget_tool(HWND hWnd, int id);
// What the button would start now: the command line and folder, or that it asks for a program
// at first use; in the current language, into tip (size bytes). 1, or 0 for no program button.
int tool_tooltip(int id, char *tip, int size);
