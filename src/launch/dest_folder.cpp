// The destination folder check before every converter run.
//
// There are no drive letters here: the current position is the current directory alone, saved
// with crt::getcwd and restored with crt::chdir. A destination with a drive part ("X:") names a
// drive that cannot be made current, which the drive steps report as the drive error.
//
// A backslash is an ordinary character of a file name on this platform, and the converter is
// given the name as it stands: "back\slash.txt" is a file in the current folder. So the folder
// checked (and created) is what comes before the last '/', never what a backslash would split.
#include "launch/dest_folder.h"

#include "core/lang.h"
#include "core/text.h"
#include "naming/fsplit.h"
#include "platform/kavsh.h"
#include "resource.h"

#include <cstring>

static const char CAPTION[] = "KAV Shell";

enum { CWD_SIZE = 4096 };

static void alert_error(HWND hDlg, UINT id)
{
    char text[64];
    load_text(id, text, sizeof text);
    MessageBox(hDlg, text, CAPTION, MB_ICONSTOP | MB_OK);
}

static void alert_no_drive(HWND hDlg)
{
    alert_error(hDlg, IDS_NO_DRIVE);
}

static void alert_no_directory(HWND hDlg)
{
    alert_error(hDlg, IDS_NO_DIRECTORY);
}

int check_dest_path(HWND hDlg, const char *s)
{
    char dd[SPLIT_DRIVE_SIZE], dp[SPLIT_SIZE], dn[SPLIT_SIZE], ds[SPLIT_SIZE];
    fsplit(s, dd, dp, dn, ds);
    if (dd[0] == '\0') {
        const char *slash = std::strrchr(s, '/');
        std::size_t n = slash ? static_cast<std::size_t>(slash - s) + 1 : 0;
        std::memcpy(dp, s, n);
        dp[n] = '\0';
    }
    char p[SPLIT_DRIVE_SIZE + SPLIT_SIZE];
    text_format(p, sizeof p, "%s%s", dd, dp);
    if (p[0] == '\0')
        return 1; // the destination lies in the current directory

    // Without the way back the test below could leave the shell elsewhere: refuse instead.
    char cwd[CWD_SIZE];
    if (!crt::getcwd(cwd, sizeof cwd)) {
        alert_no_directory(hDlg);
        return 0;
    }
    int olddisk = crt::getdisk();

    // The folder as it will be created: without its trailing separator. A backslash is an
    // ordinary character to the file system here, so a folder made for "out\" is found as "out".
    char folder[CWD_SIZE];
    text_copy(folder, p);
    std::size_t fl = std::strlen(folder);
    if (fl > 1 && (folder[fl - 1] == '\\' || folder[fl - 1] == '/'))
        folder[fl - 1] = '\0';
    if (crt::chdir(p) == 0 || crt::chdir(folder) == 0) {
        crt::chdir(cwd);
        return 1;
    }

    char question[192];
    load_text(IDS_MAKE_DIRECTORY, question, sizeof question);
    int mbRet = MessageBox(hDlg, question, CAPTION, MB_ICONQUESTION | MB_YESNO);
    if (mbRet != IDYES)
        return 0;

    int changed_disk = 0;
    if (dd[0] != '\0') {
        char letter = dd[0] >= 'a' && dd[0] <= 'z' ? static_cast<char>(dd[0] - 'a' + 'A') : dd[0];
        int is_letter = letter >= 'A' && letter <= 'Z';
        int newdisk = letter - 'A';
        if (!is_letter || newdisk != olddisk) {
            // A first character that is no letter names no drive at all.
            if (is_letter)
                crt::setdisk(newdisk);
            if (!is_letter || crt::getdisk() != newdisk) {
                alert_no_drive(hDlg);
                crt::setdisk(olddisk);
                return 0;
            }
            changed_disk = 1;
        }
    }

    // Only the last level is created; a missing parent makes mkdir fail.
    std::size_t dpsl = std::strlen(dp);
    if (dpsl > 0 && (dp[dpsl - 1] == '\\' || dp[dpsl - 1] == '/'))
        dp[dpsl - 1] = '\0';
    int made = dp[0] != '\0' && crt::mkdir(dp) == 0;

    if (changed_disk)
        crt::setdisk(olddisk);
    if (!made) {
        alert_no_directory(hDlg);
        return 0;
    }
    crt::chdir(cwd);
    return 1;
}
