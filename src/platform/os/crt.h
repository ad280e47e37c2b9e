// The C run time's drive and directory calls, on POSIX paths.
//
// There are no drive letters on this platform: the one file system counts as a drive without a
// letter, so getdisk() answers crt::NO_DRIVE, and setdisk() can make no lettered drive (0 = A,
// 1 = B, ...) current. Paths use '/' as the separator. Each call answers like its DOS original.
#pragma once

namespace crt {

enum { NO_DRIVE = -1 };

int getdisk(void);                    // the current drive's number: NO_DRIVE here
int setdisk(int drive);               // makes drive current if it exists; answers the drive count
int getcurdir(int drive, char *dir);  // 0 and the current directory without its leading '/'
                                      // (dir holds 256 bytes); -1 when it does not fit or fails
int getcwd(char *dir, int size);      // 1 and the current directory's absolute path, else 0
int chdir(const char *path);          // 0 on success, -1 on failure
int mkdir(const char *path);          // one level, mode 0777 before the umask; 0 or -1

}
