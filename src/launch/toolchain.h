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
