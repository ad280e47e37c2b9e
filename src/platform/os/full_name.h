// Whole names: a file name anchored to the folder it was given in, in its plain form.
//
// A relative name means a file in the folder where it was given (the start's folder, the folder
// kavsh was in when it was typed). Kept relative it would name another file once kavsh's current
// folder moves, as the file dialogs move it; so the program makes every name it keeps absolute
// with full_name at the moment it is given.
//
// The plain form is found in the text alone, never by asking the file system: repeated '/' and
// "." are dropped, and a ".." takes away the folder before it ("docs/a/../b.k" is "docs/b.k").
// So a name means what its text says even where a folder is a symbolic link ("link/../b.k" is
// b.k beside link, as a shell's cd reads it, not beside the link's target). Only '/' separates
// folders; a '\' is part of a name. A name with a drive part ("X:...") names a drive this system
// does not have and is left as it is, for the drive check to refuse.
#pragma once

#include <cstddef>

// name made absolute against folder (null: kavsh's current folder) and in its plain form, into
// out (cap bytes). 1 when it fits whole; 0 when it does not (out is then ""). An empty name
// stays empty; when the current folder cannot be read, a relative name stays as it is.
int full_name(const char *name, const char *folder, char *out, std::size_t cap);
