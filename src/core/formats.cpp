/*
 * Holds the constant table of output formats and answers lookups on it. find_format turns an
 * identifier into a row index by subtracting FORMAT_FIRST, so the order of the rows is part of its
 * correctness, and a compile-time check stops the build when a row is out of place. get_cli_option
 * takes the shared destformat through find_format and falls back to the ASCII option.
 * profile_order lists the same identifiers in a second, independent order.
 */
#include "core/formats.h"

#include "core/state.h"
#include "core/text.h"

const char S_ASC[] = "ASCII", S_HTM[] = "HTML", S_TEX[] = "LaTeX", S_HPH[] = "Helptag",
           S_LDS[] = "Linuxdoc", S_LYX[] = "LyX", S_MAN[] = "Manpage", S_NRO[] = "NROFF",
           S_PCH[] = "Pure-C", S_AQV[] = "QuickView", S_RTF[] = "RTF", S_STG[] = "ST-Guide",
           S_INF[] = "Texinfo", S_TVH[] = "Turbo-Vision", S_WIN[] = "WinHelp", S_SRC[] = "C",
           S_SRP[] = "Pascal";

// In identifier order, so that find_format indexes it directly.
static constexpr FORMAT formats[FORMAT_COUNT] = {
    {FORMAT_ASC, "ASCII", S_ASC, "--asc", ".txt", ".kla", "ascii", 1},
    {FORMAT_HTM, "HTML", S_HTM, "--html", ".htm", ".klh", "html", 0},
    {FORMAT_TEX, "LaTeX", S_TEX, "--tex", ".tex", ".klt", "latex", 0},
    {FORMAT_LDS, "Linuxdoc", S_LDS, "--linuxdoc", ".sgm", ".klx", "linuxdoc", 0},
    {FORMAT_MAN, "Manpage", S_MAN, "--man", ".man", ".klm", "man", 1},
    {FORMAT_PCH, "Pure-C", S_PCH, "--pchelp", ".scr", ".klp", "pchelp", 1},
    {FORMAT_RTF, "RTF", S_RTF, "--rtf", ".rtf", ".klr", "rtf", 0},
    {FORMAT_STG, "ST-Guide", S_STG, "--stg", ".stg", ".kls", "stguide", 1},
    {FORMAT_INF, "Texinfo", S_INF, "--info", ".tex", ".kli", "texinfo", 0},
    {FORMAT_TVH, "Turbo-Vision", S_TVH, "--vision", ".txt", ".klv", "tvhelp", 0},
    {FORMAT_WIN, "WinHelp", S_WIN, "--win", ".rtf", ".klw", "winhelp", 0},
    {FORMAT_AQV, "QuickView", S_AQV, "--aqv", ".rtf", ".klq", "aqv", 0},
    {FORMAT_HPH, "HelpTag", S_HPH, "--helptag", ".sgm", ".klg", "helptag", 0},
    {FORMAT_LYX, "LyX", S_LYX, "--lyx", ".lyx", ".kll", "lyx", 0},
    {FORMAT_NRO, "Nroff", S_NRO, "--nroff", ".1", ".kl1", "nroff", 0},
    {FORMAT_SRC, "C-Source", S_SRC, "--c", ".c", ".klc", "c", 0},
    {FORMAT_SRP, "Pascal-Src", S_SRP, "--pascal", ".pas", ".klp", "pascal", 0},
};

// Whether row i of the table is the format with identifier FORMAT_FIRST + i.
static constexpr bool in_identifier_order()
{
    // A row left out of the initialiser is filled with zeros, so its id 0 fails this test too.
    for (int i = 0; i < FORMAT_COUNT; ++i)
        if (formats[i].id != FORMAT_FIRST + i)
            return false;
    return true;
}
static_assert(in_identifier_order(), "the catalogue is in identifier order");

// The compile-time check does not cover this order: a new format must be entered here by hand.
const short profile_order[FORMAT_COUNT] = {
    FORMAT_ASC, FORMAT_AQV, FORMAT_HTM, FORMAT_HPH, FORMAT_TEX, FORMAT_LDS,
    FORMAT_MAN, FORMAT_NRO, FORMAT_PCH, FORMAT_RTF, FORMAT_STG, FORMAT_INF,
    FORMAT_TVH, FORMAT_WIN, FORMAT_LYX, FORMAT_SRC, FORMAT_SRP,
};

const FORMAT *find_format(int id)
{
    if (id < FORMAT_FIRST || id > FORMAT_LAST)
        return nullptr;
    // Identifier 1103 gives index 1103 - 1101 = 2, the LaTeX row.
    return &formats[id - FORMAT_FIRST];
}

void get_cli_option(char *option)
{
    // Before the dialog initialises, destformat is 0, so f is null here and "--asc" is copied.
    const FORMAT *f = find_format(destformat);
    text_copy(option, 16, f && f->id != FORMAT_ASC ? f->option : "--asc");
}
