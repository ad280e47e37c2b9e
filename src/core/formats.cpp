#include "core/formats.h"

#include "core/state.h"
#include "core/text.h"

const char S_ASC[] = "ASCII", S_HTM[] = "HTML", S_TEX[] = "LaTeX", S_HPH[] = "Helptag",
           S_LDS[] = "Linuxdoc", S_LYX[] = "LyX", S_MAN[] = "Manpage", S_NRO[] = "NROFF",
           S_PCH[] = "Pure-C", S_AQV[] = "QuickView", S_RTF[] = "RTF", S_STG[] = "ST-Guide",
           S_INF[] = "Texinfo", S_TVH[] = "Turbo-Vision", S_WIN[] = "WinHelp", S_SRC[] = "C",
           S_SRP[] = "Pascal";

// In identifier order, so that find_format indexes it directly.
static const FORMAT formats[FORMAT_COUNT] = {
    {1101, "ASCII", S_ASC, "--asc", ".txt", ".kla", "ascii", 1},
    {1102, "HTML", S_HTM, "--html", ".htm", ".klh", "html", 0},
    {1103, "LaTeX", S_TEX, "--tex", ".tex", ".klt", "latex", 0},
    {1104, "Linuxdoc", S_LDS, "--linuxdoc", ".sgm", ".klx", "linuxdoc", 0},
    {1105, "Manpage", S_MAN, "--man", ".man", ".klm", "man", 1},
    {1106, "Pure-C", S_PCH, "--pchelp", ".scr", ".klp", "pchelp", 1},
    {1107, "RTF", S_RTF, "--rtf", ".rtf", ".klr", "rtf", 0},
    {1108, "ST-Guide", S_STG, "--stg", ".stg", ".kls", "stguide", 1},
    {1109, "Texinfo", S_INF, "--info", ".tex", ".kli", "texinfo", 0},
    {1110, "Turbo-Vision", S_TVH, "--vision", ".txt", ".klv", "tvhelp", 0},
    {1111, "WinHelp", S_WIN, "--win", ".rtf", ".klw", "winhelp", 0},
    {1112, "QuickView", S_AQV, "--aqv", ".rtf", ".klq", "aqv", 0},
    {1113, "HelpTag", S_HPH, "--helptag", ".sgm", ".klg", "helptag", 0},
    {1114, "LyX", S_LYX, "--lyx", ".lyx", ".kll", "lyx", 0},
    {1115, "Nroff", S_NRO, "--nroff", ".1", ".kl1", "nroff", 0},
    {1116, "C-Source", S_SRC, "--c", ".c", ".klc", "c", 0},
    {1117, "Pascal-Src", S_SRP, "--pascal", ".pas", ".klp", "pascal", 0},
};

const short profile_order[FORMAT_COUNT] = {
    FORMAT_ASC, FORMAT_AQV, FORMAT_HTM, FORMAT_HPH, FORMAT_TEX, FORMAT_LDS,
    FORMAT_MAN, FORMAT_NRO, FORMAT_PCH, FORMAT_RTF, FORMAT_STG, FORMAT_INF,
    FORMAT_TVH, FORMAT_WIN, FORMAT_LYX, FORMAT_SRC, FORMAT_SRP,
};

const FORMAT *find_format(int id)
{
    if (id < FORMAT_FIRST || id > FORMAT_LAST)
        return nullptr;
    return &formats[id - FORMAT_FIRST];
}

void get_cli_option(char *option)
{
    const FORMAT *f = find_format(destformat);
    text_copy(option, 16, f && f->id != FORMAT_ASC ? f->option : "--asc");
}
