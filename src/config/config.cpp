/*
 * Holds the one configuration record and maps a format number to its tool record there, which
 * callers use in place or copy in and out.
 */
#include "config/config.h"

#include "core/formats.h"

// Static storage starts zeroed, so every text is empty and every save mark clear before the first
// read.
CONFIG config;

const char S_TRUE[] = "TRUE";
const char S_FALSE[] = "FALSE";

FORMCONFIG *form_record(int f)
{
    switch (f) {
    case FORMAT_ASC: return &config.asc;
    case FORMAT_HTM: return &config.htm;
    case FORMAT_TEX: return &config.tex;
    case FORMAT_LDS: return &config.lds;
    case FORMAT_MAN: return &config.man;
    case FORMAT_PCH: return &config.pch;
    case FORMAT_RTF: return &config.rtf;
    case FORMAT_STG: return &config.stg;
    case FORMAT_INF: return &config.inf;
    case FORMAT_TVH: return &config.tvh;
    case FORMAT_WIN: return &config.win;
    case FORMAT_AQV: return &config.aqv;
    case FORMAT_HPH: return &config.hph;
    case FORMAT_LYX: return &config.lyx;
    case FORMAT_NRO: return &config.nro;
    case FORMAT_SRC: return &config.src;
    case FORMAT_SRP: return &config.srp;
    default: return nullptr;
    }
}

void get_form_config(int f, FORMCONFIG *cfg)
{
    const FORMCONFIG *rec = form_record(f);
    // A caller may pass the record itself as cfg; copying it onto itself is skipped.
    if (rec && rec != cfg)
        *cfg = *rec;
}

void set_form_config(int f, const FORMCONFIG *cfg)
{
    FORMCONFIG *rec = form_record(f);
    if (rec && rec != cfg)
        *rec = *cfg;
}

short is_true(const char *s)
{
    const char *t = S_TRUE;
    for (; *s && *t; s++, t++) {
        char c = *s >= 'a' && *s <= 'z' ? static_cast<char>(*s - 'a' + 'A') : *s;
        if (c != *t)
            return 0;
    }
    // Both must end together: "TRU" and "TRUEX" leave the loop without a mismatch and fail here.
    return *s == '\0' && *t == '\0';
}
