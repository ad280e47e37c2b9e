// The tool configuration: the converter, its standing options, the standard editor, and the
// follow-up programs, editors, suffixes and switches of every output format.
//
// One record, `config`, static for the whole run. The profile sections fill it at start-up and
// write back at shutdown what the save marks select; while running it changes only when the user
// picks a program at its first use.
#pragma once

enum {
    // Program, editor and option fields, terminator included: a name of the system's longest,
    // and the byte by which the profile's reader tells a longer value from one that fits.
    PROGRAM_SIZE = 4097,
    SWITCH_SIZE = 17    // suffix and switch fields, terminator included
};

struct FORMCONFIG {
    char app_dest[PROGRAM_SIZE];  // program run on the destination file
    char app_param[PROGRAM_SIZE]; // program run on the parameter file
    char app_final[PROGRAM_SIZE]; // program run on the final file
    char edi_dest[PROGRAM_SIZE];  // editor of the destination file
    char edi_param[PROGRAM_SIZE];
    char edi_final[PROGRAM_SIZE];
    char opt_dest[PROGRAM_SIZE];  // options put before the destination file name
    char opt_param[PROGRAM_SIZE];
    char opt_final[PROGRAM_SIZE];
    char suf_param[SWITCH_SIZE];  // suffix of the parameter file; empty: no parameter file
    char suf_final[SWITCH_SIZE];  // suffix of the final file; empty: no final file
    char unix_dest[SWITCH_SIZE];  // "TRUE": hand the destination over with forward slashes
    char unix_param[SWITCH_SIZE];
    char unix_final[SWITCH_SIZE];
    char lower_dest[SWITCH_SIZE]; // "TRUE": lower-case the name part of derived names
    char lower_param[SWITCH_SIZE];
    char lower_final[SWITCH_SIZE];
    short formconfig_changed;     // save mark: write this format's section at shutdown
};

struct CONFIG {
    char kav[PROGRAM_SIZE]; // the converter's program file
    char opt[PROGRAM_SIZE]; // standing converter options, from the profile only
    char edi[PROGRAM_SIZE]; // the standard editor
    FORMCONFIG asc, htm, tex, lds, man, nro, pch, aqv, rtf, stg, tvh, inf, win, hph, lyx, src, srp;
    short config_changed;   // save mark: write [KAV] and [Editor] at shutdown
};

extern CONFIG config;

extern const char S_TRUE[]; // "TRUE"
extern const char S_FALSE[]; // "FALSE"

// The record of format f inside config, or null for an identifier outside 1101..1117.
FORMCONFIG *form_record(int f);

// Copies format f's record out of config into *cfg; nothing for an unknown f.
void get_form_config(int f, FORMCONFIG *cfg);

// Copies *cfg into format f's record in config; nothing for an unknown f.
void set_form_config(int f, const FORMCONFIG *cfg);

// 1 when s equals "TRUE" without regard to ASCII letter case, else 0.
short is_true(const char *s);
