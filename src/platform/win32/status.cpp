#include "platform/win32/status.h"

#include "platform/loader/queue.h"
#include "platform/win32/controls.h"
#include "platform/win32/elide.h"
#include "platform/win32/loader.h"
#include "platform/win32/queue_window.h"
#include "platform/win32/runs_window.h"
#include "platform/win32/shown.h"
#include "platform/win32/status_strip.h"
#include "platform/win32/status_text.h"
#include "platform/win32/utf.h"
#include "platform/win32/watch.h"
#include "resource.h"
#include "string_table.h"

#include <algorithm>
#include <string>

namespace {

enum : UINT_PTR { TICK_TIMER = 1, TIP_TIMER = 2 };
enum : UINT { TICK_MS = 250, QUEUE_TICK_MS = 100, TIP_DELAY_MS = 500 };
const COLORREF ERROR_COLOUR = RGB(0xb0, 0x00, 0x00);

// The one status line of the process and what it shows.
struct Line {
    HWND dialog = nullptr, self = nullptr, tip = nullptr, chain = nullptr, watch = nullptr,
         runs = nullptr, queue = nullptr;
    unsigned long version = ~0UL, watch_version = ~0UL, queue_version = ~0UL;
    bool queue_busy = false, queue_shown = false;
    bool german = true, live = false, chain_running = false, tip_shown = false;
    std::wstring head, tail;
    bool failed = false;
} line;

HFONT dialog_font() { return win32::dialog_font_of(line.dialog); }

int dc_width(const wchar_t *text, int length, void *dc)
{
    SIZE size{};
    GetTextExtentPoint32W(static_cast<HDC>(dc), text, length, &size);
    return size.cx;
}

// The room the text has: the line's width left of its buttons, less a margin each side.
RECT text_rect()
{
    RECT r;
    GetClientRect(line.self, &r);
    RECT button;
    if (line.chain && GetWindowRect(line.chain, &button)) {
        MapWindowPoints(nullptr, line.self, reinterpret_cast<POINT *>(&button), 2);
        r.right = button.left;
    }
    r.left += 6;
    r.right -= 6;
    return r;
}

// The text as it fits the line now.
std::wstring shown_text()
{
    HDC dc = GetDC(line.self);
    HGDIOBJ old = SelectObject(dc, dialog_font());
    const RECT r = text_rect();
    const std::wstring shown = win32::elide_line(line.head, line.tail, r.right - r.left, dc_width, dc);
    SelectObject(dc, old);
    ReleaseDC(line.self, dc);
    return shown;
}

std::wstring said(unsigned id, bool german) { return win32::widen(string_in_language(id, german)); }

// The widest of a button's captions in both languages, as a button's width.
int button_width(HDC dc, std::initializer_list<unsigned> ids)
{
    int widest = 0;
    for (unsigned id : ids)
        for (bool german : {true, false}) {
            const std::wstring text = said(id, german);
            widest = std::max(widest, dc_width(text.c_str(), static_cast<int>(text.size()), dc));
        }
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    return widest + 2 * std::max(6L, tm.tmAveCharWidth * 3 / 2);
}

// The buttons at the line's right end, each as wide as its widest caption.
void place_buttons()
{
    RECT r;
    GetClientRect(line.self, &r);
    HDC dc = GetDC(line.self);
    HGDIOBJ old = SelectObject(dc, dialog_font());
    const int chain = button_width(dc, {IDS_CHAIN, IDS_CHAIN_STOP});
    const int watch = button_width(dc, {IDS_WATCH});
    const int runs = button_width(dc, {IDS_RUNS_BUTTON});
    const int queue = button_width(dc, {IDS_QUEUE_BUTTON});
    SelectObject(dc, old);
    ReleaseDC(line.self, dc);
    const int h = r.bottom - 4, gap = 2;
    // Queue… only while the queue has items (Ctrl+J opens its window any time): the line's
    // text keeps its room otherwise.
    int x = r.right - gap - queue;
    MoveWindow(line.queue, x, 2, queue, h, TRUE);
    if (!line.queue_shown)
        x += gap + queue;
    MoveWindow(line.runs, x -= gap + runs, 2, runs, h, TRUE);
    MoveWindow(line.watch, x -= gap + watch, 2, watch, h, TRUE);
    MoveWindow(line.chain, x - gap - chain, 2, chain, h, TRUE);
}

void show_tip();

// The queue's turn; the line's timer ticks faster while the queue is busy.
void turn_queue()
{
    const bool busy = win32::queue_turn(line.dialog, line.self);
    const bool shown = !queue_items().empty();
    if (shown != line.queue_shown) {
        line.queue_shown = shown;
        ShowWindow(line.queue, shown ? SW_SHOWNA : SW_HIDE);
        place_buttons();
        line.version = ~0UL; // the text again, in its new room
    }
    if (busy != line.queue_busy) {
        line.queue_busy = busy;
        SetTimer(line.self, TICK_TIMER, busy ? QUEUE_TICK_MS : TICK_MS, nullptr);
    }
}

// Takes up what the loader and the language say now; repaints when it changed (while a
// program runs, its time changes every second).
void refresh()
{
    win32::StatusView view;
    const unsigned long version = win32::status_view(view);
    const unsigned long watch_version = win32::watch_version();
    const bool german = win32::ui_german();
    const unsigned long queue_version = win32::queue_line_version();
    if (version == line.version && watch_version == line.watch_version && german == line.german &&
        !line.live && queue_version == line.queue_version)
        return;
    line.version = version;
    line.watch_version = watch_version;
    line.queue_version = queue_version;
    line.german = german;
    line.live = view.any && view.run.live;
    const win32::WatchView watch = win32::watch_view();
    win32::StatusText text = win32::status_text(view, watch, german);
    const bool queue_end = win32::queue_line(text, german);
    line.head = win32::widen(text.head.c_str());
    line.tail = win32::widen(text.tail.c_str());
    line.failed = text.failed;
    line.chain_running = view.chain.id && !view.chain.ended;
    SetWindowTextW(line.chain, said(line.chain_running ? IDS_CHAIN_STOP : IDS_CHAIN, german).c_str());
    SetWindowTextW(line.watch, said(IDS_WATCH, german).c_str());
    SendMessageW(line.watch, BM_SETCHECK, watch.on ? BST_CHECKED : BST_UNCHECKED, 0);
    SetWindowTextW(line.runs, said(IDS_RUNS_BUTTON, german).c_str());
    SetWindowTextW(line.queue, said(IDS_QUEUE_BUTTON, german).c_str());
    SetWindowTextW(line.tip, win32::widen(text.tip.c_str()).c_str());
    // The queue's end shows its counts alone when "Queue: " and they do not fit together.
    if (queue_end && shown_text() != line.head + line.tail) {
        line.head = line.tail;
        line.tail.clear();
    }
    SetWindowTextW(line.self, shown_text().c_str());
    if (line.tip_shown)
        show_tip();
    InvalidateRect(line.self, nullptr, TRUE);
}

void paint()
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(line.self, &ps);
    RECT all;
    GetClientRect(line.self, &all);
    FillRect(dc, &all, GetSysColorBrush(COLOR_3DFACE));
    HGDIOBJ old = SelectObject(dc, dialog_font());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, line.failed ? ERROR_COLOUR : GetSysColor(COLOR_BTNTEXT));
    RECT r = text_rect();
    const std::wstring shown = win32::elide_line(line.head, line.tail, r.right - r.left, dc_width, dc);
    DrawTextW(dc, shown.c_str(), static_cast<int>(shown.size()), &r,
              DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, old);
    EndPaint(line.self, &ps);
}

// Shows the tooltip below the cursor, sized to its text (again, when the text changed).
void show_tip()
{
    if (GetWindowTextLengthW(line.tip) == 0)
        return;
    wchar_t text[4096];
    const int n = GetWindowTextW(line.tip, text, 4096);
    HDC dc = GetDC(line.tip);
    HGDIOBJ old = SelectObject(dc, dialog_font());
    RECT r{0, 0, 0, 0};
    DrawTextW(dc, text, n, &r, DT_CALCRECT | DT_NOPREFIX);
    SelectObject(dc, old);
    ReleaseDC(line.tip, dc);
    POINT at;
    GetCursorPos(&at);
    if (line.tip_shown) { // where it is
        RECT now;
        GetWindowRect(line.tip, &now);
        at = POINT{now.left, now.top - 20};
    }
    SetWindowPos(line.tip, HWND_TOPMOST, at.x, at.y + 20, r.right + 10, r.bottom + 6,
                 SWP_NOACTIVATE | SWP_SHOWWINDOW);
    InvalidateRect(line.tip, nullptr, TRUE);
    line.tip_shown = true;
}

void hide_tip()
{
    KillTimer(line.self, TIP_TIMER);
    ShowWindow(line.tip, SW_HIDE);
    line.tip_shown = false;
}

LRESULT CALLBACK tip_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT r;
        GetClientRect(hwnd, &r);
        FillRect(dc, &r, GetSysColorBrush(COLOR_INFOBK));
        wchar_t text[4096];
        const int n = GetWindowTextW(hwnd, text, 4096);
        HGDIOBJ old = SelectObject(dc, dialog_font());
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
        InflateRect(&r, -4, -2);
        DrawTextW(dc, text, n, &r, DT_NOPREFIX);
        SelectObject(dc, old);
        EndPaint(hwnd, &ps);
        return 0;
    }
    if (msg == WM_NCHITTEST)
        return HTTRANSPARENT;
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

LRESULT CALLBACK line_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_PAINT:
        // A language switch repaints the dialog: the words follow right after (the buttons'
        // captions are not changed while painting).
        if (win32::ui_german() != line.german)
            PostMessageW(hwnd, WM_TIMER, TICK_TIMER, 0);
        paint();
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_SIZE:
        place_buttons();
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_TIMER:
        if (wParam == TIP_TIMER) {
            KillTimer(hwnd, TIP_TIMER);
            show_tip();
        } else {
            turn_queue();
            refresh();
            // The tooltip goes with the cursor, also when no WM_MOUSELEAVE came (another window
            // came over the line).
            POINT at;
            RECT r;
            GetCursorPos(&at);
            GetWindowRect(hwnd, &r);
            if (line.tip_shown && !PtInRect(&r, at))
                hide_tip();
        }
        return 0;
    case WM_MOUSEMOVE:
        if (!line.tip_shown) {
            TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, hwnd, 0};
            TrackMouseEvent(&track);
            SetTimer(hwnd, TIP_TIMER, TIP_DELAY_MS, nullptr);
        }
        return 0;
    case WM_MOUSELEAVE:
    case WM_LBUTTONDOWN:
        hide_tip();
        return 0;
    case WM_RUNENDED: // a queue item's run
        turn_queue();
        refresh();
        return 0;
    case WM_COMMAND:
        if (HIWORD(wParam) == BN_CLICKED) {
            const int id = LOWORD(wParam);
            if (id == win32::STATUS_RUNS_ID) {
                win32::open_runs_window(line.dialog);
                return 0;
            }
            if (id == win32::STATUS_QUEUE_ID) {
                win32::open_queue_window(line.dialog);
                return 0;
            }
            const WPARAM action = id == win32::STATUS_WATCH_ID ? STATUS_WATCH
                                  : line.chain_running         ? STATUS_STOP
                                                               : STATUS_CHAIN;
            SendMessageA(line.dialog, WM_STATUSACTION, action, 0);
            line.version = ~0UL; // the outcome at once
            refresh();
        }
        return 0;
    case WM_DESTROY:
        KillTimer(hwnd, TICK_TIMER);
        if (HWND runs = win32::runs_window())
            DestroyWindow(runs);
        if (HWND queue = win32::queue_window())
            DestroyWindow(queue);
        hide_tip();
        DestroyWindow(line.tip);
        line = Line{};
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

bool register_classes(HINSTANCE instance)
{
    WNDCLASSW wc{};
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.lpfnWndProc = line_proc;
    wc.lpszClassName = L"KavshStatus";
    if (!RegisterClassW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        return false;
    wc.lpfnWndProc = tip_proc;
    wc.lpszClassName = L"KavshTip";
    wc.style = CS_SAVEBITS;
    return RegisterClassW(&wc) || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

} // namespace

namespace win32 {

void attach_status_line(HWND dlg)
{
    if (line.self || !GetDlgItem(dlg, IDC_SOURCE))
        return;
    const HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(dlg, GWLP_HINSTANCE));
    if (!register_classes(instance))
        return;
    RECT client, strip{0, 0, 0, STATUS_LINE_DLU};
    GetClientRect(dlg, &client);
    MapDialogRect(dlg, &strip);
    line.dialog = dlg;
    line.tip = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, L"KavshTip",
                               L"", WS_POPUP | WS_BORDER, 0, 0, 0, 0, dlg, nullptr, instance, nullptr);
    // A control parent: Tab goes from the template's controls to the Runs button.
    line.self = CreateWindowExW(WS_EX_CONTROLPARENT, L"KavshStatus", L"",
                                WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0,
                                client.bottom - strip.bottom, client.right, strip.bottom, dlg,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(STATUS_LINE_ID)),
                                instance, nullptr);
    if (!line.self)
        return;
    // Chain and Watch are no tab stops: F5 and F6 reach them from anywhere in the dialog. Watch
    // looks pressed while watching is on (a push-like check box the line checks, never a click).
    for (HWND *button : {&line.chain, &line.watch, &line.runs, &line.queue}) {
        const int id = button == &line.chain   ? STATUS_CHAIN_ID
                       : button == &line.watch ? STATUS_WATCH_ID
                       : button == &line.runs  ? STATUS_RUNS_ID
                                               : STATUS_QUEUE_ID;
        const DWORD stop = id == STATUS_RUNS_ID || id == STATUS_QUEUE_ID ? WS_TABSTOP : 0;
        const DWORD visible = id == STATUS_QUEUE_ID ? 0 : WS_VISIBLE; // (turn_queue shows it)
        const DWORD kind = id == STATUS_WATCH_ID ? BS_CHECKBOX | BS_PUSHLIKE : BS_PUSHBUTTON;
        *button = CreateWindowExW(0, L"BUTTON", L"", WS_CHILD | visible | kind | stop, 0, 0,
                                  0, 0, line.self, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                  instance, nullptr);
        SendMessageW(*button, WM_SETFONT, reinterpret_cast<WPARAM>(dialog_font()), FALSE);
    }
    place_buttons();
    turn_queue(); // the queue as loaded: no window for its items
    refresh();
    SetTimer(line.self, TICK_TIMER, TICK_MS, nullptr);
}

} // namespace win32
