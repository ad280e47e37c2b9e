// Message boxes, the help call and the file-open dialog: the window system prepares the request,
// the front end shows it modally, and the window system checks what comes back.
#include "platform/winsys/window_system.h"
#include "resource.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr DWORD kErrorInitialization = 0x0002;  // the record cannot be used
constexpr DWORD kErrorBufferTooSmall = 0x3003;  // the chosen path does not fit lpstrFile

// Reset at the start of each GetOpenFileName call and set only on failure. A cancelled dialog
// therefore returns FALSE with 0 here, which is how a caller tells a cancel from an error.
DWORD lastFileDialogError = 0;

bool is_directory(const std::string &path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Accepts whatever exists and is no folder, devices and pipes included; is_program is the narrower
// test. stat follows links, so a link counts as its target and a dangling one as absent.
bool is_file(const std::string &path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// A regular file the user may execute (for root: one with an execute bit).
bool is_program(const std::string &path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

std::string current_directory()
{
    char buf[PATH_MAX];
    // Falls back to the root when getcwd fails, so callers still have an absolute base to join
    // onto.
    return ::getcwd(buf, sizeof buf) ? std::string(buf) : std::string("/");
}

// Makes path absolute against base and drops "." and empty components ("a//./b" is "a/b");
// ".." stays, since a folder may be a link.
std::string absolute_path(const std::string &path, const std::string &base)
{
    // An empty path becomes base plus a slash, that is, the base folder itself. Doubled slashes
    // from the join vanish in the loop below.
    std::string full = (!path.empty() && path[0] == '/') ? path : base + "/" + path;
    std::string out;
    std::size_t i = 0;
    while (i < full.size()) {
        std::size_t j = full.find('/', i);
        if (j == std::string::npos)
            j = full.size();
        std::string part = full.substr(i, j - i);
        if (!part.empty() && part != ".")
            out += "/" + part;
        i = j + 1;
    }
    if (out.empty())
        out = "/";
    // A trailing slash survives, marking a name that is a folder: "docs/" against "/home" gives
    // "/home/docs/". with_default_extension then finds an empty name and appends nothing. The root
    // is left out so it does not become "//".
    if (full.size() > 1 && full.back() == '/' && out != "/")
        out += "/";
    return out;
}

// Expects an absolute path, as absolute_path makes them: "/docs/a.txt" gives "/docs", and "/a.txt"
// gives "/" rather than an empty string.
std::string folder_of(const std::string &path)
{
    std::size_t slash = path.rfind('/');
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// Appends the default extension to a name without one, unless it holds a wildcard.
std::string with_default_extension(const std::string &path, const std::string &defExt)
{
    if (defExt.empty() || defExt.find_first_of("*?") != std::string::npos)
        return path;
    std::size_t slash = path.rfind('/');
    std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
    // Any dot in the name counts as an extension, so "v1.2" and ".profile" stay as they are. Only
    // the last component is looked at; a dot in a folder name does not matter.
    if (name.empty() || name.find('.') != std::string::npos)
        return path;
    // The default may come with or without its dot: "/docs/a" becomes "/docs/a.txt" for both "txt"
    // and ".txt".
    return path + "." + (defExt[0] == '.' ? defExt.substr(1) : defExt);
}

// Whether a pattern list holds only the DOS program patterns, which mean "files you may
// execute" on this platform.
bool program_patterns(const std::string &patterns)
{
    static const char *const kProgram[] = {"*.exe", "*.pif", "*.com", "*.bat"};
    // Stays false for an empty list or one of bare separators, so such a list is not taken for a
    // program filter.
    bool any = false;
    std::size_t i = 0;
    while (i <= patterns.size()) {
        std::size_t j = patterns.find(';', i);
        if (j == std::string::npos)
            j = patterns.size();
        std::string p = ws::ascii_lower(patterns.substr(i, j - i).c_str());
        const std::size_t first = p.find_first_not_of(" \t");
        p = first == std::string::npos ? std::string() : p.substr(first, p.find_last_not_of(" \t") - first + 1);
        if (!p.empty()) {
            bool known = false;
            for (const char *k : kProgram)
                known = known || p == k;
            // One other pattern decides the answer: "*.exe;*.txt" is an ordinary filter, while "
            // *.EXE ;*.com" passes after trimming and lowering.
            if (!known)
                return false;
            any = true;
        }
        i = j + 1;
    }
    return any;
}

// Reads label and pattern strings in pairs, each ended by a NUL, until an empty label:
// "Programs\0*.exe\0\0" gives one filter. The caller's list must end with that extra NUL, since no
// length is passed. Null gives no filters.
std::vector<FileFilter> parse_filter(const char *list)
{
    std::vector<FileFilter> out;
    if (!list)
        return out;
    while (*list) {
        FileFilter f;
        f.label = list;
        list += f.label.size() + 1;
        f.pattern = list;
        list += f.pattern.size() + 1;
        f.executables = program_patterns(f.pattern);
        out.push_back(std::move(f));
        // An empty pattern may be the list's closing NUL, read as a string after a label without a
        // partner. The pointer is then already past the end, so the loop must not look at it
        // again. The test uses out.back() because f has been moved from.
        if (out.back().pattern.empty())
            break;
    }
    return out;
}

} // namespace

// A relative initial folder is itself resolved against the current directory first. With "/home"
// current, initial folder "docs", name "a" and default "txt", the result is "/home/docs/a.txt". An
// absolute name ignores both folders.
std::string ws_chosen_path(const FileRequest &request, const std::string &chosen)
{
    std::string cwd = current_directory();
    std::string base = request.initialDir.empty() ? cwd : absolute_path(request.initialDir, cwd);
    return with_default_extension(absolute_path(chosen, base), request.defExt);
}

int ws_box_closed_answer(UINT style)
{
    switch (style & MB_TYPEMASK) {
    case MB_OKCANCEL:
    case MB_YESNOCANCEL:
        return IDCANCEL;
    case MB_YESNO:
        return IDNO;
    default:
        return IDOK;
    }
}

// Must stay in step with ws_box_closed_answer: the answer given there for a style has to pass
// here, because MessageBox uses it as the replacement for one that does not fit.
bool ws_box_answer_fits(UINT style, int answer)
{
    switch (style & MB_TYPEMASK) {
    case MB_OK:
        return answer == IDOK;
    case MB_OKCANCEL:
        return answer == IDOK || answer == IDCANCEL;
    case MB_YESNOCANCEL:
        return answer == IDYES || answer == IDNO || answer == IDCANCEL;
    case MB_YESNO:
        return answer == IDYES || answer == IDNO;
    default:
        return answer == IDOK;
    }
}

int MessageBox(HWND owner, const char *text, const char *caption, UINT style)
{
    const FrontEnd *fe = ws::frontend();
    if (!fe)
        return ws_box_closed_answer(style);
    int answer = fe->message_box(owner, text ? text : "", caption ? caption : "Error", style);
    return ws_box_answer_fits(style, answer) ? answer : ws_box_closed_answer(style);
}

BOOL WinHelp(HWND owner, const char *helpFile, UINT command, DWORD data)
{
    const FrontEnd *fe = ws::frontend();
    return fe ? fe->open_help(owner, helpFile ? helpFile : "", command, data) : FALSE;
}

BOOL GetOpenFileName(OPENFILENAME *ofn)
{
    lastFileDialogError = 0;
    // A zero size is refused here also because nMaxFile - 1 is computed further down and would
    // wrap around.
    if (!ofn || !ofn->lpstrFile || ofn->nMaxFile == 0) {
        lastFileDialogError = kErrorInitialization;
        return FALSE;
    }
    FileRequest req;
    req.owner = ofn->hwndOwner;
    req.title = ofn->lpstrTitle ? ofn->lpstrTitle : "Open";
    req.filters = parse_filter(ofn->lpstrFilter);
    // nFilterIndex counts from 1, the request from 0: 3 selects index 2. Both 0 and an index past
    // the list select the first pair; with no filters at all, selected is 0 but names nothing.
    req.selected = ofn->nFilterIndex > 0 ? ofn->nFilterIndex - 1 : 0;
    if (req.selected >= req.filters.size())
        req.selected = 0;
    // Bounded by the buffer size, so a preset that fills the buffer without a NUL is not read past
    // its end.
    req.preset.assign(ofn->lpstrFile, strnlen(ofn->lpstrFile, ofn->nMaxFile));
    req.initialDir = ofn->lpstrInitialDir ? ofn->lpstrInitialDir : "";
    req.flags = ofn->Flags;
    req.defExt = ofn->lpstrDefExt ? ofn->lpstrDefExt : "";

    const FrontEnd *fe = ws::frontend();
    std::string path;
    std::vector<std::string> paths; // every name chosen, made absolute
    // Each round shows the same request again, preset included. The loop ends by returning FALSE
    // or by a choice in which every name passed the checks.
    for (;;) {
        if (!fe)
            return FALSE;
        FileChoice choice = fe->file_dialog(req);
        if (choice.kind == FileChoice::Failed) {
            lastFileDialogError = choice.error;
            return FALSE;
        }
        if (choice.kind != FileChoice::Chosen || choice.path.empty())
            return FALSE;
        // Assigning a new list drops the names of a refused earlier round.
        paths = {ws_chosen_path(req, choice.path)};
        if (req.flags & OFN_ALLOWMULTISELECT)
            for (const std::string &more : choice.more)
                if (!more.empty())
                    paths.push_back(ws_chosen_path(req, more));
        // Like a person's dialog, one that insists on an existing file or folder says so and
        // stays open for another choice.
        // In the interface's language, as the box's own buttons are.
        std::string problem;
        const DWORD mustExist = OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_PROGRAMMUSTEXIST;
        for (const std::string &p : paths) {
            // The checks run from the folder to the file to its execute permission, so the message
            // names the outermost thing that is wrong. OFN_PROGRAMMUSTEXIST alone brings in all
            // three.
            if ((req.flags & mustExist) && !is_directory(folder_of(p)))
                problem = ws_text(IDS_PICK_FOLDER_NOT_FOUND) + folder_of(p);
            else if ((req.flags & (OFN_FILEMUSTEXIST | OFN_PROGRAMMUSTEXIST)) && !is_file(p))
                problem = ws_text(IDS_PICK_FILE_NOT_FOUND) + p;
            else if ((req.flags & OFN_PROGRAMMUSTEXIST) && !is_program(p))
                problem = ws_text(IDS_PICK_NOT_A_PROGRAM) + p;
            if (!problem.empty())
                break;
        }
        if (problem.empty())
            break;
        MessageBox(req.owner, problem.c_str(), req.title.c_str(), MB_OK | MB_ICONEXCLAMATION);
    }
    path = paths.front();

    if (paths.size() > 1) {
        // The folder, then each name, each ended by a NUL, and one more NUL.
        const std::string folder = folder_of(path);
        // std::string keeps embedded NULs, so block.size() counts every terminator. "/d/a.txt" and
        // "/d/b.txt" make "/d\0a.txt\0b.txt\0\0", 16 bytes, with nFileOffset 3.
        std::string block = folder + '\0';
        for (const std::string &p : paths) {
            // The slash test keeps "/docs2/a" from passing as a name inside "/docs", and the size
            // test makes that index valid. Names outside the first name's folder, and all names
            // when that folder is the root, stay absolute.
            const bool inside = p.size() > folder.size() + 1 && p.compare(0, folder.size(), folder) == 0 &&
                                p[folder.size()] == '/' && folder != "/";
            block += (inside ? p.substr(folder.size() + 1) : p) + '\0';
        }
        block += '\0';
        // Compared without subtracting 1, unlike the single name below, because the block already
        // includes its terminators. On failure lpstrFile is left untouched.
        if (block.size() > ofn->nMaxFile) {
            lastFileDialogError = kErrorBufferTooSmall;
            return FALSE;
        }
        std::memcpy(ofn->lpstrFile, block.data(), block.size());
        ofn->nFileOffset = static_cast<WORD>(folder.size() + 1);
        ofn->nFileExtension = 0;
        if (!(ofn->Flags & OFN_NOCHANGEDIR)) {
            [[maybe_unused]] int moved = ::chdir(folder.c_str());
        }
        return TRUE;
    }
    // Leaves room for the NUL: the 9 bytes of "/docs/a.c" need nMaxFile to be at least 10.
    if (path.size() > ofn->nMaxFile - 1) {
        lastFileDialogError = kErrorBufferTooSmall;
        return FALSE;
    }
    std::memcpy(ofn->lpstrFile, path.c_str(), path.size() + 1);
    std::size_t slash = path.rfind('/');
    std::size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
    std::size_t dot = path.rfind('.');
    ofn->nFileOffset = static_cast<WORD>(nameAt);
    // The dot must lie in the name itself, so "/a.d/b" has extension offset 0. For "/docs/a.c" the
    // name starts at 6 and the extension at 8; both are byte offsets.
    ofn->nFileExtension = static_cast<WORD>(dot != std::string::npos && dot >= nameAt ? dot + 1 : 0);
    if (ofn->lpstrFileTitle && ofn->nMaxFileTitle > 0) {
        std::string name = path.substr(nameAt);
        // A title too long for its buffer is shortened, not reported as an error, since the full
        // path has already been delivered.
        std::size_t n = ws::utf8_cut(name, ofn->nMaxFileTitle - 1);
        std::memcpy(ofn->lpstrFileTitle, name.data(), n);
        ofn->lpstrFileTitle[n] = '\0';
    }
    // The current directory follows the choice, as the program expects.
    if (!(ofn->Flags & OFN_NOCHANGEDIR))
        [[maybe_unused]] int moved = ::chdir(folder_of(path).c_str());
    return TRUE;
}

DWORD CommDlgExtendedError(void) { return lastFileDialogError; }
