// kavsh's profile files on Windows: the profile store of every system (profile_store.h, with
// GetPrivateProfileString and WritePrivateProfileString over it) on Win32's files.
//
// A file named without a folder lives in %APPDATA%\kavsh (made at the first write). The writes
// of the program's run stay in memory and reach the disk as one whole new file per flush: a
// temporary file beside it, flushed, then put in the old one's place in one step (ReplaceFileW,
// which keeps the old file's attributes and security, or MoveFileExW for a new file), under a
// lock file beside it (".NAME.lock") that every kavsh respects. A flush reads the file again
// when another program changed it and applies this run's writes to what it wrote; a whole save
// is made anew on the file as it was; a flush that changes nothing writes nothing. A file with
// NUL bytes is read, never replaced.
#pragma once

namespace win32 {

// The program's run begins: from here on its writes stay in memory until a flush, and the
// profile's place is fixed.
void profile_begin_run();
// Flushes every profile with writes not yet on disk; answers whether all are on disk.
bool profile_flush_all();
// The full path a profile name stands for, UTF-8 ("" when there is none).
const char *profile_path(const char *fileName);

} // namespace win32
