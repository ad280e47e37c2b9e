// kavsh's profile files on Windows: GetPrivateProfileString and WritePrivateProfileString over
// kavsh's own profile document (every byte a write does not change kept as it was).
//
// A file named without a folder lives in %APPDATA%\kavsh. Writes go to the file held in memory
// at once and reach the disk as one whole new file per flush: a temporary file beside it,
// flushed, then put in the old one's place in one step (ReplaceFileW, which keeps the old
// file's attributes and security, or MoveFileExW for a new file), under a lock file beside it
// (".NAME.lock") that every kavsh respects. A flush reads the file again first and applies this
// session's writes since the last flush to what another program wrote meanwhile. A file with
// NUL bytes is read, never replaced.
#pragma once

namespace win32 {

// The message loop's turn: reads look for outside changes once after it; flushes everything.
// Answers whether everything is on disk.
bool profile_between_messages();
// Flushes every profile with writes not yet on disk; answers whether all are on disk.
bool profile_flush_all();
// The full path a profile name stands for, UTF-8 ("" when there is none).
const char *profile_path(const char *fileName);

} // namespace win32
