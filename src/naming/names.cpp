#include "naming/names.h"

#include "config/config.h"
#include "core/formats.h"
#include "core/state.h"
#include "core/text.h"
#include "naming/fsplit.h"

// The current format; ASCII for a value that names none, as for the option word.
static int current_format(void)
{
    return find_format(destformat) ? static_cast<int>(destformat) : static_cast<int>(FORMAT_ASC);
}

// name = driv + path + file + suff, whole or not at all: 1 when it fits its field, else 0.
static int join_name(char (&name)[NAME_SIZE], const char *driv, const char *path, const char *file,
                     const char *suff)
{
    return text_format(name, NAME_SIZE, "%s%s%s%s", driv, path, file, suff);
}

// The log suffix with its third character replaced by c: the hyphenation and tree suffixes.
static void companion_suffix(char (&out)[SPLIT_SIZE], const char *logsuff, char c)
{
    text_copy(out, logsuff);
    if (out[0] && out[1] && out[2])
        out[2] = c;
}

int derive_dest_names(void)
{
    if (fsource[0] == '\0') {
        fdest[0] = flog[0] = fhyp[0] = ftree[0] = '\0';
        return 1;
    }

    char driv[SPLIT_DRIVE_SIZE], path[SPLIT_SIZE], file[SPLIT_SIZE], suff[SPLIT_SIZE];
    fsplit(fsource, driv, path, file, suff);

    int f = current_format();
    FORMCONFIG fc = {};
    get_form_config(f, &fc);
    if (is_true(fc.lower_dest)) {
        for (char *p = file; *p; p++)
            if (*p >= 'A' && *p <= 'Z')
                *p = static_cast<char>(*p - 'A' + 'a');
    }

    const FORMAT *fmt = find_format(f);
    if (mode_folder) {
        text_append(path, fmt->folder);
        text_append(path, "/");
    }

    char hypsuff[SPLIT_SIZE], treesuff[SPLIT_SIZE];
    companion_suffix(hypsuff, fmt->log_suffix, 'h');
    companion_suffix(treesuff, fmt->log_suffix, 't');

    // All four names are joined apart from the working state and stored only when every one
    // fits, so a name that is too long never leaves a mix of old and new names behind.
    char dest[NAME_SIZE], log[NAME_SIZE], hyp[NAME_SIZE] = "", tree[NAME_SIZE];
    int whole = join_name(dest, driv, path, file, fmt->dest_suffix) &&
                join_name(log, driv, path, file, fmt->log_suffix) &&
                join_name(tree, driv, path, file, treesuff) &&
                (!fmt->hyphenation || join_name(hyp, driv, path, file, hypsuff));
    if (!whole) {
        fdest[0] = flog[0] = fhyp[0] = ftree[0] = '\0';
        return 0;
    }
    text_copy(fdest, dest);
    text_copy(flog, log);
    text_copy(fhyp, hyp);
    text_copy(ftree, tree);
    return 1;
}

// fdest with its extension replaced by the configured suffix, into name; empty without either.
static int derive_from_dest(char (&name)[NAME_SIZE], const char *configured)
{
    name[0] = '\0';
    if (fdest[0] == '\0' || configured[0] == '\0')
        return 1;
    char driv[SPLIT_DRIVE_SIZE], path[SPLIT_SIZE], file[SPLIT_SIZE], suff[SPLIT_SIZE];
    fsplit(fdest, driv, path, file, suff);
    char joined[NAME_SIZE];
    if (!join_name(joined, driv, path, file, configured))
        return 0;
    text_copy(name, joined);
    return 1;
}

int derive_param_name(void)
{
    FORMCONFIG fc = {};
    get_form_config(current_format(), &fc);
    return derive_from_dest(fparam, fc.suf_param);
}

int derive_result_name(void)
{
    FORMCONFIG fc = {};
    get_form_config(current_format(), &fc);
    return derive_from_dest(fresult, fc.suf_final);
}
