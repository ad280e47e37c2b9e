// The dimmed captions of the program buttons that have no program yet ("Converter…"), in the
// interface language, and that language itself (for every text kavsh's platform shows).
//
// The SHOWN table of kavsh's resources (written from the template's control purposes) names each
// such button and its two-language text. The system paints the button; while its own text is
// empty, kavsh then writes the shown text over it in the system's grey text colour. The program's
// SetThreadUILanguage is kavsh's: it keeps the language for these texts, hands it to the system
// and repaints them.
#pragma once

#include "platform/win.h"

#include <string>

namespace win32 {

// Gives the program buttons of dialog dlg their dimmed captions.
void show_placeholders(HWND dlg);

// Whether the interface speaks German (else English), as SetThreadUILanguage last said.
bool ui_german();

// The text button id shows while it has no caption, UTF-16 ("" for a button without one).
std::wstring placeholder_text(HINSTANCE instance, int id);

} // namespace win32
