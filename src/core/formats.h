// The catalogue of the converter's seventeen output formats.
//
// A format is known by its identifier, the control ID of its radio button (1101 to 1117, named
// in resource.h). Everything that depends on the format is fixed here; nothing in it ever changes.
#pragma once

#include "resource.h"

enum {
    FORMAT_ASC = IDC_FMT_ASCII, FORMAT_HTM = IDC_FMT_HTML, FORMAT_TEX = IDC_FMT_LATEX,
    FORMAT_LDS = IDC_FMT_LINUXDOC, FORMAT_MAN = IDC_FMT_MANPAGE, FORMAT_PCH = IDC_FMT_PUREC,
    FORMAT_RTF = IDC_FMT_RTF, FORMAT_STG = IDC_FMT_STGUIDE, FORMAT_INF = IDC_FMT_TEXINFO,
    FORMAT_TVH = IDC_FMT_TVISION, FORMAT_WIN = IDC_FMT_WINHELP, FORMAT_AQV = IDC_FMT_QUICKVIEW,
    FORMAT_HPH = IDC_FMT_HELPTAG, FORMAT_LYX = IDC_FMT_LYX, FORMAT_NRO = IDC_FMT_NROFF,
    FORMAT_SRC = IDC_FMT_CSOURCE, FORMAT_SRP = IDC_FMT_PASCAL,
    FORMAT_FIRST = FORMAT_ASC, FORMAT_LAST = FORMAT_SRP,
    FORMAT_COUNT = 17
};
static_assert(FORMAT_LAST - FORMAT_FIRST + 1 == FORMAT_COUNT, "the format IDs are consecutive");

// Profile names: the "Format" value of [Shell] and the name of each format's tool section.
extern const char S_ASC[], S_HTM[], S_TEX[], S_HPH[], S_LDS[], S_LYX[], S_MAN[], S_NRO[], S_PCH[],
    S_AQV[], S_RTF[], S_STG[], S_INF[], S_TVH[], S_WIN[], S_SRC[], S_SRP[];

struct FORMAT {
    short id;                // 1101 .. 1117
    const char *label;       // radio button text, the same in both languages
    const char *profile;     // profile name (S_...)
    const char *option;      // the converter's option word
    const char *dest_suffix; // replaces the source's extension
    const char *log_suffix;  // hyphenation and tree suffixes derive from it
    const char *folder;      // folder mode's folder name
    int hyphenation;         // 1 when a hyphenation file name is derived
};

// The format with identifier id, or null for any other value.
const FORMAT *find_format(int id);

// The formats in the order the profile code visits them (ASCII, QuickView, HTML, ...).
extern const short profile_order[FORMAT_COUNT];

// Copies the option word of destformat into option (at least 16 bytes); "--asc" for any value
// that is not one of 1102 to 1117.
void get_cli_option(char *option);
