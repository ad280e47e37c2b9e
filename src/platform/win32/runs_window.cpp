#include "platform/win32/runs_window.h"

#include "platform/kavsh.h"
#include "platform/win32/loader.h"
#include "platform/win32/run_record.h"
#include "platform/win32/controls.h"
#include "platform/win32/shown.h"
#include "platform/win32/status_text.h"
#include "platform/win32/utf.h"
#include "resource.h"
#include "string_table.h"

#include <richedit.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <vector>

namespace {

enum : UINT_PTR { TICK_TIMER = 1 };
enum : UINT { TICK_MS = 500 };
constexpr std::size_t RUNS_SHOWN = 100; // the newest runs, as many as the record keeps
const COLORREF ERROR_COLOUR = RGB(0xb0, 0x00, 0x00);
const char DASH[] = " \xE2\x80\x94 "; // " — "

// What a row of the list stands for: a run of this session (its id), a run read back from the
// record (RECORDED + its index in Window::recorded) or a chain's entry (CHAIN + its number).
using Key = unsigned long long;
constexpr Key RECORDED = 1ull << 32, CHAIN = 2ull << 32;

struct Window {
    HWND self = nullptr, dialog = nullptr, list = nullptr, view = nullptr;
    HWND again = nullptr, copy = nullptr, close = nullptr;
    unsigned long version = ~0UL;
    bool german = true, any_live = false;
    std::vector<Key> keys;       // the list's rows, newest first
    Key chosen = 0;              // the row chosen (0: none)
    Key newest = 0, newestEntry = 0; // the newest run's row, and its chain's entry (0: none)
    bool followNewest = true;    // the newest is chosen, so a newer one is chosen as it arrives
    std::string shownKey;        // what the view shows now, to leave it alone while it stays
    // The record's runs of earlier sessions, read when the window opens, oldest first; their
    // output read when first chosen.
    std::vector<win32::RunDetail> recorded;
    std::vector<bool> outputRead;
} w;

std::wstring said(unsigned id) { return win32::widen(string_in_language(id, w.german)); }
HFONT dialog_font() { return win32::dialog_font_of(w.dialog); }

const win32::RunDetail *find_run(const std::vector<win32::RunDetail> &runs, DWORD id)
{
    for (const win32::RunDetail &r : runs)
        if (r.view.id == id)
            return &r;
    return nullptr;
}

// When a run started: the time of day for this session's, with the date for earlier ones.
std::string when(std::time_t started, bool dated)
{
    char text[32];
    std::tm local{};
    localtime_s(&local, &started);
    std::strftime(text, sizeof text, dated ? "%Y-%m-%d %H:%M:%S  " : "%H:%M:%S  ", &local);
    return text;
}

// "21:05:03  conv.exe: doc.k — failed: exit code 3"; a chain's step indented below its entry.
std::wstring list_line(const win32::RunDetail &r, bool step)
{
    win32::StatusView v;
    v.any = true;
    v.run = r.view;
    return win32::widen(((step ? "      " : "") + when(r.started, r.recorded) +
                         win32::status_text(v, w.german).head).c_str());
}

// "21:05:03  Chain: doc.k — chain doc.k stopped: step 1 …", at its first step's start.
std::wstring chain_line(const win32::ChainView &c, std::time_t started)
{
    const std::size_t sep = c.title.find_last_of("\\/");
    std::string line = when(started, false) + string_in_language(IDS_CHAIN, w.german) + ": " +
                       (sep == std::string::npos ? c.title : c.title.substr(sep + 1));
    if (!c.note.empty())
        line += DASH + c.note.substr(0, c.note.find('\n'));
    return win32::widen(line.c_str());
}

// The run a row shows in the view, from this session's runs (a chain's entry: its newest step)
// or the record's; null when it is gone.
const win32::RunDetail *run_of(const std::vector<win32::RunDetail> &runs, Key key)
{
    if (key >= CHAIN) {
        const win32::RunDetail *newest = nullptr;
        for (const win32::RunDetail &r : runs)
            if (r.chain == key - CHAIN)
                newest = &r;
        return newest;
    }
    if (key >= RECORDED) {
        const std::size_t i = static_cast<std::size_t>(key - RECORDED);
        return i < w.recorded.size() ? &w.recorded[i] : nullptr;
    }
    return find_run(runs, static_cast<DWORD>(key));
}

// This session's run the record's run is (the record holds each run once it has ended).
bool in_session(const win32::RunDetail &recorded, const std::vector<win32::RunDetail> &runs)
{
    for (const win32::RunDetail &r : runs)
        if (r.started == recorded.started && r.pid == recorded.pid &&
            r.view.program == recorded.view.program && r.view.args == recorded.view.args)
            return true;
    return false;
}

// Windows line breaks for the edit control.
std::wstring crlf(const std::string &utf8)
{
    std::string out;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        if (utf8[i] == '\n' && (i == 0 || utf8[i - 1] != '\r'))
            out += '\r';
        out += utf8[i];
    }
    return win32::widen(out.c_str());
}

// Shows run r in the view: its command line, folder, output file, then its output, standard
// error in the error colour.
void show_run(const win32::RunDetail &r)
{
    std::string head = string_in_language(IDS_RUN_COMMAND_LINE, w.german) + r.cmdLine + "\n" +
                       string_in_language(IDS_RUN_FOLDER, w.german) + r.cwd + "\n";
    if (!r.outputFile.empty() && !r.output.empty())
        head += string_in_language(IDS_RUN_OUTPUT_IN, w.german) + r.outputFile + "\n";
    bool anyError = false;
    for (const OutputSpan &span : r.spans)
        anyError = anyError || span.stream == OutputStream::Err;
    if (anyError)
        head += string_in_language(IDS_RUN_STDERR_RED, w.german);
    head += "\n";
    const std::string key = std::to_string(w.german) + head + r.output;
    if (key == w.shownKey)
        return;
    w.shownKey = key;
    // Pieces in the order they arrived; the edit control counts a line break as one character.
    SendMessageW(w.view, WM_SETREDRAW, FALSE, 0);
    SetWindowTextW(w.view, L"");
    const auto append = [](const std::wstring &text, bool red) {
        const int end = GetWindowTextLengthW(w.view);
        SendMessageW(w.view, EM_SETSEL, end, end);
        CHARFORMAT2W format{};
        format.cbSize = sizeof format;
        format.dwMask = CFM_COLOR;
        format.crTextColor = red ? ERROR_COLOUR : GetSysColor(COLOR_WINDOWTEXT);
        SendMessageW(w.view, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
        SendMessageW(w.view, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
    };
    append(crlf(head), false);
    std::size_t at = 0;
    for (const OutputSpan &span : r.spans) {
        append(crlf(r.output.substr(at, span.length)), span.stream == OutputStream::Err);
        at += span.length;
    }
    if (at < r.output.size())
        append(crlf(r.output.substr(at)), false);
    SendMessageW(w.view, EM_SETSEL, 0, 0);
    SendMessageW(w.view, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(w.view, nullptr, TRUE);
}

void relabel()
{
    wchar_t title[256] = {};
    GetWindowTextW(w.dialog, title, 256);
    SetWindowTextW(w.self, (std::wstring(title) + L" \u2013 " + said(IDS_RUNS_WINDOW)).c_str());
    SetWindowTextW(w.again, said(IDS_RUNS_AGAIN).c_str());
    SetWindowTextW(w.copy, said(IDS_RUNS_COPY).c_str());
    SetWindowTextW(w.close, said(IDS_RUNS_CLOSE).c_str());
}

// The list and the view as the loader has them now.
void refresh(bool force)
{
    win32::StatusView status;
    const unsigned long version = win32::status_view(status);
    const bool german = win32::ui_german();
    if (!force && version == w.version && german == w.german && !w.any_live)
        return;
    const bool relabelled = german != w.german;
    w.version = version;
    w.german = german;
    if (relabelled || force)
        relabel();
    std::vector<win32::RunDetail> runs = win32::runs_details(0);
    std::map<DWORD, win32::ChainView> chains;
    for (const win32::ChainView &c : win32::chains_details())
        chains[c.id] = c;
    // The rows, newest first: this session's runs, a chain as one entry at its newest step with
    // its steps below it in start order, then the record's runs of earlier sessions; 100 at most.
    std::vector<Key> keys;
    std::vector<std::wstring> lines;
    w.any_live = false;
    Key newest = 0;
    w.newestEntry = 0;
    for (auto it = runs.rbegin(); it != runs.rend() && keys.size() < RUNS_SHOWN; ++it) {
        w.any_live = w.any_live || it->view.live;
        const auto chain = chains.find(it->chain);
        if (!newest) {
            newest = it->view.id;
            w.newestEntry = chain == chains.end() ? 0 : CHAIN + chain->first;
        }
        if (chain == chains.end()) {
            keys.push_back(it->view.id);
            lines.push_back(list_line(*it, false));
            continue;
        }
        const Key entry = CHAIN + chain->first;
        if (std::find(keys.begin(), keys.end(), entry) != keys.end())
            continue; // listed with its newest step
        const win32::RunDetail *first = nullptr;
        for (const win32::RunDetail &r : runs)
            if (r.chain == chain->first && !first)
                first = &r;
        keys.push_back(entry);
        lines.push_back(chain_line(chain->second, first->started));
        for (const win32::RunDetail &r : runs)
            if (r.chain == chain->first) {
                keys.push_back(r.view.id);
                lines.push_back(list_line(r, true));
            }
    }
    for (std::size_t i = w.recorded.size(); i-- > 0 && keys.size() < RUNS_SHOWN;) {
        if (in_session(w.recorded[i], runs))
            continue;
        if (!newest)
            newest = RECORDED + i;
        keys.push_back(RECORDED + i);
        lines.push_back(list_line(w.recorded[i], false));
    }
    if ((w.followNewest && !(w.newestEntry && w.chosen == w.newestEntry)) ||
        std::find(keys.begin(), keys.end(), w.chosen) == keys.end())
        w.chosen = newest;
    SendMessageW(w.list, WM_SETREDRAW, FALSE, 0);
    SendMessageW(w.list, LB_RESETCONTENT, 0, 0);
    int chosenRow = -1;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        SendMessageW(w.list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(lines[i].c_str()));
        if (keys[i] == w.chosen)
            chosenRow = static_cast<int>(i);
    }
    SendMessageW(w.list, LB_SETCURSEL, chosenRow, 0);
    SendMessageW(w.list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(w.list, nullptr, TRUE);
    w.keys = keys;
    w.newest = newest;
    // The chosen run with its output: this session's from the loader, the record's from its file.
    const win32::RunDetail *shown = run_of(runs, w.chosen);
    if (shown && shown->recorded) {
        const std::size_t i = static_cast<std::size_t>(w.chosen - RECORDED);
        if (!w.outputRead[i]) {
            win32::read_recorded_output(w.recorded[i]);
            w.outputRead[i] = true;
        }
    } else if (shown) {
        const DWORD id = shown->view.id;
        runs = win32::runs_details(id);
        shown = find_run(runs, id);
    }
    if (shown)
        show_run(*shown);
    EnableWindow(w.again, shown != nullptr);
    EnableWindow(w.copy, shown != nullptr);
}

void layout()
{
    RECT r;
    GetClientRect(w.self, &r);
    HDC dc = GetDC(w.self);
    HGDIOBJ old = SelectObject(dc, dialog_font());
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    // Each button as wide as its widest caption in either language.
    const auto width = [dc, &tm](unsigned id) {
        int widest = 0;
        for (bool german : {true, false}) {
            const std::wstring text = win32::widen(string_in_language(id, german));
            SIZE size{};
            GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
            widest = std::max(widest, static_cast<int>(size.cx));
        }
        return widest + 4 * static_cast<int>(tm.tmAveCharWidth);
    };
    const int again = width(IDS_RUNS_AGAIN), copy = width(IDS_RUNS_COPY), close = width(IDS_RUNS_CLOSE);
    SelectObject(dc, old);
    ReleaseDC(w.self, dc);
    const int pad = 6, line = static_cast<int>(tm.tmHeight + tm.tmExternalLeading);
    const int buttonH = line + 10, height = static_cast<int>(r.bottom), across = static_cast<int>(r.right);
    const int listH = std::max(4 * line, (height - buttonH - 4 * pad) / 3);
    MoveWindow(w.list, pad, pad, across - 2 * pad, listH, TRUE);
    const int viewTop = 2 * pad + listH;
    MoveWindow(w.view, pad, viewTop, across - 2 * pad, height - viewTop - buttonH - 2 * pad, TRUE);
    const int y = height - pad - buttonH;
    MoveWindow(w.again, pad, y, again, buttonH, TRUE);
    MoveWindow(w.copy, 2 * pad + again, y, copy, buttonH, TRUE);
    MoveWindow(w.close, across - pad - close, y, close, buttonH, TRUE);
}

void copy_command_line()
{
    const std::vector<win32::RunDetail> runs = win32::runs_details(0);
    const win32::RunDetail *r = run_of(runs, w.chosen);
    if (!r || !OpenClipboard(w.self))
        return;
    const std::wstring text = win32::widen(r->cmdLine.c_str());
    EmptyClipboard();
    if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t))) {
        std::memcpy(GlobalLock(memory), text.c_str(), (text.size() + 1) * sizeof(wchar_t));
        GlobalUnlock(memory);
        if (!SetClipboardData(CF_UNICODETEXT, memory))
            GlobalFree(memory);
    }
    CloseClipboard();
}

void run_again()
{
    const std::vector<win32::RunDetail> runs = win32::runs_details(0);
    if (const win32::RunDetail *r = run_of(runs, w.chosen)) {
        const std::string cmdLine = r->cmdLine, cwd = r->cwd;
        WinExecIn(cmdLine.c_str(), SW_SHOWNORMAL, cwd.c_str());
        w.followNewest = true; // the new run is the one to watch
        refresh(true);
    }
}

LRESULT CALLBACK runs_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_SIZE:
        layout();
        return 0;
    case WM_TIMER:
        refresh(false);
        return 0;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case win32::RUNS_LIST_ID:
            if (HIWORD(wParam) == LBN_SELCHANGE) {
                const LRESULT row = SendMessageW(w.list, LB_GETCURSEL, 0, 0);
                if (row >= 0 && static_cast<std::size_t>(row) < w.keys.size()) {
                    w.chosen = w.keys[static_cast<std::size_t>(row)];
                    // The newest run's row (or its chain's entry) follows the runs to come.
                    w.followNewest = w.chosen == w.newest || (w.newestEntry && w.chosen == w.newestEntry);
                    refresh(true);
                }
            }
            return 0;
        case win32::RUNS_AGAIN_ID: run_again(); return 0;
        case win32::RUNS_COPY_ID: copy_command_line(); return 0;
        case win32::RUNS_CLOSE_ID:
        case IDCANCEL: // Esc
            DestroyWindow(hwnd);
            return 0;
        }
        break;
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    case WM_DESTROY:
        KillTimer(hwnd, TICK_TIMER);
        w = Window{};
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// A control of the window, in the dialog's font, a tab stop.
HWND child(const wchar_t *cls, DWORD style, int id)
{
    return win32::make_control(w.self, w.dialog, cls, WS_TABSTOP | style, id);
}

} // namespace

namespace win32 {

HWND runs_window() { return w.self && IsWindow(w.self) ? w.self : nullptr; }

void open_runs_window(HWND dlg)
{
    if (HWND open = runs_window()) {
        ShowWindow(open, SW_SHOWNORMAL);
        SetForegroundWindow(open);
        return;
    }
    const HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(dlg, GWLP_HINSTANCE));
    static bool registered = false;
    if (!registered) {
        LoadLibraryW(L"msftedit.dll");
        WNDCLASSW wc{};
        wc.hInstance = instance;
        wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
        wc.hbrBackground = GetSysColorBrush(COLOR_3DFACE);
        wc.hIcon = LoadIconW(instance, L"KAVSH");
        wc.lpfnWndProc = runs_proc;
        wc.lpszClassName = L"KavshRuns";
        registered = RegisterClassW(&wc) || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
        if (!registered)
            return;
    }
    RECT d;
    GetWindowRect(dlg, &d);
    w.dialog = dlg;
    w.german = ui_german();
    w.recorded = recorded_runs(RUNS_SHOWN);
    w.outputRead.assign(w.recorded.size(), false);
    w.self = CreateWindowExW(WS_EX_CONTROLPARENT, L"KavshRuns", L"",
                             WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                             d.left + 30, d.top + 30, d.right - d.left, d.bottom - d.top, dlg,
                             nullptr, instance, nullptr);
    if (!w.self)
        return;
    w.list = child(L"LISTBOX", WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT,
                   RUNS_LIST_ID);
    w.view = child(MSFTEDIT_CLASS, WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL,
                   RUNS_VIEW_ID);
    SendMessageW(w.view, EM_SETBKGNDCOLOR, 0, GetSysColor(COLOR_WINDOW));
    w.again = child(L"BUTTON", BS_PUSHBUTTON, RUNS_AGAIN_ID);
    w.copy = child(L"BUTTON", BS_PUSHBUTTON, RUNS_COPY_ID);
    w.close = child(L"BUTTON", BS_PUSHBUTTON, RUNS_CLOSE_ID);
    layout();
    refresh(true);
    SetTimer(w.self, TICK_TIMER, TICK_MS, nullptr);
    ShowWindow(w.self, SW_SHOWNORMAL);
    SetFocus(w.list);
}

bool open_runs_window_at(HWND dlg, DWORD run)
{
    open_runs_window(dlg);
    if (!runs_window() || !find_run(runs_details(0), run))
        return false;
    w.chosen = run;
    w.followNewest = false;
    refresh(true);
    return true;
}

bool runs_window_key(MSG *msg)
{
    HWND open = runs_window();
    if (!open || (msg->hwnd != open && !IsChild(open, msg->hwnd)))
        return false;
    return IsDialogMessageW(open, msg);
}

} // namespace win32
