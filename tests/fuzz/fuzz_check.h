// The fuzz targets' one assertion: stops the run with the broken rule named, so a replayed
// crash input says what went wrong.
#pragma once

#include <cstdio>
#include <cstdlib>

#define check(ok)                                                                              \
    do {                                                                                       \
        if (!(ok)) {                                                                           \
            std::fprintf(stderr, "%s:%d: %s\n", __FILE__, __LINE__, #ok);                      \
            std::abort();                                                                      \
        }                                                                                      \
    } while (0)
