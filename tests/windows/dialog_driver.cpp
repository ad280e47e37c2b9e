// Drives the real kavsh.exe dialog from outside, as a person would see and use it: starts kavsh
// with a document's name, reads the controls' texts and check states, clicks format buttons and
// Exit with BM_CLICK, hands a second start's name over, and reads the profile kavsh wrote.
// The expectations are those of the headless scenarios ui_cmdline, ui_radio and ui_second, with
// Windows names; the focus starts in the source field, and the program buttons without a program
// show their dimmed captions. Then F5 runs the chain of a converter and a destination program
// (kavsh-test-step.exe, beside the driver, under two names), one after the other, and with
// watching on one save of the source starts the converter once.
//
// Then it replays the headless scenarios ui_cmdline, ui_radio, ui_second and ui_forget_order, read
// from their files in SCENARIOS: their script against the real dialog, each "show" against the
// transcript's line, and the profile kavsh.exe wrote against the one the scenario says the
// Linux build writes ("=== ini-after"). The only differences allowed are the names' Windows
// spelling (/d/a.k is C:\d\a.k, $WORK a folder on C:) and CRLF for LF.
//
//   kavsh-dialog-driver KAVSH.EXE SCENARIOS
//   kavsh-dialog-driver --fit KAVSH.EXE DPI...
//
// --fit starts kavsh at each DPI in turn (HKCU\Control Panel\Desktop LogPixels, read by each
// program as it starts) and checks, in both interface languages, that every control's text fits
// its rectangle, measured with the dialog's font at that DPI, as kavsh's controls place it.
// <windows.h> as kavsh sees it, with kavsh's own messages (WM_STATUSACTION and its actions).
#include "platform/win.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

// The control IDs; the program's IDC_HELP is not the cursor of <windows.h>.
#undef IDC_HELP
#include "resource.h"

namespace {

int failures = 0, passes = 0;

void expect(bool ok, const char *what, const std::string &got = "")
{
    if (ok) {
        ++passes;
        return;
    }
    ++failures;
    std::printf("FAILED: %s%s%s\n", what, got.empty() ? "" : " -- got: ", got.c_str());
}

struct Kavsh {
    PROCESS_INFORMATION pi{};
    HWND dialog = nullptr;
};

BOOL CALLBACK find_dialog(HWND hwnd, LPARAM param)
{
    auto *k = reinterpret_cast<Kavsh *>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    char cls[16];
    if (pid == k->pi.dwProcessId && IsWindowVisible(hwnd) && GetClassNameA(hwnd, cls, sizeof cls) &&
        std::strcmp(cls, "#32770") == 0 && GetDlgItem(hwnd, IDC_SOURCE)) {
        k->dialog = hwnd;
        return FALSE;
    }
    return TRUE;
}

// Starts kavsh with the command line's words args, in folder (null: the driver's own).
bool launch(Kavsh &k, const std::string &exe, const std::string &args,
            const char *folder = nullptr)
{
    std::string line = "\"" + exe + "\" " + args;
    STARTUPINFOA si{};
    si.cb = sizeof si;
    return CreateProcessA(exe.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, folder,
                          &si, &k.pi);
}

// Starts kavsh and waits for its dialog.
bool start(Kavsh &k, const std::string &exe, const std::string &args,
           const char *folder = nullptr)
{
    if (!launch(k, exe, args, folder))
        return false;
    for (int i = 0; i < 200 && !k.dialog; ++i) {
        EnumWindows(find_dialog, reinterpret_cast<LPARAM>(&k));
        if (!k.dialog)
            Sleep(50);
    }
    return k.dialog != nullptr;
}

DWORD wait_end(Kavsh &k, DWORD ms)
{
    DWORD code = 259;
    if (WaitForSingleObject(k.pi.hProcess, ms) == WAIT_OBJECT_0)
        GetExitCodeProcess(k.pi.hProcess, &code);
    return code;
}

std::string text(HWND dlg, int id)
{
    char buffer[4096] = {};
    SendDlgItemMessageA(dlg, id, WM_GETTEXT, sizeof buffer, reinterpret_cast<LPARAM>(buffer));
    return buffer;
}

bool checked(HWND dlg, int id) { return SendDlgItemMessageA(dlg, id, BM_GETCHECK, 0, 0) != 0; }
void click(HWND dlg, int id) { SendDlgItemMessageA(dlg, id, BM_CLICK, 0, 0); }

std::string read_all(const std::string &path)
{
    std::string bytes;
    if (FILE *f = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            bytes.append(buffer, n);
        std::fclose(f);
    }
    return bytes;
}

// The thread's focus in kavsh, once its dialog is up.
HWND focus_of(const Kavsh &k)
{
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    for (int i = 0; i < 40; ++i) {
        if (GetGUIThreadInfo(k.pi.dwThreadId, &info) && info.hwndFocus)
            return info.hwndFocus;
        Sleep(50);
    }
    return nullptr;
}

// The pixels of control id, on the screen, that have the system's grey text colour.
int grey_pixels(HWND dlg, int id)
{
    HWND c = GetDlgItem(dlg, id);
    RECT r;
    GetWindowRect(c, &r);
    HDC screen = GetDC(nullptr);
    const COLORREF grey = GetSysColor(COLOR_GRAYTEXT);
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            n += GetPixel(screen, x, y) == grey;
    ReleaseDC(nullptr, screen);
    return n;
}

// kavsh.exe's resources, read as data: the dialog's font and the dimmed captions.
struct Resources {
    HMODULE module = nullptr;
    int pointSize = 8;
    std::wstring face;

    explicit Resources(const std::string &exe)
    {
        module = LoadLibraryExA(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        HRSRC res = module ? FindResourceW(module, MAKEINTRESOURCEW(1000), MAKEINTRESOURCEW(5)) : nullptr;
        const WORD *p = res ? static_cast<const WORD *>(LockResource(LoadResource(module, res))) : nullptr;
        if (!p)
            return;
        // DLGTEMPLATE: style, extended style, count, x, y, cx, cy; then menu, class and title
        // (each 0, 0xFFFF and a number, or a string), then the font's size and face.
        const DWORD style = p[0] | (DWORD(p[1]) << 16);
        p += 9;
        for (int field = 0; field < 3; ++field) {
            if (*p == 0xFFFF)
                p += 2;
            else {
                while (*p)
                    ++p;
                ++p;
            }
        }
        if (style & DS_SETFONT) {
            pointSize = *p++;
            face = reinterpret_cast<const wchar_t *>(p);
        }
    }
    // What a program button without a program shows (pairs of IDs in SHOWN), English or German.
    std::wstring shown(int id, bool german) const
    {
        HRSRC res = module ? FindResourceW(module, L"SHOWN", MAKEINTRESOURCEW(10)) : nullptr;
        const WORD *p = res ? static_cast<const WORD *>(LockResource(LoadResource(module, res))) : nullptr;
        for (; p && p[0]; p += 2)
            if (p[0] == id) {
                wchar_t buffer[256];
                const int n = LoadStringW(module, german ? p[1] : p[1] + IDS_ENGLISH, buffer, 256);
                return std::wstring(buffer, n > 0 ? n : 0);
            }
        return std::wstring();
    }
};

std::wstring wide_text(HWND c)
{
    wchar_t buffer[4096] = {};
    SendMessageW(c, WM_GETTEXT, 4096, reinterpret_cast<LPARAM>(buffer));
    return buffer;
}

std::string narrow(const std::wstring &w)
{
    char buffer[4096] = {};
    WideCharToMultiByte(CP_UTF8, 0, w.c_str(), -1, buffer, sizeof buffer, nullptr, nullptr);
    return buffer;
}

// Every control's text within the room kavsh's painting gives it (bwcc.cpp, shown.cpp, and the
// system's buttons and fields): the bevel of a button, a box's indicator, a frame's padding.
void check_fit(HWND dlg, const Resources &res, int dpi, bool german)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT font = CreateFontW(-MulDiv(res.pointSize, dpi, 72), 0, 0, 0, FW_NORMAL, 0, 0, 0,
                             DEFAULT_CHARSET, 0, 0, 0, 0, res.face.c_str());
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        char cls[32] = {};
        GetClassNameA(c, cls, sizeof cls);
        RECT r;
        GetClientRect(c, &r);
        const int w = r.right, h = r.bottom, id = GetDlgCtrlID(c);
        std::wstring text = wide_text(c);
        int room_w = w, room_h = h;
        if (lstrcmpiA(cls, "Button") == 0) {
            if (text.empty())
                text = res.shown(id, german);
            room_w = w - 6, room_h = h - 2;  // the bevel and the focus frame
        } else if (lstrcmpiA(cls, "BorCheck") == 0 || lstrcmpiA(cls, "BorRadio") == 0) {
            const int side = std::max(6, std::min(std::min(h, w) - 1, 13));
            room_w = w - side - std::max(3, side / 3) - 1; // and the focus frame's pixel
        } else if (lstrcmpiA(cls, "BorShade") == 0) {
            room_w = w - 2 * std::max(3, static_cast<int>(tm.tmAveCharWidth) / 2);
            room_h = h - 2;
        } else if (lstrcmpiA(cls, "Edit") == 0) {
            text = L"Ag"; // a field scrolls its text; a line of it must fit its height
            room_w = w, room_h = h;
        }
        if (text.empty())
            continue;
        SIZE size{};
        GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
        char what[256];
        std::snprintf(what, sizeof what, "%d dpi, %s: control %d (%s) holds \"%s\"", dpi,
                      german ? "German" : "English", id, cls, narrow(text).c_str());
        char got[96];
        std::snprintf(got, sizeof got, "text %ldx%ld, room %dx%d", size.cx, size.cy, room_w, room_h);
        expect(size.cx <= room_w && size.cy <= room_h, what, got);
    }
    SelectObject(dc, old);
    DeleteObject(font);
    DeleteDC(dc);
}

struct Box {
    DWORD pid;
    HWND dialog, box;
};

BOOL CALLBACK find_box(HWND hwnd, LPARAM param)
{
    auto *b = reinterpret_cast<Box *>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    char cls[16];
    if (pid == b->pid && hwnd != b->dialog && IsWindowVisible(hwnd) &&
        GetClassNameA(hwnd, cls, sizeof cls) && std::strcmp(cls, "#32770") == 0) {
        b->box = hwnd;
        return FALSE;
    }
    return TRUE;
}

// Language asks in a box: Yes is German, No English.
bool choose_language(const Kavsh &k, bool german)
{
    PostMessageA(GetDlgItem(k.dialog, IDC_LANGUAGE), BM_CLICK, 0, 0);
    Box b{k.pi.dwProcessId, k.dialog, nullptr};
    for (int i = 0; i < 100 && !b.box; ++i) {
        EnumWindows(find_box, reinterpret_cast<LPARAM>(&b));
        if (!b.box)
            Sleep(50);
    }
    if (!b.box)
        return false;
    PostMessageA(b.box, WM_COMMAND, german ? IDYES : IDNO, 0);
    for (int i = 0; i < 100 && IsWindow(b.box); ++i)
        Sleep(50);
    return !IsWindow(b.box);
}

bool set_dpi(int dpi)
{
    const DWORD value = static_cast<DWORD>(dpi);
    return RegSetKeyValueA(HKEY_CURRENT_USER, "Control Panel\\Desktop", "LogPixels", REG_DWORD,
                           &value, sizeof value) == ERROR_SUCCESS;
}

int fit(const std::string &exe, int count, char **dpis, const std::string &profile)
{
    const Resources res(exe);
    expect(res.module && !res.face.empty(), "kavsh.exe's dialog names its font");
    int last_width = 0;
    for (int i = 0; i < count; ++i) {
        const int dpi = std::atoi(dpis[i]);
        DeleteFileA(profile.c_str());
        expect(set_dpi(dpi), "LogPixels set");
        Kavsh k;
        expect(start(k, exe, "C:\\docs\\a.k"), "kavsh shows its dialog");
        if (!k.dialog)
            break;
        // The DPI took: the dialog grows with it.
        RECT r;
        GetClientRect(k.dialog, &r);
        char got[64];
        std::snprintf(got, sizeof got, "%ld pixels wide at %d dpi, %d before", r.right, dpi, last_width);
        expect(r.right > last_width, "the dialog is wider at a higher DPI", got);
        last_width = r.right;
        std::printf("%d dpi: dialog %ld x %ld\n", dpi, r.right, r.bottom);
        check_fit(k.dialog, res, dpi, false);
        expect(choose_language(k, true), "Language asks, and Yes chooses German");
        expect(text(k.dialog, IDC_EXIT) == "Ende", "the German texts", text(k.dialog, IDC_EXIT));
        check_fit(k.dialog, res, dpi, true);
        click(k.dialog, IDC_EXIT);
        expect(wait_end(k, 10000) == 0, "Exit ends kavsh with 0");
    }
    set_dpi(96);
    std::printf("%d passed, %d failed\n", passes, failures);
    return failures ? 1 : 0;
}

void write_file(const std::string &path, const std::string &bytes)
{
    if (FILE *f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

// Waits up to ms for the file to hold at least lines lines; answers what it holds.
std::string wait_lines(const std::string &path, int lines, int ms)
{
    std::string got;
    for (int waited = 0;; waited += 50) {
        got = read_all(path);
        if (std::count(got.begin(), got.end(), '\n') >= lines || waited >= ms)
            return got;
        Sleep(50);
    }
}

// The chain and watching, with programs of the test's own that note their starts in a log.
void chain_and_watch(const std::string &exe, const std::string &profile)
{
    char me[MAX_PATH], temp[MAX_PATH];
    GetModuleFileNameA(nullptr, me, MAX_PATH);
    std::string step = me;
    step = step.substr(0, step.find_last_of('\\') + 1) + "kavsh-test-step.exe";
    GetTempPathA(MAX_PATH, temp);
    const std::string folder = std::string(temp) + "kavsh-chain\\";
    CreateDirectoryA(folder.c_str(), nullptr);
    const std::string doc = folder + "doc.k", dest = folder + "doc.txt", log = folder + "steps.log";
    expect(CopyFileA(step.c_str(), (folder + "conv.exe").c_str(), FALSE) &&
               CopyFileA(step.c_str(), (folder + "view.exe").c_str(), FALSE),
           "the step programs are there", step);
    DeleteFileA(dest.c_str());
    DeleteFileA(log.c_str());
    write_file(doc, "text\n");
    write_file(profile, "[KAV]\r\nApp=" + folder + "conv.exe\r\n[ASCII]\r\nDestApp=" + folder +
                            "view.exe\r\n");
    SetEnvironmentVariableA("KAVSH_STEP_LOG", log.c_str());

    Kavsh k;
    expect(start(k, exe, doc), "kavsh shows its dialog with the chain's programs");
    if (!k.dialog)
        return;
    HWND d = k.dialog;
    // F5 in the source field: the converter, and once it has ended with 0, the destination
    // program on the file it wrote.
    PostMessageA(GetDlgItem(d, IDC_SOURCE), WM_KEYDOWN, VK_F5, 0);
    std::string got = wait_lines(log, 2, 10000);
    expect(got == "conv found\nview found\n",
           "F5 runs the converter, then the destination program on its file", got);
    expect(read_all(dest) == "converted\n", "the converter wrote the destination", read_all(dest));

    // Watching: nothing runs until the source is saved, then the converter alone, once.
    DeleteFileA(log.c_str());
    SendMessageA(d, WM_STATUSACTION, STATUS_WATCH, 0);
    Sleep(1200);
    expect(read_all(log).empty(), "watching starts nothing before a save", read_all(log));
    write_file(doc, "text, saved again\n");
    got = wait_lines(log, 1, 5000);
    Sleep(1500); // a second run would have started by now
    got = read_all(log);
    expect(got == "conv found\n", "one save with watching on runs the converter once", got);
    SendMessageA(d, WM_STATUSACTION, STATUS_WATCH, 0);

    click(d, IDC_EXIT);
    expect(wait_end(k, 10000) == 0, "Exit ends kavsh with 0 after the chain");
}


// A scenario file's parts: the script's lines, and each "=== NAME" section's text.
struct Scenario {
    std::vector<std::string> script;
    std::vector<std::pair<std::string, std::string>> sections;

    const std::string *section(const char *name) const
    {
        for (const auto &s : sections)
            if (s.first == name)
                return &s.second;
        return nullptr;
    }
};

// Reads path's lines (CRLF or LF) into a scenario: comments and blank lines of the script left
// out, section lines kept as they are.
bool read_scenario(const std::string &path, Scenario &scn)
{
    const std::string bytes = read_all(path);
    if (bytes.empty())
        return false;
    std::string *into = nullptr;
    std::size_t at = 0;
    while (at < bytes.size()) {
        std::size_t end = bytes.find('\n', at);
        if (end == std::string::npos)
            end = bytes.size();
        std::string line = bytes.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.rfind("=== ", 0) == 0) {
            scn.sections.emplace_back(line.substr(4), std::string());
            into = &scn.sections.back().second;
        } else if (into) {
            *into += line + "\n";
        } else if (!line.empty() && line[0] != '#') {
            scn.script.push_back(line);
        }
    }
    return true;
}

// A name of a scenario as kavsh on Windows spells it: $WORK is work, an absolute name is on
// drive C:, folders are separated by '\'. Anything else stays as it is.
std::string windows_name(std::string text, const std::string &work)
{
    if (text.rfind("$WORK", 0) == 0)
        text = work + text.substr(5);
    else if (!text.empty() && text[0] == '/')
        text = "C:" + text;
    else
        return text;
    std::replace(text.begin(), text.end(), '/', '\\');
    return text;
}

// A profile's text with the names of its values spelled for Windows and every CRLF an LF.
std::string windows_profile(const std::string &text, const std::string &work)
{
    std::string out;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::size_t eq = line[0] == '[' ? std::string::npos : line.find('=');
        if (eq != std::string::npos)
            line = line.substr(0, eq + 1) + windows_name(line.substr(eq + 1), work);
        out += line;
        if (end < text.size())
            out += '\n';
        at = end + 1;
    }
    return out;
}

std::string lf_only(const std::string &text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            out += text[i];
    return out;
}

// The control a scenario names: a number, or one of the short names these scenarios use.
int control_id(const std::string &name)
{
    static const struct {
        const char *name;
        int id;
    } names[] = {{"source", IDC_SOURCE}, {"dest", IDC_DEST}, {"exit", IDC_EXIT},
                 {"verbose", IDC_VERBOSE}, {"language", IDC_LANGUAGE},
                 {"convert", IDC_CONVERT}, {"dest_exec", IDC_DEST_EXEC}};
    for (const auto &n : names)
        if (name == n.name)
            return n.id;
    return std::atoi(name.c_str());
}

// What a "show" line of the transcript says of control id now: its text and its state.
std::string shown_line(HWND dlg, int id)
{
    char cls[32] = {};
    GetClassNameA(GetDlgItem(dlg, id), cls, sizeof cls);
    const bool field = lstrcmpiA(cls, "Edit") == 0;
    return "show " + std::to_string(id) + " \"" + text(dlg, id) + "\" " +
           (field ? "-" : checked(dlg, id) ? "checked" : "unchecked");
}

// Replays scenario name of folder: its script against kavsh.exe, its transcript's "show"
// lines and its profile after the run compared as the top of this file says.
void replay(const std::string &exe, const std::string &folder, const char *name,
            const std::string &profile)
{
    const std::string path = folder + "/" + name + ".scn";
    Scenario scn;
    if (!read_scenario(path, scn)) {
        expect(false, "the scenario file is there", path);
        return;
    }
    const std::string *after = scn.section("ini-after");
    const std::string *out = scn.section("out");
    expect(after && out, "the scenario says its transcript and the profile after it", name);
    if (!after || !out)
        return;
    const std::string work = "C:\\kavsh-scenario";
    const std::string cwd = work + "\\cwd";
    CreateDirectoryA(work.c_str(), nullptr);
    CreateDirectoryA(cwd.c_str(), nullptr);
    DeleteFileA(profile.c_str());
    if (const std::string *before = scn.section("ini"))
        write_file(profile, windows_profile(*before, work));

    // The transcript's lines of "show", in order.
    std::vector<std::string> shows;
    for (std::size_t at = 0; at < out->size();) {
        const std::size_t end = out->find('\n', at);
        const std::string line = out->substr(at, end - at);
        if (line.rfind("show ", 0) == 0)
            shows.push_back(line);
        at = end == std::string::npos ? out->size() : end + 1;
    }
    std::size_t next_show = 0;

    Kavsh k;
    bool ended = false;
    for (const std::string &line : scn.script) {
        const std::size_t blank = line.find(' ');
        const std::string verb = line.substr(0, blank);
        const std::string rest = blank == std::string::npos ? "" : line.substr(blank + 1);
        const std::string what = std::string(name) + ": " + line;
        if (verb == "start") {
            if (!start(k, exe, windows_name(rest, work), cwd.c_str())) {
                expect(false, "kavsh shows its dialog", what);
                return;
            }
        } else if (!k.dialog) {
            expect(false, "the scenario starts kavsh first", what);
            return;
        } else if (verb == "second") {
            Kavsh second;
            expect(launch(second, exe, windows_name(rest, work), cwd.c_str()) &&
                       wait_end(second, 10000) == 0,
                   "the second start hands its name over and ends with 0", what);
        } else if (verb == "minimize") {
            SendMessageA(k.dialog, WM_SYSCOMMAND, SC_MINIMIZE, 0);
        } else if (verb == "click") {
            const int id = control_id(rest);
            click(k.dialog, id);
            if (id == IDC_EXIT) {
                expect(wait_end(k, 10000) == 0, "Exit ends kavsh with 0", what);
                ended = true;
                break;
            }
        } else if (verb == "type") {
            // The field's whole text replaced; the edit control tells the dialog of the change.
            const std::size_t gap = rest.find(' ');
            const std::string text_typed = windows_name(rest.substr(gap + 1), work);
            SendDlgItemMessageA(k.dialog, control_id(rest.substr(0, gap)), WM_SETTEXT, 0,
                                reinterpret_cast<LPARAM>(text_typed.c_str()));
        } else if (verb == "menu" && rest.size() > 5 &&
                   rest.compare(rest.size() - 5, 5, " none") == 0) {
            // "Use no program" from the button's context menu (what it did shows in the
            // profile).
            SendMessageA(k.dialog, WM_TOOLMENU, control_id(rest.substr(0, rest.size() - 5)),
                         TOOLMENU_NONE);
        } else if (verb == "show") {
            const std::string got = shown_line(k.dialog, control_id(rest));
            std::string want = next_show < shows.size() ? shows[next_show++] : "(no line)";
            // The name in quotes, spelled for Windows.
            const std::size_t q = want.find('"'), q2 = want.rfind('"');
            if (q != std::string::npos && q2 > q)
                want = want.substr(0, q + 1) + windows_name(want.substr(q + 1, q2 - q - 1), work) +
                       want.substr(q2);
            expect(got == want, ("the transcript's " + want).c_str(), got);
        } else {
            expect(false, "a line the Windows replay knows", what);
            return;
        }
    }
    if (!ended) {
        expect(false, "the scenario ends with Exit", name);
        TerminateProcess(k.pi.hProcess, 1);
        return;
    }
    const std::string want = windows_profile(*after, work);
    const std::string got = lf_only(read_all(profile));
    expect(got == want, (std::string(name) + ": the profile is the Linux build's:\n" + want).c_str(),
           got);
}

} // namespace

int main(int argc, char **argv)
{
    std::setvbuf(stdout, nullptr, _IONBF, 0); // what was seen shows even if a step hangs
    const bool fitting = argc >= 3 && std::strcmp(argv[1], "--fit") == 0;
    if (argc != 3 && !fitting) {
        std::fprintf(stderr, "usage: kavsh-dialog-driver KAVSH.EXE SCENARIOS\n"
                             "       kavsh-dialog-driver --fit KAVSH.EXE DPI...\n");
        return 2;
    }
    const std::string exe = argv[fitting ? 2 : 1];
    char appdata[MAX_PATH];
    GetEnvironmentVariableA("APPDATA", appdata, MAX_PATH);
    const std::string profile = std::string(appdata) + "\\kavsh\\kavsh.ini";
    if (fitting)
        return fit(exe, argc - 3, argv + 3, profile);
    DeleteFileA(profile.c_str());

    // A command line is one source name, blanks included; the destination is derived.
    Kavsh k;
    expect(start(k, exe, "C:\\docs\\my notes.k"), "kavsh shows its dialog");
    if (!k.dialog)
        return 1;
    HWND d = k.dialog;
    expect(text(d, IDC_SOURCE) == "C:\\docs\\my notes.k", "source from the command line",
           text(d, IDC_SOURCE));
    expect(text(d, IDC_DEST) == "C:\\docs\\my notes.txt", "derived destination", text(d, IDC_DEST));
    expect(text(d, IDC_FMT_MANPAGE) == "Manpage" && text(d, IDC_EXIT) == "Exit",
           "control texts of the template");
    expect(checked(d, IDC_FMT_ASCII) && !checked(d, IDC_FMT_MANPAGE), "ASCII chosen at first");
    expect(focus_of(k) == GetDlgItem(d, IDC_SOURCE), "the focus starts in the source field");
    // No program chosen yet: the program buttons have no caption and show what they start,
    // dimmed; a button with a caption shows none of that grey.
    expect(text(d, IDC_CONVERT).empty() && text(d, IDC_SOURCE_EDIT).empty(),
           "program buttons without a caption", text(d, IDC_CONVERT));
    expect(grey_pixels(d, IDC_CONVERT) > 20 && grey_pixels(d, IDC_RESULT_EDIT) > 20,
           "dimmed captions on the program buttons", std::to_string(grey_pixels(d, IDC_CONVERT)));
    expect(grey_pixels(d, IDC_EXIT) == 0, "no dimmed caption on Exit",
           std::to_string(grey_pixels(d, IDC_EXIT)));

    // The seventeen format buttons are one group, and every choice derives the names again.
    click(d, IDC_FMT_MANPAGE);
    expect(!checked(d, IDC_FMT_ASCII) && checked(d, IDC_FMT_MANPAGE), "Manpage clears ASCII");
    expect(text(d, IDC_DEST) == "C:\\docs\\my notes.man", "Manpage's destination",
           text(d, IDC_DEST));
    click(d, IDC_FMT_HELPTAG);
    expect(!checked(d, IDC_FMT_MANPAGE) && checked(d, IDC_FMT_HELPTAG), "HelpTag clears Manpage");
    expect(text(d, IDC_DEST) == "C:\\docs\\my notes.sgm", "HelpTag's destination",
           text(d, IDC_DEST));
    // A check box toggles on a click.
    const bool verbose = checked(d, IDC_VERBOSE);
    click(d, IDC_VERBOSE);
    expect(checked(d, IDC_VERBOSE) != verbose, "Verbose toggles");

    // A second start hands its name over to the running kavsh and ends with 0.
    Kavsh second;
    launch(second, exe, "C:\\other\\b.k");
    expect(wait_end(second, 10000) == 0, "the second start ends with 0");
    expect(text(d, IDC_SOURCE) == "C:\\other\\b.k", "the running kavsh took the name",
           text(d, IDC_SOURCE));

    // Exit ends kavsh with 0, and the profile holds the session's settings.
    click(d, IDC_EXIT);
    expect(wait_end(k, 10000) == 0, "Exit ends kavsh with 0");
    const std::string ini = read_all(profile);
    expect(ini.find("[Shell]") != std::string::npos, "the profile has [Shell]", ini);
    expect(ini.find("Source=C:\\other\\b.k") != std::string::npos, "the profile's source", ini);
    expect(ini.find("Format=Helptag") != std::string::npos, "the profile's format", ini);
    expect(ini.find("Verbose=") != std::string::npos, "the profile's options", ini);

    chain_and_watch(exe, profile);

    for (const char *name : {"ui_cmdline", "ui_radio", "ui_second", "ui_forget_order"})
        replay(exe, argv[2], name, profile);

    std::printf("%d passed, %d failed\n", passes, failures);
    return failures ? 1 : 0;
}
