// The catalogue of the converter's seventeen output formats.
//
// A format is known by its identifier, the control ID of its radio button (1101 to 1117).
// Everything that depends on the format is fixed here; nothing in it ever changes.
#pragma once

enum {
    FORMAT_FIRST = 1101,
    FORMAT_ASC = 1101, FORMAT_HTM, FORMAT_TEX, FORMAT_LDS, FORMAT_MAN, FORMAT_PCH, FORMAT_RTF,
    FORMAT_STG, FORMAT_INF, FORMAT_TVH, FORMAT_WIN, FORMAT_AQV, FORMAT_HPH, FORMAT_LYX,
    FORMAT_NRO, FORMAT_SRC, FORMAT_SRP,
    FORMAT_LAST = 1117,
    FORMAT_COUNT = 17
};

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
