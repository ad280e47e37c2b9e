// The derived names from any source, destination, format, switches and suffixes: never a name
// longer than its field, and either 0 with the names emptied or whole names.
#include "config/config.h"
#include "core/formats.h"
#include "core/state.h"
#include "core/text.h"
#include "naming/fsplit.h"
#include "naming/names.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include "fuzz_check.h"


// Each input fills the shared configuration and state globals, then runs derive_dest_names, which
// works from fsource, and after it the two companion derivations, which work from fdest. The
// companions must come last, because they are checked against whatever fdest holds by then:
// derived, emptied or typed. Expected names are rebuilt in strings that can outgrow NAME_SIZE, so
// their full length tells whether a refusal was due.
static bool ends_with(const char *s, const char *end)
{
    std::size_t n = std::strlen(s), m = std::strlen(end);
    // The length test must come first: with a longer end, s + n - m would point before s.
    return n >= m && std::strcmp(s + n - m, end) == 0;
}

// The text is held whole inside its field.
static bool fits(const char *s, std::size_t size) { return strnlen(s, size) < size; }

// name with its extension replaced by suffix, the folder put after its directory.
static std::string renamed(const char *name, const char *folder, const char *suffix)
{
    char drive[SPLIT_DRIVE_SIZE], path[SPLIT_SIZE], file[SPLIT_SIZE], ext[SPLIT_SIZE];
    fsplit(name, drive, path, file, ext);
    // The old extension is dropped: "a/b.tex" with folder "x/" and suffix ".c" gives "a/x/b.c".
    return std::string(drive) + path + folder + file + suffix;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    // config outlives a call, so without this a result could depend on earlier inputs.
    std::memset(&config, 0, sizeof config);
    destformat = in.ConsumeIntegralInRange<short>(1095, 1120);
    mode_folder = in.ConsumeBool();
    // An unknown destformat stays as drawn; only the expectations switch to FORMAT_ASC, so the
    // derivation has to fall back the same way.
    int f = find_format(destformat) ? destformat : FORMAT_ASC;
    FORMCONFIG *rec = form_record(f);
    text_copy(rec->lower_dest, in.ConsumeBool() ? "TRUE" : in.ConsumeRandomLengthString(20).c_str());
    text_copy(rec->suf_param, in.ConsumeRandomLengthString(20).c_str());
    text_copy(rec->suf_final, in.ConsumeRandomLengthString(20).c_str());
    text_copy(fsource, in.ConsumeRandomLengthString(200).c_str());
    // Old text in every field exposes a derivation that neither writes nor empties its name.
    for (char *n : {fdest, flog, fhyp, ftree, fparam, fresult})
        text_copy(n, NAME_SIZE, "stale");

    const FORMAT *fmt = find_format(f);
    std::string folder = mode_folder ? std::string(fmt->folder) + "/" : "";
    const char *longer = std::strlen(fmt->dest_suffix) > std::strlen(fmt->log_suffix)
                             ? fmt->dest_suffix : fmt->log_suffix;
    // The longer suffix decides for all the names, since one that does not fit empties them all. A
    // length of NAME_SIZE is already too long, as the terminator needs a byte.
    std::size_t longest = renamed(fsource, folder.c_str(), longer).size();
    if (derive_dest_names()) {
        check(fsource[0] == '\0' || longest < NAME_SIZE);
        check(fsource[0] != '\0' || (!fdest[0] && !flog[0] && !fhyp[0] && !ftree[0]));
        if (fsource[0]) {
            check(ends_with(fdest, fmt->dest_suffix) && ends_with(flog, fmt->log_suffix));
            check(std::strlen(ftree) == std::strlen(flog));
            check(fmt->hyphenation ? std::strlen(fhyp) == std::strlen(flog) : !fhyp[0]);
        }
    } else {
        check(!fdest[0] && !flog[0] && !fhyp[0] && !ftree[0] && longest >= NAME_SIZE);
    }
    for (const char *n : {fdest, flog, fhyp, ftree})
        check(fits(n, NAME_SIZE));

    // A destination typed by the user instead, now and then.
    if (in.ConsumeBool())
        text_copy(fdest, in.ConsumeRandomLengthString(200).c_str());

    struct {
        int (*derive)(void);
        char *name;
        const char *suffix;
    } companions[] = {{derive_param_name, fparam, rec->suf_param},
                      {derive_result_name, fresult, rec->suf_final}};
    for (const auto &c : companions) {
        std::string meant = renamed(fdest, "", c.suffix);
        // An empty fdest or suffix counts as success with an empty name; only an overlong name may
        // be refused.
        if (c.derive()) {
            if (fdest[0] && c.suffix[0])
                check(c.name == meant);
            else
                check(!c.name[0]);
        } else {
            check(!c.name[0] && fdest[0] && c.suffix[0] && meant.size() >= NAME_SIZE);
        }
        check(fits(c.name, NAME_SIZE));
    }
    return 0;
}
