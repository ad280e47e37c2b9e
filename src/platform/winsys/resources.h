// The program's resources, compiled in from res/: dialog templates, the string table, the icon,
// and the names of template 1000's controls. res/ defines the tables declared here;
// resources.cpp answers FindResource, LoadString, LoadIcon and the rest from them.
//
// Names match without regard to ASCII case ("kavsh" finds "KAVSH"). As on Windows, GlobalUnlock
// answers 0 once the resource is no longer locked and FreeResource answers 0 when it was freed.
#pragma once

#include "platform/winsys/frontend.h"

#include <cstddef>

struct DialogResource {
    WORD id;
    const DLGTEMPLATE *dialog;
};

struct StringResource {
    UINT id;
    const char *text;   // UTF-8
};

struct IconResource {
    const char *name;
    const IconImage *images;
    std::size_t count;
};

// A control of a dialog template by its name in res/resource.h ("IDC_CONVERT").
struct ControlName {
    const char *name;
    WORD id;
};

extern const DialogResource kDialogResources[];
extern const std::size_t kDialogResourceCount;
extern const StringResource kStringResources[];
extern const std::size_t kStringResourceCount;
extern const IconResource kIconResources[];
extern const std::size_t kIconResourceCount;
extern const ControlName kControlNames[];   // every control of template 1000
extern const std::size_t kControlNameCount;

// What a control of template 1000 does, in both interface languages, for assistive technology
// where the control's own text does not say it.
struct ControlPurpose {
    WORD id;
    enum Kind {
        Chooses,   // its text says nothing ("..."): the purpose is its name
        Starts,    // a program button: while it has no caption, its name is the purpose and
                   // that the program is chosen at its first use
    } kind;
    UINT name;  // a two-language text of the string table
    // Starts: what the button shows, dimmed, while it has no caption ("Converter…"); 0: nothing
    UINT shown = 0;
};
extern const ControlPurpose kControlPurposes[];
extern const std::size_t kControlPurposeCount;

// Makes a resource unfindable, by number ("1000") or by name ("kavsh"), so that a test can see
// how the program starts without it.
void resource_hide(const char *idOrName);
