// The Windows-style calls the program makes.
//
// This header and kavsh.h (kavsh's own calls) are the whole contract between the program
// (src/core .. src/ui) and the platform layer: types, message and style values, and the calls.
// The program's include path offers nothing else of the platform. It has two parts:
//
//   the Windows API    on Windows the system's own <windows.h> (win32/windows_api.h); elsewhere
//                      the part of it the program uses, written here, with the values of
//                      Windows 3.x where the program relies on them
//   kavsh's additions  the same on every platform: the desktop's requests to a dialog, the
//                      interface languages, the shaded box's kind, and the calls that kavsh
//                      answers itself everywhere (the entry, the dialog procedure's instance,
//                      the message loop, help, the interface language, profiles, WinExec)
//
// Who implements kavsh's calls: the window system (winsys/ on POSIX, win32/ on Windows), the
// profile files (profile/; win32/profile.cpp), the program loader (loader/; win32/loader.cpp).
// Handles are opaque: the program only stores them, compares them with 0 and hands them back.
#pragma once

#include <cstdint>

// ==== The Windows API ==========================================================================
#ifdef _WIN32
#include "platform/win32/windows_api.h"
#else

typedef int BOOL;
typedef unsigned char BYTE;
typedef unsigned short WORD;
typedef unsigned int UINT;
typedef unsigned long DWORD;
typedef UINT WPARAM;
typedef long LPARAM;
typedef long LRESULT;
typedef unsigned short ATOM;

typedef struct HWND_ *HWND;
typedef struct HINSTANCE_ *HINSTANCE;
typedef struct HGLOBAL_ *HGLOBAL;
typedef struct HRSRC_ *HRSRC;
typedef struct HICON_ *HICON;
typedef struct HCURSOR_ *HCURSOR;
typedef struct HBRUSH_ *HBRUSH;
typedef struct HMENU_ *HMENU;
typedef struct HGDIOBJ_ *HGDIOBJ;

typedef LRESULT (*WNDPROC)(HWND, UINT, WPARAM, LPARAM);
typedef BOOL (*DLGPROC)(HWND, UINT, WPARAM, LPARAM);
typedef DLGPROC FARPROC; // MakeProcInstance's result; only dialog procedures are made here

#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif

#define LOWORD(l) ((WORD)((DWORD)(l) & 0xFFFF))
#define HIWORD(l) ((WORD)(((DWORD)(l) >> 16) & 0xFFFF))
#define MAKELONG(lo, hi) ((long)(((DWORD)(WORD)(lo)) | (((DWORD)(WORD)(hi)) << 16)))
#define MAKEINTRESOURCE(id) ((const char *)(std::uintptr_t)(WORD)(id))
#define IS_INTRESOURCE(p) (((std::uintptr_t)(p) >> 16) == 0)

struct POINT { int x, y; };
struct RECT { int left, top, right, bottom; };

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};

struct WNDCLASS {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    const char *lpszMenuName;
    const char *lpszClassName;
};

// A dialog template in memory (resource type RT_DIALOG). Rectangles are in dialog units.
struct DLGITEMTEMPLATE {
    DWORD style;
    int x, y, cx, cy;
    WORD id;
    const char *windowClass; // "BUTTON", "EDIT", "STATIC", "BorShade", "BorRadio", "BorCheck"
    const char *title;
};

struct DLGTEMPLATE {
    DWORD style;
    int x, y, cx, cy;
    const char *menu;        // null: none
    const char *windowClass; // null: the standard dialog class
    const char *caption;
    WORD pointSize;          // with DS_SETFONT
    const char *typeFace;
    WORD cdit;               // number of items
    const DLGITEMTEMPLATE *items;
};

struct OPENFILENAME {
    DWORD lStructSize;
    HWND hwndOwner;
    HINSTANCE hInstance;
    const char *lpstrFilter;       // label\0pattern\0 ... \0
    char *lpstrCustomFilter;
    DWORD nMaxCustFilter;
    DWORD nFilterIndex;            // 1: the first pair
    char *lpstrFile;               // in: the preset name; out: the chosen path
    DWORD nMaxFile;
    char *lpstrFileTitle;
    DWORD nMaxFileTitle;
    const char *lpstrInitialDir;   // null: the current directory
    const char *lpstrTitle;
    DWORD Flags;
    WORD nFileOffset;
    WORD nFileExtension;
    const char *lpstrDefExt;
    LPARAM lCustData;
    void *lpfnHook;
    const char *lpTemplateName;
};

// Messages.
enum : UINT {
    WM_NULL = 0x0000, WM_CREATE = 0x0001, WM_DESTROY = 0x0002, WM_MOVE = 0x0003,
    WM_SIZE = 0x0005, WM_ACTIVATE = 0x0006, WM_SETFOCUS = 0x0007, WM_KILLFOCUS = 0x0008,
    WM_SETTEXT = 0x000C, WM_GETTEXT = 0x000D, WM_GETTEXTLENGTH = 0x000E, WM_PAINT = 0x000F,
    WM_CLOSE = 0x0010, WM_QUERYENDSESSION = 0x0011, WM_QUIT = 0x0012, WM_ERASEBKGND = 0x0014,
    WM_ENDSESSION = 0x0016, WM_SHOWWINDOW = 0x0018,
    WM_KEYDOWN = 0x0100, WM_KEYUP = 0x0101, WM_CHAR = 0x0102,
    WM_INITDIALOG = 0x0110, WM_COMMAND = 0x0111, WM_SYSCOMMAND = 0x0112,
    WM_USER = 0x0400,
    BM_GETCHECK = 0x0400, BM_SETCHECK = 0x0401, // WM_USER + 0 and + 1, as in Windows 3.x
};
typedef WORD LANGID;

// System commands (WM_SYSCOMMAND wParam).
enum : UINT { SC_MOVE = 0xF010, SC_MINIMIZE = 0xF020, SC_CLOSE = 0xF060, SC_RESTORE = 0xF120 };

// Notification codes, in HIWORD(lParam) of WM_COMMAND; wParam holds the control's ID.
enum : UINT { BN_CLICKED = 0, EN_SETFOCUS = 0x0100, EN_KILLFOCUS = 0x0200, EN_CHANGE = 0x0300 };

// Window, dialog and control styles.
enum : DWORD {
    WS_OVERLAPPED = 0x00000000, WS_POPUP = 0x80000000, WS_CHILD = 0x40000000,
    WS_MINIMIZE = 0x20000000, WS_VISIBLE = 0x10000000, WS_DISABLED = 0x08000000,
    WS_CAPTION = 0x00C00000, WS_BORDER = 0x00800000, WS_SYSMENU = 0x00080000,
    WS_GROUP = 0x00020000, WS_MINIMIZEBOX = 0x00020000, WS_TABSTOP = 0x00010000,
    DS_SETFONT = 0x00000040,
    ES_LEFT = 0x00000000, ES_AUTOHSCROLL = 0x00000080,
    // A button's type, in the low four bits of its style (BS_TYPEMASK).
    BS_PUSHBUTTON = 0x0, BS_DEFPUSHBUTTON = 0x1, BS_CHECKBOX = 0x2, BS_AUTOCHECKBOX = 0x3,
    BS_RADIOBUTTON = 0x4, BS_3STATE = 0x5, BS_AUTO3STATE = 0x6, BS_GROUPBOX = 0x7,
    BS_AUTORADIOBUTTON = 0x9, BS_TYPEMASK = 0xF,
};

enum : UINT { CS_VREDRAW = 0x0001, CS_HREDRAW = 0x0002 };

// MessageBox styles and answers.
enum : UINT {
    MB_OK = 0x00, MB_OKCANCEL = 0x01, MB_YESNOCANCEL = 0x03, MB_YESNO = 0x04,
    MB_ICONHAND = 0x10, MB_ICONSTOP = 0x10, MB_ICONQUESTION = 0x20, MB_ICONEXCLAMATION = 0x30,
    MB_ICONASTERISK = 0x40, MB_ICONINFORMATION = 0x40,
    MB_TYPEMASK = 0x0F, MB_ICONMASK = 0xF0,
};
enum { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

// ShowWindow, SetWindowPos, WinHelp, GetStockObject, file dialog flags.
enum { SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_SHOW = 5, SW_MINIMIZE = 6, SW_RESTORE = 9 };
enum : UINT { SWP_NOSIZE = 0x1, SWP_NOMOVE = 0x2, SWP_NOZORDER = 0x4, SWP_NOACTIVATE = 0x10 };
enum : UINT { HELP_CONTEXT = 0x1, HELP_QUIT = 0x2, HELP_INDEX = 0x3 };
enum { WHITE_BRUSH = 0 };
enum : DWORD {
    OFN_NOCHANGEDIR = 0x8, OFN_ALLOWMULTISELECT = 0x200, OFN_PATHMUSTEXIST = 0x800,
    OFN_FILEMUSTEXIST = 0x1000,
};
// With OFN_ALLOWMULTISELECT several files may be chosen: lpstrFile then receives the folder and
// each name (a name outside that folder: its absolute path), each ended by a NUL, and one more
// NUL; nFileOffset is the first name's offset. One file chosen: its path, as without the flag.

#define RT_DIALOG MAKEINTRESOURCE(5)
#define IDC_ARROW MAKEINTRESOURCE(32512)
#define CW_USEDEFAULT ((int)0x8000)

// ---- Window system --------------------------------------------------------------------------
ATOM RegisterClass(const WNDCLASS *wc);
HWND CreateWindow(const char *className, const char *windowName, DWORD style, int x, int y,
                  int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                  void *param);
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);
BOOL ShowWindow(HWND hwnd, int cmdShow);
BOOL IsWindowVisible(HWND hwnd);
BOOL IsIconic(HWND hwnd);
void GetWindowRect(HWND hwnd, RECT *rect);       // screen coordinates, pixels
void GetClientRect(HWND hwnd, RECT *rect);
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
HWND SetFocus(HWND hwnd);                        // answers the window that had the focus
HWND GetFocus(void);
HWND GetParent(HWND hwnd);
void InvalidateRect(HWND hwnd, const RECT *rect, BOOL erase);
void UpdateWindow(HWND hwnd);
int GetWindowText(HWND hwnd, char *text, int maxCount);
void SetWindowText(HWND hwnd, const char *text);

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL TranslateMessage(const MSG *msg);
LRESULT DispatchMessage(const MSG *msg);
void PostQuitMessage(int exitCode);
LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);


HWND GetDlgItem(HWND dlg, int id);
int GetDlgItemText(HWND dlg, int id, char *text, int maxCount); // cut to maxCount - 1, answers the length
void SetDlgItemText(HWND dlg, int id, const char *text);
LRESULT SendDlgItemMessage(HWND dlg, int id, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL CheckDlgButton(HWND dlg, int id, UINT check);
UINT IsDlgButtonChecked(HWND dlg, int id);

int MessageBox(HWND owner, const char *text, const char *caption, UINT style);

// Resources, compiled in from res/.
int LoadString(HINSTANCE instance, UINT id, char *buffer, int bufferMax);
HICON LoadIcon(HINSTANCE instance, const char *name);
HCURSOR LoadCursor(HINSTANCE instance, const char *name);
HGDIOBJ GetStockObject(int object);
HRSRC FindResource(HINSTANCE instance, const char *name, const char *type);
HGLOBAL LoadResource(HINSTANCE instance, HRSRC res);
const void *LockResource(HGLOBAL res);
BOOL GlobalUnlock(HGLOBAL mem);
BOOL FreeResource(HGLOBAL res);

// The file-open dialog: 1 when a file was chosen (its path in lpstrFile), else 0; then
// CommDlgExtendedError tells a cancel (0) from a failure (its code).
BOOL GetOpenFileName(OPENFILENAME *ofn);
DWORD CommDlgExtendedError(void);

#endif // _WIN32

// ==== kavsh's additions, on every platform =====================================================

// The desktop's requests to a dialog (the window system sends them).
enum : UINT {
    WM_OPENDOCUMENT = 0x0500, // lParam: const char *, a name from a second start or a drop
    WM_TOOLMENU = 0x0501,     // wParam: a button's ID; lParam: TOOLMENU_*; answer 1 when done
    WM_TOOLTIPTEXT = 0x0502,  // wParam: a button's ID; lParam: TOOLTIPTEXT * to fill; answer 1
    // The platform's own messages to the program (posted from its threads, see kavsh.h):
    WM_RUNENDED = 0x0503,     // wParam: the run; lParam: MAKELONG(code, RUN_END_*), how it ended
    WM_DOCSAVED = 0x0504,     // the watched document was saved; wParam, lParam: 0
    WM_STATUSACTION = 0x0505, // wParam: STATUS_*, a control of the status line or its key
};
// WM_RUNENDED: the code is the exit code, the signal number or the loader code of a failed start.
enum : WORD { RUN_END_EXITED = 0, RUN_END_SIGNALLED = 1, RUN_END_NOT_STARTED = 2 };
// WM_STATUSACTION: run the chain (F5), stop it (Shift+F5), switch watching (F6), switch whether
// a save runs the whole chain or the converter alone (Shift+F6).
enum : WPARAM { STATUS_CHAIN = 1, STATUS_STOP = 2, STATUS_WATCH = 3, STATUS_WATCH_CHAIN = 4 };
// WM_TOOLMENU: does the button start a program (answer 1)? Choose its program again; use none.
enum : LPARAM { TOOLMENU_QUERY = 0, TOOLMENU_CHOOSE = 1, TOOLMENU_NONE = 2 };
struct TOOLTIPTEXT {
    char szText[1024]; // UTF-8, line breaks as \n
};
// The interface language (SetThreadUILanguage): German or English (US).
enum : LANGID { LANGID_GERMAN = 0x0407, LANGID_ENGLISH = 0x0409 };
// The shaded box kinds of "BorShade" (its style's low bits): a recessed group box. A constant,
// not an enumerator, so it combines with the window styles (WS_*) without a cast.
constexpr DWORD BSS_GROUP = 0x1;
// The file dialog's flag of kavsh's own: only an existing file the user may execute is taken.
// The real COMMDLG has no such check; there it asks for an existing file.
#ifdef _WIN32
constexpr DWORD OFN_PROGRAMMUSTEXIST = OFN_FILEMUSTEXIST;
#else
constexpr DWORD OFN_PROGRAMMUSTEXIST = 0x40000000;
#endif

// ---- The program's entry, called by the front end's main --------------------------------------
// hPrevInstance is non-zero when another kavsh runs on the same profile. lpszCmdLine holds the
// words after the program's name joined by single blanks, UTF-8 ("" when none), or, where they
// name several documents, their document list (kavsh.h).
int WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, const char *lpszCmdLine, int cmdShow);

// ---- Window system: the calls kavsh answers itself ---------------------------------------------
// The program's dialog procedures answer BOOL; MakeProcInstance makes one callable by
// CreateDialogIndirect, which puts the system's dialog handling in front of it.
typedef BOOL (*KAVSH_DLGPROC)(HWND, UINT, WPARAM, LPARAM);
FARPROC MakeProcInstance(KAVSH_DLGPROC proc, HINSTANCE instance);
void FreeProcInstance(FARPROC proc);
HWND CreateDialogIndirect(HINSTANCE instance, const DLGTEMPLATE *tmpl, HWND owner, FARPROC proc);
// The message loop's fetch: the settings written while handling the message before reach the
// disk first. 0 for WM_QUIT.
BOOL GetMessage(MSG *msg, HWND hwnd, UINT first, UINT last);
// DefWindowProc, plus the hand-over of a second start's name to the running window.
LRESULT BWCCDefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Opens the help page in the system's viewer.
BOOL WinHelp(HWND owner, const char *helpFile, UINT command, DWORD data);
// Tells the platform the interface language, so its own texts (box buttons, file dialog, menus,
// the program buttons' dimmed captions) speak it too. Answers the language set.
LANGID SetThreadUILanguage(LANGID lang);

// ---- Profile files ----------------------------------------------------------------------------
// A file named without a directory lives in $XDG_CONFIG_HOME (default ~/.config). While the
// program runs, writes are kept in memory and reach the disk as one replace after each message
// (while a person types into a field, at most once a second and when the field loses the
// focus), before a program starts and at the end; a flush that changes nothing writes nothing.
// WritePrivateProfileString(0, 0, 0, file) flushes them at once and answers whether all of them
// are on disk.
int GetPrivateProfileString(const char *section, const char *key, const char *defaultValue,
                            char *returned, int size, const char *fileName);
BOOL WritePrivateProfileString(const char *section, const char *key, const char *value,
                               const char *fileName);

// ---- Program loader ---------------------------------------------------------------------------
// Answers 32 or more when the program was started, else the loader's error code.
UINT WinExec(const char *cmdLine, UINT cmdShow);
