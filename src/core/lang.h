// The texts of the interface language: every text shown in both languages is read from the
// string table here, in the form guilang chooses (German for 0, else English).
#pragma once

#include "platform/win.h"

// Copies the current language's form of text id (an IDS_* name) into buf of size bytes; its
// length, 0 when the table has none (buf then holds "").
int load_text(UINT id, char *buf, int size);
