// The program's view of the platform on Windows (included by win.h, never directly).
//
// The window system, the resources, the boxes and the file dialog are the real ones of
// <windows.h> in their ANSI form: kavsh's manifest makes the ANSI code page UTF-8, so every char
// text the program hands over is UTF-8 there too. kavsh keeps its own, in src/platform/win32:
//   GetPrivateProfileString, WritePrivateProfileString   kavsh's profile rules (profile.cpp)
//   WinExec                                              CreateProcessW, no console (loader.cpp)
//   WinHelp                                              the help page in the viewer (help.cpp)
//   GetMessage                                           flushes the profile first (dialog.cpp)
//   MakeProcInstance, CreateDialogIndirect               the program's BOOL dialog procedure
//                                                        behind a real one (dialog.cpp)
//   BWCCDefWindowProc                                    DefWindowProc, plus the hand-over of a
//                                                        second start's name (bwcc.cpp)
// and the values and messages below that Windows does not have.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
// The system's own WinExec and WinMain are hidden under other names: kavsh's take their place.
#define WinExec kavsh_system_WinExec
#define WinMain kavsh_system_WinMain
#include <windows.h>
#undef WinExec
#undef WinMain
// Names the program gives its own things that <windows.h> spells as macros (result codes, a
// cursor): the program's meaning wins.
#undef S_TRUE
#undef S_FALSE
#undef IDC_HELP
#undef GetPrivateProfileString
#undef WritePrivateProfileString
#undef WinHelp
#undef GetMessage
#undef MakeProcInstance
#undef FreeProcInstance
#undef CreateDialogIndirect

// The desktop's requests to a dialog (as on every platform of kavsh's).
enum : UINT {
    WM_OPENDOCUMENT = 0x0500, // lParam: const char *, a name from a second start or a drop
    WM_TOOLMENU = 0x0501,     // wParam: a button's ID; lParam: TOOLMENU_*; answer 1 when done
    WM_TOOLTIPTEXT = 0x0502,  // wParam: a button's ID; lParam: TOOLTIPTEXT * to fill; answer 1
    WM_RUNENDED = 0x0503,     // wParam: the run; lParam: MAKELONG(code, RUN_END_*), how it ended
    WM_DOCSAVED = 0x0504,     // the watched document was saved; wParam, lParam: 0
    WM_STATUSACTION = 0x0505, // wParam: STATUS_*, a control of the status line or its key
};
enum : WORD { RUN_END_EXITED = 0, RUN_END_SIGNALLED = 1, RUN_END_NOT_STARTED = 2 };
enum : WPARAM { STATUS_CHAIN = 1, STATUS_STOP = 2, STATUS_WATCH = 3, STATUS_WATCH_CHAIN = 4 };
enum : LPARAM { TOOLMENU_QUERY = 0, TOOLMENU_CHOOSE = 1, TOOLMENU_NONE = 2 };
struct TOOLTIPTEXT {
    char szText[1024]; // UTF-8, line breaks as \n
};
enum : LANGID { LANGID_GERMAN = 0x0407, LANGID_ENGLISH = 0x0409 };
// The shaded box kinds of "BorShade" (its style's low bits): a recessed group box.
enum : DWORD { BSS_GROUP = 0x1 };

// The program's entry, called by kavsh's main (win32/main.cpp): hPrevInstance is non-zero when
// another kavsh runs on the same profile; lpszCmdLine holds the words after the program's name
// joined by single blanks, UTF-8.
int WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, const char *lpszCmdLine, int cmdShow);

// The program's dialog procedures answer BOOL; MakeProcInstance makes one callable by
// CreateDialogIndirect, which puts a real dialog procedure in front of it.
typedef BOOL (*KAVSH_DLGPROC)(HWND, UINT, WPARAM, LPARAM);
FARPROC MakeProcInstance(KAVSH_DLGPROC proc, HINSTANCE instance);
void FreeProcInstance(FARPROC proc);
HWND CreateDialogIndirect(HINSTANCE instance, const DLGTEMPLATE *tmpl, HWND owner, FARPROC proc);

BOOL GetMessage(MSG *msg, HWND hwnd, UINT first, UINT last); // 0 for WM_QUIT
LRESULT BWCCDefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL WinHelp(HWND owner, const char *helpFile, UINT command, DWORD data);
