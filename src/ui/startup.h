// Start-up, the hidden main window and the shutdown.
//
// WinMain refuses a second instance, registers the main window's class, creates the main window
// (never shown) and the modeless main dialog over it, then runs the message loop. The main
// window owns the dialog, takes its system commands and hands its moves and focus back to it.
// When it is destroyed, or the desktop session really ends, the settings are written once.
#pragma once

#include "platform/win.h"

struct SETUPDATA {
    char szAppName[16]; // string 1, "KAV-Shell": class name and main window title
};

extern const char *myCmdLine;  // the words after the program's name ("" when none)
extern HINSTANCE hInst;        // the running instance
extern HWND hWndMain;          // the hidden main window; 0 when its creation failed
extern HWND hDialogBox;        // the main dialog while it exists, else 0
extern HGLOBAL hdlgr;          // dialog template 1000 while it is held, else 0
extern FARPROC lpModelessProc; // callable instance of HANDLEMAINDIALOG
extern SETUPDATA SetUpData;

// 1 when the program may run, 0 when it must end (a second instance, or a failed start).
int InitKav(HINSTANCE hInstance, HINSTANCE hPrevInstance, const char *lpszCmdLine, int cmdShow);
// 1 when the class name was loaded and the class registered.
int InitKavFirst(HINSTANCE hInstance);
// 1 when the main window, the dialog procedure instance and the dialog all exist.
int InitKavEvery(HINSTANCE hInstance, int cmdShow);
// 1 when the dialog was created with owner hWnd; 0 after a box that says why.
int InitMainDialog(HWND hWnd);

// Writes [Shell] and then the tool sections, once per run and only after the dialog has loaded
// the settings; tells the user once when the profile could not be written.
void CloseKav(void);

// The main window's procedure.
LRESULT HANDLEMAINWINDOW(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

// Called by the dialog once it has read the settings: from then on CloseKav may write them.
void settings_loaded(void);
// After a message that may have changed the working state or the configuration: the whole save
// is made again in memory (once the settings have been read), so the next flush keeps it.
void settings_changed(void);
