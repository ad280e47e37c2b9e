/*
 * Shows the queue in one modeless window and drives it from the dialog's status line. Commands and
 * keys end in act, which changes the queue, posts a timer message to the status line and redraws;
 * the window's own timer redraws when the queue's version or the language has changed. The file's
 * w holds the handles, the row ids and the chosen item, and is reset when the window is destroyed.
 * The end record lives apart from it, so queue_turn can note an end and queue_line can tell it
 * with the window closed.
 */
#include "platform/win32/queue_window.h"

#include "platform/loader/queue.h"
#include "platform/loader/queue_runs.h"
#include "platform/win32/runs_window.h"
#include "platform/win32/controls.h"
#include "platform/win32/shown.h"
#include "platform/win32/status.h"
#include "platform/win32/utf.h"
#include "resource.h"
#include "string_table.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

enum : UINT_PTR { TICK_TIMER = 1 };
// A tick is cheap: refresh returns early while the version and the language stay the same.
enum : UINT { TICK_MS = 500 };

// The buttons above the list, in their order, and their captions.
const struct {
    int id;
    unsigned text;
} BUTTONS[] = {{win32::QUEUE_START_ID, IDS_QUEUE_START},     {win32::QUEUE_STOP_ID, IDS_QUEUE_STOP},
               {win32::QUEUE_SKIP_ID, IDS_QUEUE_SKIP},       {win32::QUEUE_RETRY_ID, IDS_QUEUE_RETRY},
               {win32::QUEUE_REMOVE_ID, IDS_QUEUE_REMOVE},   {win32::QUEUE_RETRY_FAILED_ID, IDS_QUEUE_RETRY_FAILED},
               {win32::QUEUE_SHOW_RUN_ID, IDS_QUEUE_SHOW_RUN}};
constexpr int BUTTON_COUNT = sizeof BUTTONS / sizeof BUTTONS[0];

// The state of the one window. The handles are valid from open_queue_window until WM_DESTROY puts
// the defaults back, and the choice is forgotten with them.
struct Window {
    HWND self = nullptr, dialog = nullptr, head = nullptr, list = nullptr;
    HWND buttons[BUTTON_COUNT] = {};
    HWND atOnceLabel = nullptr, atOnce = nullptr, chain = nullptr, progress = nullptr, close = nullptr;
    unsigned long version = ~0UL;
    bool german = true;
    std::vector<unsigned long> ids; // the list's items, in list order
    unsigned long chosen = 0;       // the selected item
} w;

// The queue's end as the status line tells it, until the next run starts.
struct End {
    bool any = false;
    QueueSummary summary;
    DWORD run = 0;                  // the newest run when it ended
    unsigned long count = 0;        // one up at every end
} end;

// The language is a parameter here so that text_width can measure captions in a language that is
// not being shown.
std::wstring said(unsigned id, bool german) { return win32::widen(string_in_language(id, german)); }
std::wstring said(unsigned id) { return said(id, w.german); }
HFONT dialog_font() { return win32::dialog_font_of(w.dialog); }

// Looks the item up afresh at each use, so w.chosen may name an item that has since gone. The
// answer is then null, and callers check for it.
const QueueItem *item_of(unsigned long id)
{
    for (const QueueItem &it : queue_items())
        if (it.id == id)
            return &it;
    return nullptr;
}

void relabel()
{
    SetWindowTextW(w.self, said(IDS_QUEUE_WINDOW).c_str());
    for (int i = 0; i < BUTTON_COUNT; ++i)
        SetWindowTextW(w.buttons[i], said(BUTTONS[i].text).c_str());
    SetWindowTextW(w.atOnceLabel, said(IDS_QUEUE_AT_ONCE).c_str());
    SetWindowTextW(w.chain, said(IDS_QUEUE_CHAIN).c_str());
    SetWindowTextW(w.close, said(IDS_RUNS_CLOSE).c_str());
    SetWindowTextW(w.list, said(IDS_QUEUE_ITEMS).c_str()); // its name for screen readers
    const std::wstring head = said(IDS_QUEUE_SOURCE) + L"\t" + said(IDS_QUEUE_FORMAT) + L"\t" +
                              said(IDS_QUEUE_DEST) + L"\t" + said(IDS_QUEUE_STATE);
    // The head is a list box with a single row, so the old row goes before the new one is added.
    // Its tabs fall on the same stops as the rows below.
    SendMessageW(w.head, LB_RESETCONTENT, 0, 0);
    SendMessageW(w.head, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(head.c_str()));
}

// The buttons that apply to the selected item, and to the queue, enabled.
void enable_buttons()
{
    const QueueItem *it = item_of(w.chosen);
    // With no item chosen the state reads as Waiting, which is harmless because each use of it
    // below also asks for the item itself.
    const QueueState s = it ? it->state : QueueState::Waiting;
    const bool finished = it && s != QueueState::Waiting && s != QueueState::Running;
    bool waiting = false, failed = false;
    for (const QueueItem &i : queue_items()) {
        waiting = waiting || i.state == QueueState::Waiting;
        failed = failed || i.state == QueueState::Failed;
    }
    // One entry for each button, in the order of BUTTONS. A button added or moved there needs the
    // same change here, or the wrong one is enabled.
    const bool on[BUTTON_COUNT] = {waiting && !queue_running(),
                                   it && s == QueueState::Running && !it->stopping,
                                   it && (s == QueueState::Waiting || s == QueueState::Running),
                                   finished,
                                   it && s != QueueState::Running,
                                   failed,
                                   it && it->run != 0};
    HWND focus = GetFocus();
    for (int i = 0; i < BUTTON_COUNT; ++i) {
        // A button losing its use while focused hands the focus to the list first.
        if (!on[i] && focus == w.buttons[i])
            SetFocus(w.list);
        EnableWindow(w.buttons[i], on[i]);
    }
}

// The list and the settings as the queue has them now.
void refresh(bool force)
{
    const bool german = win32::ui_german();
    const unsigned long version = queue_version();
    if (!force && version == w.version && german == w.german)
        return;
    const bool relabelled = german != w.german || force;
    w.version = version;
    w.german = german;
    if (relabelled)
        relabel();
    std::vector<unsigned long> ids;
    // Drawing is off while the list is emptied and refilled, which avoids flicker. It has to be
    // turned on again before the list is invalidated below.
    SendMessageW(w.list, WM_SETREDRAW, FALSE, 0);
    // Emptying the list loses its scroll position, so the top row is kept and set again after the
    // fill.
    const LRESULT top = SendMessageW(w.list, LB_GETTOPINDEX, 0, 0);
    SendMessageW(w.list, LB_RESETCONTENT, 0, 0);
    int chosenRow = -1;
    for (const QueueItem &it : queue_items()) {
        const std::string row = queue_file_title(it.source) + "\t" + it.format + "\t" + queue_file_title(it.dest) +
                                "\t" + queue_state_text(it, german);
        SendMessageW(w.list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(win32::widen(row.c_str()).c_str()));
        // The row is the number of ids gathered so far: with two items already listed, the chosen
        // one is row 2.
        if (it.id == w.chosen)
            chosenRow = static_cast<int>(ids.size());
        ids.push_back(it.id);
    }
    // The chosen item has gone, or none was chosen yet, so the first row takes over. With an empty
    // list chosenRow stays -1, which tells LB_SETCURSEL to select nothing.
    if (chosenRow < 0 && !ids.empty()) {
        chosenRow = 0;
        w.chosen = ids.front();
    }
    if (ids.empty())
        w.chosen = 0;
    SendMessageW(w.list, LB_SETTOPINDEX, top, 0);
    SendMessageW(w.list, LB_SETCURSEL, chosenRow, 0);
    SendMessageW(w.list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(w.list, nullptr, TRUE);
    // Row n of the list must be w.ids[n], since WM_COMMAND turns a selected row into an id this
    // way.
    w.ids = ids;
    SetWindowTextW(w.progress, win32::widen(queue_progress_text(german).c_str()).c_str());
    // Rows count from 0 and the setting from 1, so a setting of 3 selects row 2. Setting these
    // controls by message sends no change notice back, so this does not loop.
    SendMessageW(w.atOnce, CB_SETCURSEL, static_cast<WPARAM>(queue_parallel() - 1), 0);
    SendMessageW(w.chain, BM_SETCHECK, queue_chain() ? BST_CHECKED : BST_UNCHECKED, 0);
    enable_buttons();
}

// The widest of a caption in either language, in pixels of dc.
int text_width(HDC dc, unsigned id)
{
    int widest = 0;
    // A language change sets new captions without a new layout, so each width has to fit both
    // languages.
    for (bool german : {true, false}) {
        const std::wstring text = said(id, german);
        RECT r{0, 0, 0, 0};
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_CALCRECT | DT_SINGLELINE);
        widest = std::max(widest, static_cast<int>(r.right));
    }
    return widest;
}

// The controls placed for the window's size: the buttons in rows as they fit, the settings and
// the progress below them, the list's head and the list, Close at the bottom right.
void layout()
{
    RECT r;
    GetClientRect(w.self, &r);
    HDC dc = GetDC(w.self);
    // Text is measured in the font the controls use. The old font goes back into the dc before it
    // is released.
    HGDIOBJ old = SelectObject(dc, dialog_font());
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    const int pad = 6, gap = 4, line = static_cast<int>(tm.tmHeight + tm.tmExternalLeading);
    const int buttonH = line + 10, bevel = 4 * static_cast<int>(tm.tmAveCharWidth);
    const int across = static_cast<int>(r.right), height = static_cast<int>(r.bottom);
    int x = pad, y = pad;
    for (int i = 0; i < BUTTON_COUNT; ++i) {
        const int width = text_width(dc, BUTTONS[i].text) + bevel;
        // A button that would pass the right margin starts a new row. With a width of 300, one of
        // 90 at x 210 would end at 300, past 294, and wraps. The test on x keeps a button wider
        // than the window from wrapping without end.
        if (x > pad && x + width > across - pad) {
            x = pad;
            y += buttonH + gap;
        }
        MoveWindow(w.buttons[i], x, y, width, buttonH, TRUE);
        x += width + gap;
    }
    y += buttonH + gap;
    const int label = text_width(dc, IDS_QUEUE_AT_ONCE) + 2 * static_cast<int>(tm.tmAveCharWidth);
    const int box = static_cast<int>(tm.tmAveCharWidth) * 4 + GetSystemMetrics(SM_CXVSCROLL) + 8;
    const int check = text_width(dc, IDS_QUEUE_CHAIN) + GetSystemMetrics(SM_CXMENUCHECK) + 8 +
                      2 * static_cast<int>(tm.tmAveCharWidth);
    const int close = text_width(dc, IDS_RUNS_CLOSE) + bevel;
    RECT p{0, 0, 0, 0};
    // The progress is measured with five-digit counts, so its place does not shift as the real
    // numbers grow.
    const std::wstring widest = L"99999 " + said(IDS_QUEUE_OF, true) + L" 99999";
    DrawTextW(dc, widest.c_str(), static_cast<int>(widest.size()), &p, DT_CALCRECT | DT_SINGLELINE);
    SelectObject(dc, old);
    ReleaseDC(w.self, dc);
    x = pad;
    MoveWindow(w.atOnceLabel, x, y + (buttonH - line) / 2, label, line, TRUE);
    x += label + gap;
    // A combo box's height includes its dropped list, hence the eight extra lines.
    MoveWindow(w.atOnce, x, y + 1, box, buttonH + line * 8, TRUE);
    x += box + 3 * gap;
    if (x + check > across - pad) {
        x = pad;
        y += buttonH + gap;
    }
    MoveWindow(w.chain, x, y, check, buttonH, TRUE);
    x += check + 3 * gap;
    if (x + p.right > across - pad) {
        x = pad;
        y += buttonH + gap;
    }
    // The progress takes the rest of its row, but at least its measured width.
    MoveWindow(w.progress, x, y + (buttonH - line) / 2, std::max<int>(p.right, across - pad - x),
               line, TRUE);
    y += buttonH + gap;
    // The columns' tab stops, in dialog units, at fixed parts of the width.
    const int listW = across - 2 * pad, base = std::max(1, static_cast<int>(LOWORD(GetDialogBaseUnits())));
    // With a list width of 600 and a base of 8, the stops come to 90, 126 and 210. Head and list
    // get the same three, so the columns line up.
    const int stops[3] = {listW * 30 / 100 * 4 / base, listW * 42 / 100 * 4 / base,
                          listW * 70 / 100 * 4 / base};
    for (HWND list : {w.head, w.list})
        SendMessageW(list, LB_SETTABSTOPS, 3, reinterpret_cast<LPARAM>(stops));
    MoveWindow(w.head, pad, y, listW, line + 4, TRUE);
    y += line + 4;
    // Close is placed from the bottom edge up and the list fills what is left above it, though it
    // keeps two lines in a very low window, where the two may overlap.
    const int bottom = height - pad - buttonH;
    MoveWindow(w.list, pad, y, listW, std::max(line * 2, bottom - pad - y), TRUE);
    MoveWindow(w.close, across - pad - close, bottom, close, buttonH, TRUE);
    InvalidateRect(w.self, nullptr, TRUE);
}

// The selected item's latest run in the runs window; a box when the record has it no more.
void show_run()
{
    const QueueItem *it = item_of(w.chosen);
    // An item that has not run yet has run 0, and a double click or Enter can still reach here
    // with one, as those do not pass the disabled button.
    if (!it || !it->run)
        return;
    if (!win32::open_runs_window_at(w.dialog, static_cast<DWORD>(it->run)))
        MessageBoxW(w.self, said(IDS_QUEUE_RUN_GONE).c_str(), said(IDS_QUEUE_WINDOW).c_str(),
                    MB_ICONINFORMATION | MB_OK);
}

// The one way from buttons and keys to the queue. Item commands go to w.chosen; Show run and
// unknown ids leave before the redraw, as they change nothing in the queue.
void act(int id)
{
    switch (id) {
    case win32::QUEUE_START_ID: queue_start(); break;
    case win32::QUEUE_STOP_ID: queue_stop(w.chosen); break;
    case win32::QUEUE_SKIP_ID: queue_skip(w.chosen); break;
    case win32::QUEUE_RETRY_ID: queue_retry(w.chosen); break;
    case win32::QUEUE_REMOVE_ID: queue_remove(w.chosen); break;
    case win32::QUEUE_RETRY_FAILED_ID: queue_retry_failed(); break;
    case win32::QUEUE_SHOW_RUN_ID: show_run(); return;
    default: return;
    }
    // The status line runs the queue on and shows it at once.
    if (HWND line = GetDlgItem(w.dialog, win32::STATUS_LINE_ID))
        PostMessageW(line, WM_TIMER, 1, 0);
    // Forced, so the list and the buttons follow the command at once without waiting for the next
    // tick.
    refresh(true);
}

LRESULT CALLBACK queue_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_SIZE:
        layout();
        return 0;
    case WM_TIMER:
        refresh(false);
        return 0;
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        if (id == win32::QUEUE_LIST_ID) {
            if (HIWORD(wParam) == LBN_SELCHANGE) {
                const LRESULT row = SendMessageW(w.list, LB_GETCURSEL, 0, 0);
                // LB_GETCURSEL answers -1 when no row is selected, and the choice then stays as it
                // was.
                if (row >= 0 && static_cast<std::size_t>(row) < w.ids.size())
                    w.chosen = w.ids[static_cast<std::size_t>(row)];
                enable_buttons();
            } else if (HIWORD(wParam) == LBN_DBLCLK) {
                show_run();
            }
            return 0;
        }
        if (id == win32::QUEUE_AT_ONCE_ID) {
            if (HIWORD(wParam) == CBN_SELCHANGE) {
                // Row 0 of the box means one run at a time, so the row plus 1 is the setting.
                queue_set_parallel(static_cast<int>(SendMessageW(w.atOnce, CB_GETCURSEL, 0, 0)) + 1);
                refresh(true);
            }
            return 0;
        }
        if (id == win32::QUEUE_CHAIN_ID) {
            // An automatic check box has already flipped when this message comes, so its check is
            // the new setting.
            queue_set_chain(SendMessageW(w.chain, BM_GETCHECK, 0, 0) == BST_CHECKED);
            return 0;
        }
        // IsDialogMessageW turns Esc into IDCANCEL, so Esc ends here as the Close button does.
        if (id == win32::QUEUE_CLOSE_ID || id == IDCANCEL) {
            DestroyWindow(hwnd);
            return 0;
        }
        act(id);
        return 0;
    }
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    case WM_DESTROY:
        KillTimer(hwnd, TICK_TIMER);
        // The child windows go with their parent, so their handles are dropped here. From now on
        // queue_window answers null and the next open builds a new window.
        w = Window{};
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// A control of the window, in the dialog's font.
HWND child(const wchar_t *cls, DWORD style, int id)
{
    // Needs w.self and w.dialog set, so it is called after the window has been created.
    return win32::make_control(w.self, w.dialog, cls, style, id);
}

} // namespace

namespace win32 {

HWND queue_window() { return w.self && IsWindow(w.self) ? w.self : nullptr; }

void open_queue_window(HWND dlg)
{
    // An open window is restored and raised with its state kept; the rest of the function runs
    // just when there is none.
    if (HWND open = queue_window()) {
        ShowWindow(open, SW_SHOWNORMAL);
        SetForegroundWindow(open);
        return;
    }
    const HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(dlg, GWLP_HINSTANCE));
    static bool registered = false;
    if (!registered) {
        WNDCLASSW wc{};
        wc.hInstance = instance;
        wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
        wc.hbrBackground = GetSysColorBrush(COLOR_3DFACE);
        wc.hIcon = LoadIconW(instance, L"KAVSH");
        wc.lpfnWndProc = queue_proc;
        wc.lpszClassName = L"KavshQueue";
        // The class outlasts the window, so it is registered once. One that already exists counts
        // as success, and after a failure the next open tries again.
        registered = RegisterClassW(&wc) || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
        if (!registered)
            return;
    }
    RECT d;
    GetWindowRect(dlg, &d);
    // The dialog and the language are set before the controls are made, because their font and
    // captions come from them.
    w.dialog = dlg;
    w.german = ui_german();
    w.self = CreateWindowExW(WS_EX_CONTROLPARENT, L"KavshQueue", L"",
                             WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, d.left + 50, d.top + 50,
                             d.right - d.left, d.bottom - d.top, dlg, nullptr, instance, nullptr);
    if (!w.self)
        return;
    for (int i = 0; i < BUTTON_COUNT; ++i)
        w.buttons[i] = child(L"BUTTON", WS_TABSTOP | BS_PUSHBUTTON, BUTTONS[i].id);
    w.atOnceLabel = child(L"STATIC", SS_LEFT, QUEUE_AT_ONCE_LABEL_ID);
    w.atOnce = child(L"COMBOBOX", WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, QUEUE_AT_ONCE_ID);
    // The numbers go in from 1 upwards, which keeps row n - 1 equal to the setting n.
    for (int n = 1; n <= queue_parallel_max(); ++n)
        SendMessageW(w.atOnce, CB_ADDSTRING, 0,
                     reinterpret_cast<LPARAM>(std::to_wstring(n).c_str()));
    w.chain = child(L"BUTTON", WS_TABSTOP | BS_AUTOCHECKBOX, QUEUE_CHAIN_ID);
    w.progress = child(L"STATIC", SS_LEFT | SS_NOPREFIX, QUEUE_PROGRESS_ID);
    w.head = child(L"LISTBOX", LBS_USETABSTOPS | LBS_NOSEL | LBS_NOINTEGRALHEIGHT, QUEUE_HEAD_ID);
    // Disabled, the head takes neither clicks nor the focus and serves as a caption row.
    EnableWindow(w.head, FALSE);
    w.list = child(L"LISTBOX", WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_USETABSTOPS |
                                   LBS_NOINTEGRALHEIGHT,
                   QUEUE_LIST_ID);
    w.close = child(L"BUTTON", WS_TABSTOP | BS_PUSHBUTTON, QUEUE_CLOSE_ID);
    // The controls are placed and filled while the window is still hidden, so it first appears
    // complete.
    layout();
    refresh(true);
    SetTimer(w.self, TICK_TIMER, TICK_MS, nullptr);
    ShowWindow(w.self, SW_SHOWNORMAL);
    SetFocus(w.list);
}

// To be called from the message loop before a message is dispatched. Messages for other windows
// give false and go their normal way.
bool queue_window_key(MSG *msg)
{
    HWND open = queue_window();
    if (!open || (msg->hwnd != open && !IsChild(open, msg->hwnd)))
        return false;
    // The list's own keys are taken before IsDialogMessageW sees them, as it would treat Enter as
    // the default button's key.
    if (msg->message == WM_KEYDOWN && msg->hwnd == w.list &&
        (msg->wParam == VK_DELETE || msg->wParam == VK_RETURN)) {
        if (msg->wParam == VK_DELETE)
            act(QUEUE_REMOVE_ID);
        else
            show_run();
        return true;
    }
    // Enter on a button presses it, as Space does.
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) {
        // Push buttons answer with one of these two codes. The check box does not, so Enter leaves
        // it unchanged.
        const LRESULT code = SendMessageW(msg->hwnd, WM_GETDLGCODE, 0, 0);
        if (code & (DLGC_UNDEFPUSHBUTTON | DLGC_DEFPUSHBUTTON)) {
            SendMessageW(msg->hwnd, BM_CLICK, 0, 0);
            return true;
        }
    }
    return IsDialogMessageW(open, msg);
}

// Runs one turn in a fixed order: the queue moves on, a finished queue is noted, new items open
// the window, and new runs are asked to report their end. The statics carry the item count and the
// reported runs over to the next turn.
bool queue_turn(HWND dlg, HWND notify)
{
    static std::size_t items = queue_items().size(); // the queue as loaded opens no window
    static std::vector<unsigned long> told;          // the runs that tell notify of their end
    queue_set_note_language(ui_german());
    QueueSummary summary;
    // True at the queue's end, with the summary filled in. It is copied into end because
    // queue_line tells it on later calls.
    if (queue_tick(&summary)) {
        end.any = true;
        end.summary = summary;
        // The newest run is the mark: once GetLastRun gives another number, queue_line drops the
        // end's line.
        end.run = GetLastRun();
        ++end.count;
        const HWND front = GetForegroundWindow();
        // No flash when the user is already looking at the dialog or the queue window.
        // FLASHW_TIMERNOFG goes on flashing until the dialog comes to the front.
        if (front != dlg && (!queue_window() || front != queue_window())) {
            FLASHWINFO flash{};
            flash.cbSize = sizeof flash;
            flash.hwnd = dlg;
            flash.dwFlags = FLASHW_ALL | FLASHW_TIMERNOFG;
            FlashWindowEx(&flash);
        }
    }
    // Just growth opens the window: from 2 items to 5 it opens, from 5 to 3 it does not.
    if (queue_items().size() > items)
        open_queue_window(dlg);
    items = queue_items().size();
    bool busy = queue_running();
    std::vector<unsigned long> running;
    for (const QueueItem &it : queue_items())
        if (it.state == QueueState::Running) {
            busy = true;
            // A run is asked once: those in told were asked on an earlier turn, and a run of 0 is
            // not a run to ask.
            if (it.run && std::find(told.begin(), told.end(), it.run) == told.end())
                NotifyRunEnd(notify, static_cast<DWORD>(it.run));
            running.push_back(it.run);
        }
    // Replaced, not added to, so ended runs drop out and the list stays as short as the running
    // items.
    told = running;
    if (queue_window())
        refresh(false);
    return busy;
}

bool queue_line(StatusText &text, bool german)
{
    // Any newer run takes the line back, whether the queue started it or not.
    if (end.any && !queue_running() && GetLastRun() == end.run) {
        // The counts are the tail, kept whole when the line is shortened.
        text.head = string_in_language(IDS_QUEUE_END, german);
        text.tail = queue_summary_text(end.summary, german);
        text.tip = text.head + text.tail;
        // Stopped and interrupted items count as failure too: 4 done and 1 stopped still marks the
        // line failed.
        text.failed = end.summary.failed + end.summary.stopped + end.summary.interrupted > 0;
        return true;
    }
    if (queue_running()) {
        std::string frame = string_in_language(IDS_QUEUE_PROGRESS, german);
        const std::size_t at = frame.find("%1");
        if (at != std::string::npos)
            frame.replace(at, 2, queue_progress_text(german));
        // The progress goes in front of the head the caller filled in, and the answer stays false
        // because the line still tells a run.
        text.head = frame + text.head;
    }
    return false;
}

// An end counts in steps of 0x10000: at queue version 7 the first end gives 65543 and the second
// 131079.
unsigned long queue_line_version() { return queue_version() + end.count * 0x10000UL; }

} // namespace win32
