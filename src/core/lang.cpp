/*
 * Reads a string table text, adding IDS_ENGLISH to its id unless guilang is 0.
 */
#include "core/lang.h"

#include "core/state.h"
#include "resource.h"

int load_text(UINT id, char *buf, int size)
{
    return LoadString(nullptr, guilang == 0 ? id : id + IDS_ENGLISH, buf, size);
}
