// Drives the real kavsh.exe dialog from outside, as a person would see and use it: starts kavsh
// with a document's name, reads the controls' texts and check states, clicks format buttons and
// Exit with BM_CLICK, hands a second start's name over, and reads the profile kavsh wrote.
// The expectations are those of the headless scenarios ui_cmdline, ui_radio and ui_second, with
// Windows names; the focus starts in the source field, and the program buttons without a program
// show their dimmed captions. Then F5 runs the chain of a converter and a destination program
// (kavsh-test-step.exe, beside the driver, under two names), one after the other, and with
// watching on one save of the source starts the converter once. A converter that fails (the
// step program exiting with 3 after printing to both streams) shows its end in the status line,
// in the error colour, in English and after a switch in German, with the whole text and the
// command line in the line's tooltip; its output file holds both streams in order; F5's chain
// that fails shows the chain's note; a converter that cannot start, on a long name, shows the
// line shortened in the middle with the hint after it whole. Typing into a field replaces the
// profile at most once a second and the field's loss of the focus flushes it; the runs window
// lists a chain as one entry with its steps and, in a later session, the record's newest runs
// with their output; Watch is pressed and the line says what is watched while watching is on.
// The queue: a second start with two names adds two items that run one after the other from the
// queue window's Start, a name whose destination a waiting item has is refused with its reason,
// a failing item shows in the end's line of the status line; Retry failed, Remove, Delete and Esc
// in the window; kavsh killed while an item runs leaves it interrupted at the next start, which
// runs nothing by itself.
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
// its rectangle, measured with the dialog's font at that DPI, as kavsh's controls place it, and
// that every control, the status line and its buttons included, lies inside the dialog; the
// same for the queue window (a queue of one item written for it, so Queue… shows).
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
#include "platform/win32/queue_window.h"
#include "platform/win32/runs_window.h"
#include "platform/win32/status.h"
#include "resource.h"

namespace {

int failures = 0, passes = 0;
std::string failed_run_line; // the record's line of the status line's failed run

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
// The dialog's controls and the status line's buttons.
int controls_of(HWND dlg, HWND *out, int capacity)
{
    int n = 0;
    for (HWND c = GetWindow(dlg, GW_CHILD); c && n < capacity; c = GetWindow(c, GW_HWNDNEXT)) {
        out[n++] = c;
        if (GetDlgCtrlID(c) == win32::STATUS_LINE_ID)
            for (HWND b = GetWindow(c, GW_CHILD); b && n < capacity; b = GetWindow(b, GW_HWNDNEXT))
                out[n++] = b;
    }
    return n;
}

// dialog: kavsh's dialog, with its status line; else another window of kavsh's.
void check_fit(HWND dlg, const Resources &res, int dpi, bool german, bool dialog = true)
{
    RECT client;
    GetClientRect(dlg, &client);
    HWND controls[256];
    const int count = controls_of(dlg, controls, 256);
    bool status_line = false;
    for (int i = 0; i < count; ++i) {
        RECT r;
        GetWindowRect(controls[i], &r);
        MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT *>(&r), 2);
        status_line = status_line || GetDlgCtrlID(controls[i]) == win32::STATUS_LINE_ID;
        char what[128], got[96];
        std::snprintf(what, sizeof what, "%d dpi: control %d inside the dialog", dpi,
                      GetDlgCtrlID(controls[i]));
        std::snprintf(got, sizeof got, "(%ld,%ld)-(%ld,%ld) in %ldx%ld", r.left, r.top, r.right,
                      r.bottom, client.right, client.bottom);
        expect(r.left >= 0 && r.top >= 0 && r.right <= client.right && r.bottom <= client.bottom &&
                   r.right > r.left && r.bottom > r.top,
               what, got);
    }
    expect(status_line || !dialog, "the dialog has its status line");
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT font = CreateFontW(-MulDiv(res.pointSize, dpi, 72), 0, 0, 0, FW_NORMAL, 0, 0, 0,
                             DEFAULT_CHARSET, 0, 0, 0, 0, res.face.c_str());
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    for (int i = 0; i < count; ++i) {
        HWND c = controls[i];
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
        } else if (lstrcmpiA(cls, "ListBox") == 0 || lstrcmpiA(cls, "ComboBox") == 0) {
            text = L"Ag"; // a row must fit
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

void write_file(const std::string &path, const std::string &bytes);
HWND window_of(const Kavsh &k, const char *cls, int ms);

int fit(const std::string &exe, int count, char **dpis, const std::string &profile)
{
    const Resources res(exe);
    expect(res.module && !res.face.empty(), "kavsh.exe's dialog names its font");
    // A queue of one item: the status line shows its Queue… button.
    char local[MAX_PATH];
    GetEnvironmentVariableA("LOCALAPPDATA", local, MAX_PATH);
    const std::string store = std::string(local) + "\\kavsh\\";
    CreateDirectoryA(store.c_str(), nullptr);
    DeleteFileA((store + "queue.journal").c_str());
    write_file(store + "queue.json",
               "{\"kavsh-queue\":1,\"parallel\":1,\"next\":2,\"generation\":1,\"items\":[{\"id\":1,"
               "\"source\":\"C:\\\\docs\\\\a.k\",\"format\":\"ASCII\",\"dest\":\"C:\\\\docs\\\\a.txt\","
               "\"command\":\"conv.exe C:\\\\docs\\\\a.k\",\"folder\":\"C:\\\\docs\",\"state\":"
               "\"waiting\",\"exit\":null,\"signal\":null,\"code\":null,\"pid\":null}]}");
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
        PostMessageA(GetDlgItem(GetDlgItem(k.dialog, win32::STATUS_LINE_ID), win32::STATUS_QUEUE_ID),
                     BM_CLICK, 0, 0);
        HWND q = window_of(k, win32::QUEUE_WINDOW_CLASS, 3000);
        expect(q != nullptr, "Queue… opens the queue window");
        if (q)
            check_fit(q, res, dpi, false, false);
        expect(choose_language(k, true), "Language asks, and Yes chooses German");
        expect(text(k.dialog, IDC_EXIT) == "Ende", "the German texts", text(k.dialog, IDC_EXIT));
        check_fit(k.dialog, res, dpi, true);
        Sleep(700); // the queue window follows the language within its tick
        if (q) {
            expect(narrow(wide_text(GetDlgItem(q, win32::QUEUE_START_ID))) == "&Start" &&
                       narrow(wide_text(GetDlgItem(q, win32::QUEUE_STOP_ID))) == "Ab&brechen",
                   "the queue window in German",
                   narrow(wide_text(GetDlgItem(q, win32::QUEUE_STOP_ID))));
            check_fit(q, res, dpi, true, false);
        }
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

// The value of key in the profile's text ("" when it has none).
std::string profile_value(const std::string &ini, const std::string &key)
{
    const std::size_t at = ini.find("\n" + key + "=");
    if (at == std::string::npos)
        return "";
    const std::size_t from = at + key.size() + 2, end = ini.find_first_of("\r\n", from);
    return ini.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

bool ends_with(const std::string &text, const std::string &tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Polls the profile for ms; answers how often its bytes changed from seen meanwhile, polled far
// more often than keys come, so each replace is counted once.
int replaces_during(const std::string &profile, std::string &seen, int ms)
{
    int replaces = 0;
    for (int waited = 0; waited < ms; waited += 10) {
        Sleep(10);
        const std::string now = read_all(profile);
        if (now.empty())
            continue; // between the old file and the new one
        replaces += now != seen;
        seen = now;
    }
    return replaces;
}

// Polls the profile up to ms until its source ends with tail; answers its source then.
std::string wait_source(const std::string &profile, const std::string &tail, int ms)
{
    std::string source;
    for (int waited = 0; waited <= ms; waited += 10) {
        source = profile_value(read_all(profile), "Source");
        if (ends_with(source, tail))
            break;
        Sleep(10);
    }
    return source;
}

void post_keys(HWND field, const std::string &keys)
{
    for (char c : keys)
        PostMessageA(field, WM_CHAR, static_cast<unsigned char>(c), 1);
}

// Typing replaces the profile at most once a second, flushes at once when the field loses the
// focus, and leaves nothing unsaved at Exit.
void typing_flush(const std::string &exe, const std::string &profile)
{
    DeleteFileA(profile.c_str());
    Kavsh k;
    expect(start(k, exe, "C:\\docs\\a.k"), "kavsh shows its dialog for typing");
    if (!k.dialog)
        return;
    HWND d = k.dialog, source = GetDlgItem(d, IDC_SOURCE);
    expect(focus_of(k) == source, "the focus in the source field before typing");
    SendMessageA(source, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
    std::string seen;
    replaces_during(profile, seen, 1200);
    // 20 keys at 10 a second: a flush per key would replace the file about 20 times. Then
    // quiet: the flush that waited comes within its second, with no message to wake the loop.
    const std::string typed = "abcdefghijklmnopqrst";
    int replaces = 0;
    for (char c : typed) {
        post_keys(source, std::string(1, c));
        replaces += replaces_during(profile, seen, 100);
    }
    replaces += replaces_during(profile, seen, 2100);
    std::printf("typing: %d replaces of the profile\n", replaces);
    expect(replaces >= 2 && replaces <= 4, "typing 2 seconds replaces the profile 2 to 4 times",
           std::to_string(replaces));
    expect(ends_with(profile_value(seen, "Source"), typed),
           "the typed text reached the profile within its second", seen);

    // More than a second after the last flush: a key flushes at once, the next ones wait for
    // their second, and Tab moving the focus on flushes them long before it is over.
    post_keys(source, "u");
    expect(ends_with(wait_source(profile, "u", 500), typed + "u"),
           "a key after a quiet second flushes at once", read_all(profile));
    post_keys(source, "vw");
    Sleep(200);
    expect(ends_with(profile_value(read_all(profile), "Source"), typed + "u"),
           "the keys within the second wait", read_all(profile));
    PostMessageA(source, WM_KEYDOWN, VK_TAB, 0);
    expect(ends_with(wait_source(profile, "uvw", 300), typed + "uvw"),
           "the field losing the focus flushes what was typed", read_all(profile));
    expect(focus_of(k) != source, "Tab moved the focus on");

    // Keys whose flush waits, then Exit: the profile holds them.
    SetFocus(source);
    PostMessageA(source, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 4));
    PostMessageA(source, WM_LBUTTONUP, 0, MAKELPARAM(4, 4));
    post_keys(source, "xyz");
    Sleep(100);
    click(d, IDC_EXIT);
    expect(wait_end(k, 10000) == 0, "Exit ends kavsh with 0 after typing");
    expect(profile_value(read_all(profile), "Source").find("xyz") != std::string::npos,
           "what was typed just before Exit is in the profile", read_all(profile));
}

// The pixels of a window on the screen, row by row.
std::vector<COLORREF> screen_pixels(HWND c)
{
    RECT r;
    GetWindowRect(c, &r);
    HDC screen = GetDC(nullptr);
    std::vector<COLORREF> pixels;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            pixels.push_back(GetPixel(screen, x, y));
    ReleaseDC(nullptr, screen);
    return pixels;
}

std::string status_of(HWND dlg);
std::string wait_status(HWND dlg, const std::string &part, int ms);
std::string button_text(HWND dlg, int id);

// Watching on the status line, while it is on for doc: Watch looks pressed, the line says it,
// a language switch says it again in German, a removed document is waited for; once off, the
// button is up again and the line says nothing of it.
void watch_state(const Kavsh &k, const std::string &doc)
{
    HWND d = k.dialog, watch = GetDlgItem(GetDlgItem(d, win32::STATUS_LINE_ID), win32::STATUS_WATCH_ID);
    std::string got = wait_status(d, "watching doc.k", 2000);
    expect(got.find(" \xC2\xB7 watching doc.k") != std::string::npos,
           "the line says what is watched after the run", got);
    expect(SendMessageA(watch, BM_GETCHECK, 0, 0) == BST_CHECKED, "Watch is checked while watching");
    expect(choose_language(k, true), "Language asks, and Yes chooses German, while watching");
    got = wait_status(d, "beobachtet doc.k", 2000);
    expect(got.find("beobachtet doc.k") != std::string::npos && got.find("watching") == std::string::npos,
           "a language switch says watching again in German", got);
    expect(button_text(d, win32::STATUS_WATCH_ID) == "Beobachten" &&
               SendMessageA(watch, BM_GETCHECK, 0, 0) == BST_CHECKED,
           "Watch in German, still checked", button_text(d, win32::STATUS_WATCH_ID));
    Sleep(300);
    const std::vector<COLORREF> pressed = screen_pixels(watch);
    DeleteFileA(doc.c_str());
    got = wait_status(d, "wartet auf doc.k", 3000);
    expect(got.find("wartet auf doc.k") != std::string::npos, "a removed document is waited for", got);
    write_file(doc, "text, back\n");
    got = wait_status(d, "beobachtet doc.k", 3000);
    expect(got.find("beobachtet doc.k") != std::string::npos, "the document back is watched again", got);

    SendMessageA(d, WM_STATUSACTION, STATUS_WATCH, 0);
    Sleep(600);
    got = status_of(d);
    expect(SendMessageA(watch, BM_GETCHECK, 0, 0) == BST_UNCHECKED, "Watch is unchecked once off");
    expect(got.find("beobachtet") == std::string::npos && got.find("wartet") == std::string::npos,
           "the line says nothing of watching once off", got);
    expect(screen_pixels(watch) != pressed, "Watch looks pressed only while watching");
    expect(choose_language(k, false), "back to English");
}

HWND runs_window_of(const Kavsh &k, int ms);
std::string list_row(HWND list, int row);
int red_pixels(HWND c);

// Opens the runs window from the status line; answers it (0 when it did not open).
HWND open_runs(const Kavsh &k)
{
    PostMessageA(GetDlgItem(GetDlgItem(k.dialog, win32::STATUS_LINE_ID), win32::STATUS_RUNS_ID),
                 BM_CLICK, 0, 0);
    HWND runs = runs_window_of(k, 3000);
    Sleep(300);
    return runs;
}

void close_runs(HWND runs)
{
    PostMessageA(GetDlgItem(runs, win32::RUNS_LIST_ID), WM_KEYDOWN, VK_ESCAPE, 0);
    for (int i = 0; i < 40 && IsWindow(runs); ++i)
        Sleep(50);
}

// Chooses row of a window's list box (its id listId) as a click on it does.
void choose_row(HWND window, int listId, int row)
{
    HWND list = GetDlgItem(window, listId);
    SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(row), 0);
    SendMessageW(window, WM_COMMAND, MAKEWPARAM(listId, LBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(list));
}

// Chooses row of the runs window's list and gives it the time to show that run.
void choose_run_row(HWND runs, int row)
{
    choose_row(runs, win32::RUNS_LIST_ID, row);
    Sleep(200);
}

// After F5's chain: the chain is one entry, its two steps below it in start order, the newest
// step chosen; the entry chosen shows that step.
void chain_in_runs_window(const Kavsh &k)
{
    Sleep(300); // the chain's note is set once its last step has ended
    HWND runs = open_runs(k);
    expect(runs != nullptr, "Runs… opens the runs window after the chain");
    if (!runs)
        return;
    HWND list = GetDlgItem(runs, win32::RUNS_LIST_ID);
    const std::string entry = list_row(list, 0), first = list_row(list, 1), second = list_row(list, 2);
    expect(entry.find("Chain: doc.k") != std::string::npos, "the chain is one entry", entry);
    expect(first.rfind("      ", 0) == 0 && first.find("conv.exe: doc.k") != std::string::npos &&
               second.rfind("      ", 0) == 0 && second.find("view.exe: doc.txt") != std::string::npos,
           "its steps below it, in start order", first + " / " + second);
    expect(SendMessageW(list, LB_GETCURSEL, 0, 0) == 2, "the newest step chosen",
           std::to_string(SendMessageW(list, LB_GETCURSEL, 0, 0)));
    choose_run_row(runs, 0);
    const std::string shown = narrow(wide_text(GetDlgItem(runs, win32::RUNS_VIEW_ID)));
    expect(SendMessageW(list, LB_GETCURSEL, 0, 0) == 0 && shown.find("view.exe") != std::string::npos,
           "the chain's entry shows its newest step", shown);
    close_runs(runs);
}

// A record of 120 runs from earlier sessions, the newest with an output file: the runs window
// of a session that has run nothing lists the newest 100, newest first and chosen, dated, and
// shows the chosen one's output from its file; an older one chosen shows its command line.
void older_runs(const std::string &exe, const std::string &profile, const std::string &newest_line)
{
    char local[MAX_PATH];
    GetEnvironmentVariableA("LOCALAPPDATA", local, MAX_PATH);
    const std::string record = std::string(local) + "\\kavsh\\runs.jsonl";
    std::string lines;
    for (int i = 0; i < 119; ++i) {
        char line[512];
        std::snprintf(line, sizeof line,
                      "{\"program\":\"C:\\\\old\\\\old.exe\",\"args\":\"n%d.k\",\"cwd\":\"C:\\\\old\","
                      "\"started\":\"2026-12-31T10:%02d:%02dZ\",\"pid\":%d,\"ended\":"
                      "\"2026-12-31T10:%02d:%02dZ\",\"exit\":%d,\"signal\":null,\"seconds\":1,"
                      "\"output\":null,\"error\":null}\n",
                      i, i / 60, i % 60, 100 + i, i / 60, i % 60, i % 2);
        lines += line;
    }
    write_file(record, lines + newest_line + "\n");
    DeleteFileA(profile.c_str());
    Kavsh k;
    expect(start(k, exe, "C:\\docs\\a.k"), "kavsh shows its dialog for the record's runs");
    if (!k.dialog)
        return;
    HWND runs = open_runs(k);
    expect(runs != nullptr, "Runs… opens the runs window on the record");
    if (runs) {
        HWND list = GetDlgItem(runs, win32::RUNS_LIST_ID), view = GetDlgItem(runs, win32::RUNS_VIEW_ID);
        expect(SendMessageW(list, LB_GETCOUNT, 0, 0) == 100, "the newest 100 runs of the record",
               std::to_string(SendMessageW(list, LB_GETCOUNT, 0, 0)));
        expect(SendMessageW(list, LB_GETCURSEL, 0, 0) == 0 &&
                   list_row(list, 0).find("fail.exe: doc.k \xE2\x80\x94 failed: exit code 3") != std::string::npos,
               "the newest first, chosen", list_row(list, 0));
        const std::string shown = narrow(wide_text(view));
        expect(shown.find("Output in: ") != std::string::npos && shown.find("out 1") < shown.find("err 1") &&
                   shown.find("err 1") < shown.find("out 2"),
               "its output read back from its file, in order", shown);
        expect(red_pixels(view) > 10, "its standard error in red", std::to_string(red_pixels(view)));
        expect(list_row(list, 1).find("2026-12-31 ") != std::string::npos &&
                   list_row(list, 1).find("old.exe: n118.k \xE2\x80\x94 finished in 1.0 s") != std::string::npos &&
                   list_row(list, 2).find("old.exe: n117.k \xE2\x80\x94 failed: exit code 1") != std::string::npos &&
                   list_row(list, 99).find("old.exe: n20.k \xE2\x80\x94 finished in 1.0 s") != std::string::npos,
               "older runs after it, dated, down to the 100th", list_row(list, 1) + " / " + list_row(list, 99));
        choose_run_row(runs, 2);
        const std::string older = narrow(wide_text(view));
        expect(older.find("Command line: C:\\old\\old.exe n117.k") != std::string::npos &&
                   older.find("Folder: C:\\old") != std::string::npos && older.find("Output in") == std::string::npos,
               "an older run chosen shows its command line and folder", older);
        close_runs(runs);
    }
    click(k.dialog, IDC_EXIT);
    expect(wait_end(k, 10000) == 0, "Exit ends kavsh with 0 after the record's runs");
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
    chain_in_runs_window(k);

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
    watch_state(k, doc);

    click(d, IDC_EXIT);
    expect(wait_end(k, 10000) == 0, "Exit ends kavsh with 0 after the chain");
}

// The status line's text as drawn, UTF-8.
std::string status_of(HWND dlg) { return narrow(wide_text(GetDlgItem(dlg, win32::STATUS_LINE_ID))); }

// Waits up to ms for the status line to hold part; answers what it holds.
std::string wait_status(HWND dlg, const std::string &part, int ms)
{
    std::string got;
    for (int waited = 0;; waited += 50) {
        got = status_of(dlg);
        if (got.find(part) != std::string::npos || waited >= ms)
            return got;
        Sleep(50);
    }
}

struct Tip {
    DWORD pid;
    HWND found;
};

BOOL CALLBACK find_tip(HWND hwnd, LPARAM param)
{
    auto *t = reinterpret_cast<Tip *>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    char cls[32];
    if (pid == t->pid && GetClassNameA(hwnd, cls, sizeof cls) &&
        std::strcmp(cls, win32::STATUS_TIP_CLASS) == 0) {
        t->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

// The status line's tooltip text (the whole line and the command line), UTF-8.
std::string tip_of(const Kavsh &k)
{
    Tip t{k.pi.dwProcessId, nullptr};
    EnumWindows(find_tip, reinterpret_cast<LPARAM>(&t));
    return t.found ? narrow(wide_text(t.found)) : std::string();
}

// The status line's pixels on the screen in the error colour.
int error_pixels(HWND dlg)
{
    HWND c = GetDlgItem(dlg, win32::STATUS_LINE_ID);
    RECT r;
    GetWindowRect(c, &r);
    HDC screen = GetDC(nullptr);
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            n += GetPixel(screen, x, y) == RGB(0xb0, 0x00, 0x00);
    ReleaseDC(nullptr, screen);
    return n;
}

// The status line's button: its caption, and the pixels of it on the screen in the text colour
// (none when it was painted over).
std::string button_text(HWND dlg, int id)
{
    return narrow(wide_text(GetDlgItem(GetDlgItem(dlg, win32::STATUS_LINE_ID), id)));
}
int button_ink(HWND dlg, int id)
{
    RECT r;
    GetWindowRect(GetDlgItem(GetDlgItem(dlg, win32::STATUS_LINE_ID), id), &r);
    HDC screen = GetDC(nullptr);
    const COLORREF ink = GetSysColor(COLOR_BTNTEXT);
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left + 3; x < r.right - 3; ++x)
            n += GetPixel(screen, x, y) == ink;
    ReleaseDC(nullptr, screen);
    return n;
}

// The record's last line, without its line break.
std::string last_record_line()
{
    char local[MAX_PATH];
    GetEnvironmentVariableA("LOCALAPPDATA", local, MAX_PATH);
    std::string record = read_all(std::string(local) + "\\kavsh\\runs.jsonl");
    while (!record.empty() && (record.back() == '\n' || record.back() == '\r'))
        record.pop_back();
    const std::size_t last = record.rfind('\n');
    return last == std::string::npos ? record : record.substr(last + 1);
}

// The output file the record's last line names ("" when none), from its JSON string.
std::string last_output_file()
{
    char local[MAX_PATH];
    GetEnvironmentVariableA("LOCALAPPDATA", local, MAX_PATH);
    const std::string record = read_all(std::string(local) + "\\kavsh\\runs.jsonl");
    const std::size_t last = record.rfind('\n', record.size() >= 2 ? record.size() - 2 : 0);
    const std::string line = record.substr(last == std::string::npos ? 0 : last + 1);
    const std::string key = "\"output\":\"";
    const std::size_t at = line.find(key);
    if (at == std::string::npos)
        return "";
    std::string path;
    for (std::size_t i = at + key.size(); i < line.size() && line[i] != '"'; ++i)
        path += line[i] == '\\' ? line[++i] : line[i];
    return path;
}

struct Found {
    DWORD pid;
    const char *cls;
    HWND found;
};

BOOL CALLBACK find_class(HWND hwnd, LPARAM param)
{
    auto *f = reinterpret_cast<Found *>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    char cls[32];
    if (pid == f->pid && IsWindowVisible(hwnd) && GetClassNameA(hwnd, cls, sizeof cls) &&
        std::strcmp(cls, f->cls) == 0) {
        f->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

// kavsh's top-level window of class cls, waited for up to ms while it is to come (0 when not
// open).
HWND window_of(const Kavsh &k, const char *cls, int ms)
{
    Found f{k.pi.dwProcessId, cls, nullptr};
    for (int waited = 0;; waited += 50) {
        EnumWindows(find_class, reinterpret_cast<LPARAM>(&f));
        if (f.found || waited >= ms)
            return f.found;
        Sleep(50);
    }
}

HWND runs_window_of(const Kavsh &k, int ms) { return window_of(k, win32::RUNS_WINDOW_CLASS, ms); }

std::string list_row(HWND list, int row)
{
    wchar_t buffer[1024] = {};
    if (SendMessageW(list, LB_GETTEXTLEN, row, 0) < 1000)
        SendMessageW(list, LB_GETTEXT, row, reinterpret_cast<LPARAM>(buffer));
    return narrow(buffer);
}

int red_pixels(HWND c)
{
    RECT r;
    GetWindowRect(c, &r);
    HDC screen = GetDC(nullptr);
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            n += GetPixel(screen, x, y) == RGB(0xb0, 0x00, 0x00);
    ReleaseDC(nullptr, screen);
    return n;
}

// The runs window after the failed run: the run listed and chosen, its command line, folder and
// output with standard error told apart; Run again lists and chooses the new run; Esc closes.
void runs_window(const Kavsh &k, const std::string &cmdline_part)
{
    HWND d = k.dialog;
    PostMessageA(GetDlgItem(GetDlgItem(d, win32::STATUS_LINE_ID), win32::STATUS_RUNS_ID), BM_CLICK, 0, 0);
    HWND runs = runs_window_of(k, 3000);
    expect(runs != nullptr, "Runs… opens the runs window");
    if (!runs)
        return;
    Sleep(300);
    HWND list = GetDlgItem(runs, win32::RUNS_LIST_ID), view = GetDlgItem(runs, win32::RUNS_VIEW_ID);
    const int rows = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0));
    expect(rows >= 1 && SendMessageW(list, LB_GETCURSEL, 0, 0) == 0 &&
               list_row(list, 0).find("fail.exe: doc.k \xE2\x80\x94 failed: exit code 3") != std::string::npos,
           "the runs window lists the run first, chosen", list_row(list, 0));
    // The record holds the ended run too: it is listed once, and the earlier sessions' runs after.
    int listed = 0;
    for (int row = 0; row < rows; ++row)
        listed += list_row(list, row).find("fail.exe: doc.k") != std::string::npos;
    expect(listed == 1, "this session's run is listed once, though the record has it",
           std::to_string(listed));
    expect(rows > 1 && list_row(list, 1).find("conv.exe") != std::string::npos &&
               list_row(list, 1).find("-") == 4,
           "the earlier sessions' runs after it, dated", rows > 1 ? list_row(list, 1) : "");
    const std::string shown = narrow(wide_text(view));
    expect(shown.find("Command line: ") != std::string::npos && shown.find(cmdline_part) != std::string::npos &&
               shown.find("Folder: ") != std::string::npos && shown.find("Output in: ") != std::string::npos &&
               shown.find("(standard error in red)") != std::string::npos &&
               shown.find("out 1") < shown.find("err 1") && shown.find("err 1") < shown.find("out 2"),
           "the chosen run's command line, folder and output in order", shown);
    expect(red_pixels(view) > 10, "standard error in red in the runs window", std::to_string(red_pixels(view)));
    // Run again: the new run comes first and is chosen.
    SetEnvironmentVariableA("KAVSH_STEP_EXIT", "3");
    PostMessageA(GetDlgItem(runs, win32::RUNS_AGAIN_ID), BM_CLICK, 0, 0);
    int count = 0;
    for (int i = 0; i < 60 && count < rows + 1; ++i, Sleep(50))
        count = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0));
    expect(count == rows + 1 && SendMessageW(list, LB_GETCURSEL, 0, 0) == 0,
           "Run again's run is listed first and chosen", std::to_string(count));
    wait_status(d, "failed: exit code 3", 5000);
    PostMessageA(list, WM_KEYDOWN, VK_ESCAPE, 0);
    for (int i = 0; i < 40 && IsWindow(runs); ++i)
        Sleep(50);
    expect(!IsWindow(runs), "Esc closes the runs window");
}

// A converter that fails, one that cannot start and a chain that fails, as the status line
// shows them; the failed run's output as the record keeps it.
void status_line(const std::string &exe, const std::string &profile)
{
    char me[MAX_PATH], temp[MAX_PATH];
    GetModuleFileNameA(nullptr, me, MAX_PATH);
    std::string step = me;
    step = step.substr(0, step.find_last_of('\\') + 1) + "kavsh-test-step.exe";
    GetTempPathA(MAX_PATH, temp);
    const std::string folder = std::string(temp) + "kavsh-status\\";
    CreateDirectoryA(folder.c_str(), nullptr);
    const std::string doc = folder + "doc.k";
    expect(CopyFileA(step.c_str(), (folder + "fail.exe").c_str(), FALSE), "the failing step is there");
    write_file(doc, "text\n");
    write_file(profile, "[KAV]\r\nApp=" + folder + "fail.exe\r\n");
    SetEnvironmentVariableA("KAVSH_STEP_EXIT", "3");
    SetEnvironmentVariableA("KAVSH_STEP_LOG", nullptr);

    Kavsh k;
    expect(start(k, exe, doc), "kavsh shows its dialog with a failing converter");
    SetEnvironmentVariableA("KAVSH_STEP_EXIT", nullptr);
    if (!k.dialog)
        return;
    HWND d = k.dialog;
    Sleep(500); // the line follows the program's language within a tick
    expect(status_of(d).empty(), "the status line is empty before a run", status_of(d));
    expect(button_text(d, win32::STATUS_CHAIN_ID) == "Chain" && button_text(d, win32::STATUS_WATCH_ID) == "Watch",
           "the status line's buttons in English", button_text(d, win32::STATUS_CHAIN_ID));
    click(d, IDC_CONVERT);
    std::string got = wait_status(d, "failed: exit code 3", 10000);
    expect(got.rfind("fail.exe: doc.k \xE2\x80\x94 failed: exit code 3", 0) == 0,
           "a failed run's end in the status line", got);
    Sleep(400); // painted
    expect(error_pixels(d) > 20, "a failed run in the error colour", std::to_string(error_pixels(d)));
    const std::string tip = tip_of(k);
    expect(tip.find("failed: exit code 3\n") != std::string::npos &&
               tip.find(folder + "fail.exe") != std::string::npos && tip.find("doc.k") != std::string::npos,
           "the tooltip holds the whole line and the command line", tip);
    const std::string output = last_output_file();
    // The step program writes its lines in text mode: each ends with CR LF.
    expect(read_all(output) ==
               "#kavsh-output streams\nout 7\nout 1\r\n\nerr 7\nerr 1\r\n\nout 7\nout 2\r\n\n",
           "the output file holds both streams in order", output + ": " + read_all(output));
    runs_window(k, folder + "fail.exe");
    failed_run_line = last_record_line();
    expect(choose_language(k, true), "Language asks, and Yes chooses German");
    got = wait_status(d, "fehlgeschlagen: Exit-Code 3", 2000);
    expect(got.rfind("fail.exe: doc.k \xE2\x80\x94 fehlgeschlagen: Exit-Code 3", 0) == 0,
           "the status line in German after the switch", got);
    expect(tip_of(k).find("fehlgeschlagen: Exit-Code 3") != std::string::npos,
           "the tooltip in German after the switch", tip_of(k));
    Sleep(400);
    expect(button_text(d, win32::STATUS_CHAIN_ID) == "Kette" &&
               button_text(d, win32::STATUS_WATCH_ID) == "Beobachten",
           "the status line's buttons in German", button_text(d, win32::STATUS_CHAIN_ID));
    expect(button_ink(d, win32::STATUS_CHAIN_ID) > 10 && button_ink(d, win32::STATUS_WATCH_ID) > 10,
           "the status line's buttons painted after the switch",
           std::to_string(button_ink(d, win32::STATUS_CHAIN_ID)));

    // The chain stops at its failing first step: its note (naming the source's whole path, cut
    // in the middle on the line) stands in the line and the tooltip, in both languages.
    const auto note_shown = [&](const std::string &line, const char *begin, const char *end) {
        const std::string e = end;
        return line.rfind(begin, 0) == 0 && line.size() > e.size() &&
               line.compare(line.size() - e.size(), e.size(), e) == 0;
    };
    PostMessageA(GetDlgItem(d, IDC_SOURCE), WM_KEYDOWN, VK_F5, 0);
    for (int i = 0; i < 200 && !note_shown(got = status_of(d), "Kette ", "Exit-Code 3"); ++i)
        Sleep(50);
    expect(note_shown(got, "Kette ", "Exit-Code 3"), "the failed chain's note in German", got);
    expect(tip_of(k).find("Kette " + doc + " angehalten: Schritt 1 (") == 0,
           "the failed chain's whole note in the tooltip, German", tip_of(k));
    expect(choose_language(k, false), "Language asks, and No chooses English");
    for (int i = 0; i < 40 && !note_shown(got = status_of(d), "chain ", "exit code 3"); ++i)
        Sleep(50);
    expect(note_shown(got, "chain ", "exit code 3"), "the failed chain's note in English", got);
    expect(tip_of(k).find("chain " + doc + " stopped: step 1 (") == 0,
           "the failed chain's whole note in the tooltip, English", tip_of(k));
    Sleep(400);
    expect(error_pixels(d) > 20, "a failed chain in the error colour", std::to_string(error_pixels(d)));
    click(d, IDC_EXIT);
    expect(wait_end(k, 10000) == 0, "Exit ends kavsh with 0 after the failed runs");

    // A converter that is not there, on a name far too long for the line: the line is cut in its
    // middle to fit (the hint alone is nearly as wide as this dialog at any DPI, so here it is cut
    // too), the tooltip has it whole.
    const std::string long_doc = folder + std::string(180, 'n') + ".k";
    write_file(long_doc, "text\n");
    write_file(profile, "[KAV]\r\nApp=" + folder + "missing.exe\r\n");
    Kavsh m;
    expect(start(m, exe, long_doc), "kavsh shows its dialog with a missing converter");
    if (!m.dialog)
        return;
    PostMessageA(GetDlgItem(m.dialog, IDC_CONVERT), BM_CLICK, 0, 0);
    // The program says so in a box too.
    Box b{m.pi.dwProcessId, m.dialog, nullptr};
    for (int i = 0; i < 100 && !b.box; ++i) {
        EnumWindows(find_box, reinterpret_cast<LPARAM>(&b));
        if (!b.box)
            Sleep(50);
    }
    if (b.box)
        PostMessageA(b.box, WM_COMMAND, IDOK, 0);
    const std::string hint = " \xE2\x80\x94 To choose another program, open the button's context "
                             "menu (right mouse button or menu key).";
    got = wait_status(m.dialog, "menu key).", 5000);
    expect(got.find("\xE2\x80\xA6") != std::string::npos && got.rfind("missing.exe: nnn", 0) == 0 &&
               got.find("menu key).") == got.size() - 10,
           "a long line is cut in its middle", got);
    expect(tip_of(m).find(std::string(180, 'n') + ".k \xE2\x80\x94 could not start: file not found" + hint) !=
               std::string::npos,
           "the tooltip holds the whole long line", tip_of(m));
    check_fit(m.dialog, Resources(exe), 96, false);
    click(m.dialog, IDC_EXIT);
    expect(wait_end(m, 10000) == 0, "Exit ends kavsh with 0 after the failed start");
}

// The queue window's list, its row count and a row's text.
int rows_of(HWND q) { return static_cast<int>(SendDlgItemMessageW(q, win32::QUEUE_LIST_ID, LB_GETCOUNT, 0, 0)); }
std::string row_of(HWND q, int row) { return list_row(GetDlgItem(q, win32::QUEUE_LIST_ID), row); }

// Waits up to ms for the queue window's row to hold part; answers what it holds.
std::string wait_row(HWND q, int row, const std::string &part, int ms)
{
    std::string got;
    for (int waited = 0;; waited += 50) {
        got = row_of(q, row);
        if (got.find(part) != std::string::npos || waited >= ms)
            return got;
        Sleep(50);
    }
}

// The rows of the queue window, one line each.
std::string rows_text(HWND q)
{
    std::string all;
    for (int i = 0; i < rows_of(q); ++i)
        all += row_of(q, i) + "\n";
    return all;
}

ULONGLONG written_at(const std::string &path)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data))
        return 0;
    return (static_cast<ULONGLONG>(data.ftLastWriteTime.dwHighDateTime) << 32) |
           data.ftLastWriteTime.dwLowDateTime;
}

// The queue: a second start with two names adds two items, a duplicate destination is refused
// with its reason, Start runs the items one after another in list order, a failing item ends
// "1 failed" in the status line's end, Retry failed and Remove; then kavsh killed while an item
// runs: the next start shows that item interrupted and runs nothing by itself.
void queue(const std::string &exe, const std::string &profile)
{
    char me[MAX_PATH], temp[MAX_PATH], local[MAX_PATH];
    GetModuleFileNameA(nullptr, me, MAX_PATH);
    std::string step = me;
    step = step.substr(0, step.find_last_of('\\') + 1) + "kavsh-test-step.exe";
    GetTempPathA(MAX_PATH, temp);
    GetEnvironmentVariableA("LOCALAPPDATA", local, MAX_PATH);
    const std::string store = std::string(local) + "\\kavsh\\";
    DeleteFileA((store + "queue.json").c_str());
    DeleteFileA((store + "queue.journal").c_str());
    const std::string folder = std::string(temp) + "kavsh-queue\\", log = folder + "steps.log";
    CreateDirectoryA(folder.c_str(), nullptr);
    expect(CopyFileA(step.c_str(), (folder + "conv.exe").c_str(), FALSE), "the queue's converter is there");
    for (const char *name : {"a", "b", "bad", "slow", "c"}) {
        write_file(folder + name + ".k", "text\n");
        DeleteFileA((folder + name + ".txt").c_str());
    }
    DeleteFileA(log.c_str());
    write_file(profile, "[KAV]\r\nApp=" + folder + "conv.exe\r\n");
    SetEnvironmentVariableA("KAVSH_STEP_LOG", log.c_str());
    SetEnvironmentVariableA("KAVSH_STEP_EXIT", nullptr);
    const auto quoted = [&folder](const char *name) { return "\"" + folder + name + ".k\""; };

    Kavsh k;
    expect(start(k, exe, ""), "kavsh shows its dialog for the queue");
    if (!k.dialog)
        return;
    HWND d = k.dialog;
    expect((GetWindowLongPtrA(d, GWL_EXSTYLE) & WS_EX_ACCEPTFILES) != 0,
           "the dialog takes dropped files");
    Kavsh second;
    launch(second, exe, quoted("a") + " " + quoted("b"));
    expect(wait_end(second, 10000) == 0, "a second start with two names ends with 0");
    HWND q = window_of(k, win32::QUEUE_WINDOW_CLASS, 3000);
    expect(q != nullptr, "added items open the queue window");
    if (!q)
        return;
    expect(rows_of(q) == 2 && row_of(q, 0).rfind("a.k\tASCII\ta.txt\twaiting", 0) == 0 &&
               row_of(q, 1).rfind("b.k\tASCII\tb.txt\twaiting", 0) == 0,
           "the second start's two names are two waiting items, in order", rows_text(q));
    expect(read_all(log).empty(), "nothing runs before Start", read_all(log));

    // a.k again, with bad.k: a.txt is a waiting item's destination, so a.k is refused and said.
    Kavsh third;
    launch(third, exe, quoted("a") + " " + quoted("bad"));
    Box b{k.pi.dwProcessId, d, nullptr};
    for (int i = 0; i < 100 && !b.box; ++i) {
        EnumWindows(find_box, reinterpret_cast<LPARAM>(&b));
        if (!b.box || b.box == q)
            b.box = nullptr, Sleep(50);
    }
    const std::string said = b.box ? text(b.box, 0xFFFF) : std::string();
    expect(said.find("Not added to the queue:") != std::string::npos &&
               said.find("a.k: " + folder + "a.txt is already the destination") != std::string::npos &&
               said.find("bad.k") == std::string::npos,
           "a duplicate destination is refused with its reason", said);
    if (b.box)
        PostMessageA(b.box, WM_COMMAND, IDOK, 0);
    expect(wait_end(third, 10000) == 0, "the refusing start ends with 0");
    Sleep(300);
    expect(rows_of(q) == 3 && row_of(q, 2).rfind("bad.k", 0) == 0, "the other name was added",
           rows_text(q));

    // Start: one after another in list order; the failing item fails; the end in the line.
    PostMessageA(GetDlgItem(q, win32::QUEUE_START_ID), BM_CLICK, 0, 0);
    std::string got = wait_status(d, "Queue: ", 20000);
    expect(got == "Queue: 2 done, 1 failed", "the queue's end in the status line", got);
    expect(row_of(q, 0).find("\tdone") != std::string::npos &&
               row_of(q, 1).find("\tdone") != std::string::npos &&
               row_of(q, 2).find("\tfailed: exit code 4") != std::string::npos,
           "each item's state", rows_text(q));
    const ULONGLONG a = written_at(folder + "a.txt"), bt = written_at(folder + "b.txt");
    expect(a && bt >= a + 2000000, "b.k ran after a.k had ended (its file 0.2 s later at least)",
           std::to_string(a) + " " + std::to_string(bt));
    expect(GetWindowTextLengthW(GetDlgItem(q, win32::QUEUE_PROGRESS_ID)) > 0 &&
               narrow(wide_text(GetDlgItem(q, win32::QUEUE_PROGRESS_ID))) == "3 of 3",
           "the progress", narrow(wide_text(GetDlgItem(q, win32::QUEUE_PROGRESS_ID))));

    // Retry failed makes bad.k wait again; Remove takes it and a.k off the list.
    SendMessageA(GetDlgItem(q, win32::QUEUE_RETRY_FAILED_ID), BM_CLICK, 0, 0);
    expect(row_of(q, 2).find("\twaiting") != std::string::npos, "Retry failed: it waits again",
           row_of(q, 2));
    choose_row(q, win32::QUEUE_LIST_ID, 2);
    SendMessageA(GetDlgItem(q, win32::QUEUE_REMOVE_ID), BM_CLICK, 0, 0);
    choose_row(q, win32::QUEUE_LIST_ID, 0);
    PostMessageA(GetDlgItem(q, win32::QUEUE_LIST_ID), WM_KEYDOWN, VK_DELETE, 0);
    Sleep(300);
    expect(rows_of(q) == 1 && row_of(q, 0).rfind("b.k", 0) == 0,
           "Remove and Delete take items off the list", rows_text(q));
    PostMessageA(GetDlgItem(q, win32::QUEUE_LIST_ID), WM_KEYDOWN, VK_ESCAPE, 0);
    Sleep(300);
    expect(!IsWindow(q), "Esc closes the queue window");
    click(d, IDC_EXIT);
    expect(wait_end(k, 10000) == 0, "Exit ends kavsh with 0 after the queue");

    // A first start with two names; kavsh killed while the first of them runs.
    Kavsh k2;
    expect(start(k2, exe, quoted("slow") + " " + quoted("c")), "kavsh starts with two names");
    q = k2.dialog ? window_of(k2, win32::QUEUE_WINDOW_CLASS, 3000) : nullptr;
    expect(q && rows_of(q) == 3, "the queue as it was, and the two names", q ? rows_text(q) : "");
    if (!q)
        return;
    PostMessageA(GetDlgItem(q, win32::QUEUE_START_ID), BM_CLICK, 0, 0);
    got = wait_row(q, 1, "\trunning", 5000);
    expect(got.find("\trunning") != std::string::npos, "slow.k runs", got);
    Sleep(300);
    TerminateProcess(k2.pi.hProcess, 9);
    wait_end(k2, 5000);
    const std::string ran = read_all(log);

    Kavsh k3;
    expect(start(k3, exe, "", folder.c_str()), "kavsh starts again after the kill");
    if (!k3.dialog)
        return;
    // The queue window from the status line's Queue… button.
    PostMessageA(GetDlgItem(GetDlgItem(k3.dialog, win32::STATUS_LINE_ID), win32::STATUS_QUEUE_ID),
                 BM_CLICK, 0, 0);
    q = window_of(k3, win32::QUEUE_WINDOW_CLASS, 3000);
    expect(q && rows_of(q) == 3 && row_of(q, 0).find("\tdone") != std::string::npos &&
               row_of(q, 1).find("\tinterrupted") != std::string::npos &&
               row_of(q, 2).find("\twaiting") != std::string::npos,
           "after the kill: the running item interrupted, the next one waiting",
           q ? rows_text(q) : "");
    Sleep(1500);
    expect(read_all(log) == ran, "nothing runs again by itself after the kill", read_all(log));

    // Two files chosen at once in the source picker are two more items.
    PostMessageA(GetDlgItem(k3.dialog, IDC_SOURCE_PICK), BM_CLICK, 0, 0);
    Box pick{k3.pi.dwProcessId, k3.dialog, nullptr};
    for (int i = 0; i < 100 && !pick.box; ++i) {
        EnumWindows(find_box, reinterpret_cast<LPARAM>(&pick));
        if (!pick.box || pick.box == q)
            pick.box = nullptr, Sleep(50);
    }
    expect(pick.box != nullptr, "the source picker opens");
    if (pick.box) {
        SetDlgItemTextA(pick.box, 0x47c, "\"a.k\" \"b.k\""); // the file name's field
        PostMessageA(pick.box, WM_COMMAND, IDOK, 0);
        for (int i = 0; i < 100 && rows_of(q) < 5; ++i)
            Sleep(50);
        expect(rows_of(q) == 5 && row_of(q, 3).rfind("a.k\tASCII\ta.txt\twaiting", 0) == 0 &&
                   row_of(q, 4).rfind("b.k\tASCII\tb.txt\twaiting", 0) == 0,
               "the picker's two files are two waiting items", rows_text(q));
    }
    click(k3.dialog, IDC_EXIT);
    expect(wait_end(k3, 10000) == 0, "Exit ends kavsh with 0 after the kill");
    SetEnvironmentVariableA("KAVSH_STEP_LOG", nullptr);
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
    // This run's record only, and no queue of an earlier run: the status line keeps its whole
    // room while the queue is empty.
    char local[MAX_PATH];
    GetEnvironmentVariableA("LOCALAPPDATA", local, MAX_PATH);
    DeleteFileA((std::string(local) + "\\kavsh\\runs.jsonl").c_str());
    DeleteFileA((std::string(local) + "\\kavsh\\queue.json").c_str());
    DeleteFileA((std::string(local) + "\\kavsh\\queue.journal").c_str());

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

    typing_flush(exe, profile);
    chain_and_watch(exe, profile);
    status_line(exe, profile);
    older_runs(exe, profile, failed_run_line);
    queue(exe, profile);

    for (const char *name : {"ui_cmdline", "ui_radio", "ui_second", "ui_forget_order"})
        replay(exe, argv[2], name, profile);

    std::printf("%d passed, %d failed\n", passes, failures);
    return failures ? 1 : 0;
}
