// The Windows API of win.h on Windows: the system's <windows.h> (included by win.h, never
// directly).
//
// The window system, the resources, the boxes and the file dialog are the real ones of
// <windows.h> in their ANSI form: kavsh's manifest makes the ANSI code page UTF-8, so every char
// text the program hands over is UTF-8 there too. kavsh keeps its own, in src/platform/win32:
//   GetPrivateProfileString, WritePrivateProfileString   kavsh's profile rules (profile.cpp)
//   WinExec                                              CreateProcessW, no console (loader.cpp)
//   WinHelp                                              the help page in the viewer (help.cpp)
//   GetMessage                                           the profile's flush between messages
//                                                        (dialog.cpp, settings_flush.cpp)
//   MakeProcInstance, CreateDialogIndirect               the program's BOOL dialog procedure
//                                                        behind a real one (dialog.cpp)
//   BWCCDefWindowProc                                    DefWindowProc, plus the hand-over of a
//                                                        second start's name (bwcc.cpp)
//   SetThreadUILanguage                                  kept for the dimmed captions (shown.cpp)
// win.h declares them, and the values and messages Windows does not have, after this header.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
// The system's own WinExec, WinMain and SetThreadUILanguage are hidden under other names:
// kavsh's take their place.
#define WinExec kavsh_system_WinExec
#define WinMain kavsh_system_WinMain
#define SetThreadUILanguage kavsh_system_SetThreadUILanguage
#include <windows.h>
#undef WinExec
#undef WinMain
#undef SetThreadUILanguage
// Names the program gives its own things that <windows.h> spells as macros (result codes, a
// cursor): the program's meaning wins.
#undef S_TRUE
#undef S_FALSE
#undef IDC_HELP
// Several files chosen at once come back as the folder and the names, each ended by a NUL, only
// from the Explorer-style dialog: the program's flag asks for that style too.
#undef OFN_ALLOWMULTISELECT
#define OFN_ALLOWMULTISELECT (0x00000200 | OFN_EXPLORER)
#undef GetPrivateProfileString
#undef WritePrivateProfileString
#undef WinHelp
#undef GetMessage
#undef MakeProcInstance
#undef FreeProcInstance
#undef CreateDialogIndirect
