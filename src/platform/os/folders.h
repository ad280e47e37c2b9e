// The user's own folders, and the current one.
#pragma once

#include <string>

// Creates dir and its missing parents, each new one mode 0700 (less the umask); true when dir
// is a folder afterwards.
bool make_folders(const std::string &dir);

// The current folder, whatever its length, into dir; false when it cannot be read.
bool current_folder(std::string &dir);
