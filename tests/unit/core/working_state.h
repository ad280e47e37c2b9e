// Puts the working state and config back to their load values, so each test starts clean; names
// a format's table row.
#pragma once

#include "config/config.h"
#include "core/formats.h"
#include "core/state.h"
#include "unit/case_name.h"

#include <cstring>
#include <initializer_list>
#include <string>

inline void reset_working_state(short format = FORMAT_ASC)
{
    for (char *t : {fsource, fdest, fparam, fresult, flog, fhyp, ftree, symbol, symbol2, symbol3})
        t[0] = '\0';
    use_log = use_hyp = use_tree = 0;
    mode_test = mode_verb = mode_folder = 0;
    use_symbol1 = use_symbol2 = use_symbol3 = 0;
    destformat = format;
    guilang = 1;
    std::memset(&config, 0, sizeof config);
}

// The test name of a table row for format id: its label ("C-Source" as C_Source).
inline std::string format_case_name(short id)
{
    const FORMAT *f = find_format(id);
    return f ? case_name(f->label) : "unknown_" + std::to_string(id);
}
