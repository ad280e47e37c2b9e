// Puts the working state and config back to their load values, so each test starts clean.
#pragma once

#include "config/config.h"
#include "core/formats.h"
#include "core/state.h"

#include <cstring>
#include <initializer_list>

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
