#include "platform/win32/bwcc.h"

#include "platform/win32/dialog.h"

#include <algorithm>
#include <string>

namespace {

const COLORREF kSteel = RGB(0xc0, 0xc4, 0xc8);
const COLORREF kSteelShade = RGB(0xb2, 0xb5, 0xb9); // the steel a little darker
const COLORREF kShadow = RGB(0x70, 0x76, 0x7c);
const COLORREF kDarkShadow = RGB(0x20, 0x22, 0x24);
const COLORREF kLight = RGB(0xf4, 0xf6, 0xf8);
const COLORREF kTick = RGB(0x00, 0x78, 0x28);
const COLORREF kChosen = RGB(0x10, 0x30, 0x90);

// The three kinds, each class with a window procedure of its own, so a message never asks for
// the window's class name.
enum Kind { SHADE, CHECK, RADIO };

// The pens and the brush the buttons draw with, made on first use and kept for the process.
HPEN pen_of(COLORREF c)
{
    static struct {
        COLORREF colour;
        HPEN pen;
    } pens[8];
    for (auto &p : pens) {
        if (!p.pen)
            p = {c, CreatePen(PS_SOLID, 1, c)};
        if (p.colour == c && p.pen)
            return p.pen;
    }
    return static_cast<HPEN>(GetStockObject(BLACK_PEN)); // not reached: five colours are used
}

HBRUSH brush_of(COLORREF c)
{
    static HBRUSH chosen = CreateSolidBrush(kChosen), shadow = CreateSolidBrush(kShadow);
    return c == kChosen ? chosen : shadow;
}

// Window extra bytes of every class: the check state, the font the dialog set, a press going on.
enum { EXTRA_CHECK = 0, EXTRA_FONT = sizeof(LONG_PTR), EXTRA_PRESSED = 2 * sizeof(LONG_PTR),
       EXTRA_BYTES = 3 * sizeof(LONG_PTR) };

void fill(HDC dc, int l, int t, int r, int b, COLORREF c) // r and b exclusive
{
    RECT rc{l, t, r, b};
    SetBkColor(dc, c);
    ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &rc, nullptr, 0, nullptr);
}
void hline(HDC dc, int x1, int x2, int y, COLORREF c) { fill(dc, x1, y, x2 + 1, y + 1, c); }
void vline(HDC dc, int x, int y1, int y2, COLORREF c) { fill(dc, x, y1, x + 1, y2 + 1, c); }

// A sunken edge around r (right and bottom inclusive) and the dark inner line along its top
// and left.
void sunken(HDC dc, const RECT &r, COLORREF inner)
{
    hline(dc, r.left, r.right, r.top, kShadow);
    vline(dc, r.left, r.top, r.bottom, kShadow);
    hline(dc, r.left, r.right, r.bottom, kLight);
    vline(dc, r.right, r.top, r.bottom, kLight);
    hline(dc, r.left + 1, r.right - 1, r.top + 1, inner);
    vline(dc, r.left + 1, r.top + 1, r.bottom - 1, inner);
}

std::wstring text_of(HWND hwnd)
{
    wchar_t buffer[512];
    const int n = GetWindowTextW(hwnd, buffer, sizeof buffer / sizeof buffer[0]);
    return std::wstring(buffer, static_cast<std::size_t>(n > 0 ? n : 0));
}

HGDIOBJ select_font(HWND hwnd, HDC dc)
{
    HFONT font = reinterpret_cast<HFONT>(GetWindowLongPtrW(hwnd, EXTRA_FONT));
    return SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(DEFAULT_GUI_FONT));
}

// The caption left-aligned and centred vertically in r, with a dotted frame when focused.
void label(HWND hwnd, HDC dc, RECT r, bool focused)
{
    const std::wstring text = text_of(hwnd);
    if (text.empty())
        return;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, IsWindowEnabled(hwnd) ? RGB(0, 0, 0) : kShadow);
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r,
              DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    if (focused) {
        RECT m = r;
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &m,
                  DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_CALCRECT);
        const int h = m.bottom - m.top;
        m.top = r.top + (r.bottom - r.top - h) / 2;
        m.bottom = m.top + h;
        m.left -= 1;
        m.right = std::min<LONG>(m.right + 1, r.right);
        SetBkColor(dc, kSteel);
        SetTextColor(dc, RGB(0, 0, 0));
        DrawFocusRect(dc, &m);
    }
}

int indicator_side(int w, int h) { return std::clamp(std::min(h, w) - 1, 6, 13); }

void paint_shade(HWND hwnd, HDC dc, const RECT &c)
{
    fill(dc, 0, 0, c.right, c.bottom, kSteel);
    sunken(dc, RECT{0, 0, c.right - 1, c.bottom - 1}, kSteelShade);
    const std::wstring text = text_of(hwnd);
    if (text.empty())
        return;
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    const int pad = std::max(3, static_cast<int>(tm.tmAveCharWidth) / 2);
    RECT tr{pad, 1, c.right - pad, 1 + tm.tmHeight};
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &tr,
              DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
}

void paint_check(HWND hwnd, HDC dc, const RECT &c, bool checked, bool focused)
{
    fill(dc, 0, 0, c.right, c.bottom, kSteel);
    const int s = indicator_side(c.right, c.bottom);
    const RECT box{0, (c.bottom - s) / 2, s - 1, (c.bottom - s) / 2 + s - 1};
    fill(dc, box.left, box.top, box.right + 1, box.bottom + 1,
         IsWindowEnabled(hwnd) ? RGB(0xff, 0xff, 0xff) : kSteel);
    sunken(dc, box, kDarkShadow);
    if (checked) {
        HGDIOBJ old = SelectObject(dc, pen_of(IsWindowEnabled(hwnd) ? kTick : kShadow));
        const int x0 = box.left + s / 4, y0 = box.top + s / 2;
        const int x1 = box.left + s * 2 / 5, y1 = box.bottom - s / 4;
        const int x2 = box.right - s / 5, y2 = box.top + s / 4;
        for (int d = 0; d < 2; ++d) {
            MoveToEx(dc, x0, y0 + d, nullptr);
            LineTo(dc, x1, y1 + d);
            LineTo(dc, x2, y2 + d);
        }
        SelectObject(dc, old);
    }
    const int gap = std::max(3, s / 3);
    label(hwnd, dc, RECT{s + gap, 0, c.right, c.bottom}, focused);
    if (focused && text_of(hwnd).empty()) {
        RECT f{std::max<LONG>(box.left - 1, 0), std::max<LONG>(box.top - 1, 0),
               std::min<LONG>(box.right + 2, c.right), std::min<LONG>(box.bottom + 2, c.bottom)};
        DrawFocusRect(dc, &f);
    }
}

void paint_radio(HWND hwnd, HDC dc, const RECT &c, bool on, bool focused)
{
    fill(dc, 0, 0, c.right, c.bottom, kSteel);
    const int s = indicator_side(c.right, c.bottom) | 1; // odd: the diamond has a centre pixel
    const int h = s / 2, cx = h, cy = c.bottom / 2;
    const POINT top{cx, cy - h}, right{cx + h, cy}, bottom{cx, cy + h}, left{cx - h, cy};
    HGDIOBJ oldPen = GetCurrentObject(dc, OBJ_PEN);
    auto edge = [dc](POINT a, POINT b, COLORREF colour) {
        SelectObject(dc, pen_of(colour));
        MoveToEx(dc, a.x, a.y, nullptr);
        LineTo(dc, b.x, b.y);
        SetPixel(dc, b.x, b.y, colour); // LineTo leaves the end point out
    };
    // Lit from the top left: light upper edges, dark lower edges; the other way when chosen.
    edge(left, top, on ? kShadow : kLight);
    edge(top, right, on ? kShadow : kLight);
    edge(right, bottom, on ? kLight : kDarkShadow);
    edge(bottom, left, on ? kLight : kDarkShadow);
    if (on && h > 2) {
        const int d = h - std::max(1, h / 2);
        const POINT inner[4] = {{cx, cy - d}, {cx + d, cy}, {cx, cy + d}, {cx - d, cy}};
        const COLORREF colour = IsWindowEnabled(hwnd) ? kChosen : kShadow;
        SelectObject(dc, pen_of(colour));
        HGDIOBJ oldBrush = SelectObject(dc, brush_of(colour));
        Polygon(dc, inner, 4);
        SelectObject(dc, oldBrush);
    }
    SelectObject(dc, oldPen);
    const int gap = std::max(3, s / 3);
    label(hwnd, dc, RECT{s + gap, 0, c.right, c.bottom}, focused);
}

bool is_radio(HWND hwnd)
{
    wchar_t cls[16];
    return GetClassNameW(hwnd, cls, 16) && lstrcmpiW(cls, L"BorRadio") == 0;
}

// A click: a check box toggles, a radio button is chosen and clears the other radio buttons of
// its group; then the parent hears BN_CLICKED.
void click(Kind kind, HWND hwnd)
{
    if (!IsWindowEnabled(hwnd))
        return;
    if (kind == RADIO) {
        HWND parent = GetParent(hwnd);
        // The group: from the child that opens it (WS_GROUP, or the first) to the next opener.
        HWND first = hwnd;
        while (!(GetWindowLongPtrW(first, GWL_STYLE) & WS_GROUP)) {
            HWND prev = GetWindow(first, GW_HWNDPREV);
            if (!prev)
                break;
            first = prev;
        }
        for (HWND c = first; c; c = GetWindow(c, GW_HWNDNEXT)) {
            if (c != first && (GetWindowLongPtrW(c, GWL_STYLE) & WS_GROUP))
                break;
            if (c != hwnd && is_radio(c) && SendMessageW(c, BM_GETCHECK, 0, 0))
                SendMessageW(c, BM_SETCHECK, BST_UNCHECKED, 0);
        }
        SendMessageW(hwnd, BM_SETCHECK, BST_CHECKED, 0);
        (void)parent;
    } else {
        SendMessageW(hwnd, BM_SETCHECK, SendMessageW(hwnd, BM_GETCHECK, 0, 0) ? 0 : 1, 0);
    }
    SendMessageW(GetParent(hwnd), WM_COMMAND,
                 MAKEWPARAM(GetDlgCtrlID(hwnd), BN_CLICKED), reinterpret_cast<LPARAM>(hwnd));
}

LRESULT control_proc(Kind kind, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    const bool shade = kind == SHADE;
    switch (msg) {
    case WM_SETFONT:
        SetWindowLongPtrW(hwnd, EXTRA_FONT, static_cast<LONG_PTR>(wParam));
        if (LOWORD(lParam))
            InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_GETFONT:
        return GetWindowLongPtrW(hwnd, EXTRA_FONT);
    case WM_ERASEBKGND:
        return 1; // painting covers everything
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT c;
        GetClientRect(hwnd, &c);
        HGDIOBJ oldFont = select_font(hwnd, dc);
        const bool checked = GetWindowLongPtrW(hwnd, EXTRA_CHECK) != 0;
        const bool focused = GetFocus() == hwnd;
        if (shade)
            paint_shade(hwnd, dc, c);
        else if (kind == RADIO)
            paint_radio(hwnd, dc, c, checked, focused);
        else
            paint_check(hwnd, dc, c, checked, focused);
        SelectObject(dc, oldFont);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_SETTEXT:
    case WM_ENABLE: {
        const LRESULT r = DefWindowProcW(hwnd, msg, wParam, lParam);
        InvalidateRect(hwnd, nullptr, FALSE);
        return r;
    }
    case WM_NCHITTEST:
        if (shade)
            return HTTRANSPARENT; // clicks reach the controls it frames
        break;
    }
    if (shade)
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    switch (msg) {
    case WM_GETDLGCODE:
        return DLGC_BUTTON | (kind == RADIO ? DLGC_RADIOBUTTON : 0);
    case BM_GETCHECK:
        return GetWindowLongPtrW(hwnd, EXTRA_CHECK);
    case BM_SETCHECK:
        if (GetWindowLongPtrW(hwnd, EXTRA_CHECK) != static_cast<LONG_PTR>(wParam != 0)) {
            SetWindowLongPtrW(hwnd, EXTRA_CHECK, wParam != 0);
            InvalidateRect(hwnd, nullptr, FALSE);
        }
        return 0;
    case BM_CLICK:
        click(kind, hwnd);
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case WM_LBUTTONDOWN:
        SetFocus(hwnd);
        SetCapture(hwnd);
        SetWindowLongPtrW(hwnd, EXTRA_PRESSED, 1);
        return 0;
    case WM_LBUTTONUP:
        if (GetWindowLongPtrW(hwnd, EXTRA_PRESSED)) {
            SetWindowLongPtrW(hwnd, EXTRA_PRESSED, 0);
            ReleaseCapture();
            RECT c;
            GetClientRect(hwnd, &c);
            const POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
            if (PtInRect(&c, p))
                click(kind, hwnd);
        }
        return 0;
    case WM_CAPTURECHANGED:
        SetWindowLongPtrW(hwnd, EXTRA_PRESSED, 0);
        return 0;
    case WM_KEYUP:
        if (wParam == VK_SPACE)
            click(kind, hwnd);
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

LRESULT CALLBACK shade_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return control_proc(SHADE, hwnd, msg, wParam, lParam);
}
LRESULT CALLBACK check_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return control_proc(CHECK, hwnd, msg, wParam, lParam);
}
LRESULT CALLBACK radio_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return control_proc(RADIO, hwnd, msg, wParam, lParam);
}

} // namespace

namespace win32 {

bool register_bwcc_classes(HINSTANCE instance)
{
    const struct {
        const wchar_t *name;
        WNDPROC proc;
    } classes[] = {{L"BorShade", shade_proc}, {L"BorCheck", check_proc}, {L"BorRadio", radio_proc}};
    for (const auto &[name, proc] : classes) {
        WNDCLASSW wc{};
        wc.style = CS_HREDRAW | CS_VREDRAW | CS_PARENTDC;
        wc.lpfnWndProc = proc;
        wc.cbWndExtra = EXTRA_BYTES;
        wc.hInstance = instance;
        wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
        wc.lpszClassName = name;
        if (!RegisterClassW(&wc))
            return false;
    }
    return true;
}

} // namespace win32

LRESULT BWCCDefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_COPYDATA) {
        const auto *data = reinterpret_cast<const COPYDATASTRUCT *>(lParam);
        if (data && data->dwData == win32::HANDOVER_COPYDATA) {
            const std::string cmdLine(static_cast<const char *>(data->lpData), data->cbData);
            win32::take_handover(cmdLine.c_str());
            return TRUE;
        }
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}
