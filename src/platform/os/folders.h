// The user's own folders.
#pragma once

#include <string>

// Creates dir and its missing parents, each new one mode 0700 (less the umask); true when dir
// is a folder afterwards.
bool make_folders(const std::string &dir);
