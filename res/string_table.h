// The string table's texts for the platform's own use: the platform reads them here, the
// program through LoadString. IDs are named in resource.h.
#pragma once

// The text of string id (UTF-8), or null when the table has none.
const char *string_resource(unsigned id);

// The German (german) or English form of the two-language text id, or null when it has none.
const char *string_in_language(unsigned id, bool german);
