// Saving a file the way editors save, for the scenarios' `save` and `burst` and the watch
// benchmark: each style makes the same calls, in the same order, as that editor's save.
//
//   vim        the file renamed to FILE~ (the backup), FILE written anew, FILE~ removed
//   gedit      .goutputstream-XXXXXX beside it written, then renamed over FILE
//   emacs      the lock link .#FILE, the autosave #FILE#, FILE renamed to FILE~, FILE written,
//              the autosave and the lock removed
//   jetbrains  FILE~ written, then renamed over FILE
//   chunks     FILE written in place in three writes, 40 ms apart (longer than the settle time)
//   sed        sedXXXXXX beside it written (sed -i), then renamed over FILE
//   plain      FILE written in place in one write
#pragma once

#include <string>

namespace script {

// Saves path holding text (and a line break) in that style; false when the style is unknown or
// a step failed.
bool save_in_style(const std::string &style, const std::string &path, const std::string &text);
// count plain saves of path, spread evenly over ms milliseconds, each with its number as text.
bool save_burst(const std::string &path, int count, int ms);

} // namespace script
