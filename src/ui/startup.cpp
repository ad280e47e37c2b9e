#include "ui/startup.h"

#include "config/settings.h"
#include "core/lang.h"
#include "ui/dialog.h"
#include "ui/language.h"
#include "resource.h"

const char *myCmdLine = "";
HINSTANCE hInst;
HWND hWndMain;
HWND hDialogBox;
HGLOBAL hdlgr;
FARPROC lpModelessProc;
SETUPDATA SetUpData;

// Where the settings stand: a failed start never read them, so writing the empty working state
// would wipe the stored ones; once written at shutdown they are not written again.
enum { SETTINGS_UNREAD, SETTINGS_LOADED, SETTINGS_WRITTEN };
static int settings_state = SETTINGS_UNREAD;

static const char caption[] = "KAV Shell";

void settings_loaded(void)
{
    if (settings_state == SETTINGS_UNREAD)
        settings_state = SETTINGS_LOADED;
}

int WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, const char *lpszCmdLine, int cmdShow)
{
    // A second start ends at once and leaves every value of the running one alone.
    if (!hPrevInstance)
        myCmdLine = lpszCmdLine ? lpszCmdLine : "";
    if (!InitKav(hInstance, hPrevInstance, lpszCmdLine, cmdShow))
        return 0;

    MSG msg = {};
    while (GetMessage(&msg, 0, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return static_cast<int>(msg.wParam);
}

int InitKav(HINSTANCE hInstance, HINSTANCE hPrevInstance, const char *lpszCmdLine, int cmdShow)
{
    (void)lpszCmdLine;
    if (hPrevInstance)
        return 0;
    if (!InitKavFirst(hInstance))
        return 0;
    return InitKavEvery(hInstance, cmdShow);
}

int InitKavFirst(HINSTANCE hInstance)
{
    if (!LoadString(hInstance, IDS_APPNAME, SetUpData.szAppName, sizeof SetUpData.szAppName))
        return 0;

    WNDCLASS wcKavClass = {};
    wcKavClass.style = CS_HREDRAW | CS_VREDRAW;
    wcKavClass.lpfnWndProc = HANDLEMAINWINDOW;
    wcKavClass.cbClsExtra = 0;
    wcKavClass.cbWndExtra = 0;
    wcKavClass.hInstance = hInstance;
    wcKavClass.hIcon = LoadIcon(hInstance, IDI_KAVSH);
    wcKavClass.hCursor = LoadCursor(0, IDC_ARROW);
    wcKavClass.hbrBackground = reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wcKavClass.lpszMenuName = nullptr;
    wcKavClass.lpszClassName = SetUpData.szAppName;
    return RegisterClass(&wcKavClass) != 0;
}

int InitKavEvery(HINSTANCE hInstance, int cmdShow)
{
    (void)cmdShow; // the main window is never shown; the dialog shows itself
    hInst = hInstance;
    hWndMain = CreateWindow(SetUpData.szAppName, SetUpData.szAppName,
                            WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 7, 17, 298, 222, 0, 0,
                            hInstance, nullptr);
    if (!hWndMain)
        return 0;
    lpModelessProc = MakeProcInstance(HANDLEMAINDIALOG, hInst);
    if (!lpModelessProc)
        return 0;
    return InitMainDialog(hWndMain);
}

// The start-up errors: English only, stop icon, OK, owned by the main window.
static void startup_error(HWND hWnd, UINT id)
{
    char text[80];
    load_text(id, text, sizeof text);
    MessageBox(hWnd, text, caption, MB_ICONSTOP | MB_OK);
}

// Gives the template back and forgets it.
static void release_template(void)
{
    GlobalUnlock(hdlgr);
    FreeResource(hdlgr);
    hdlgr = 0;
}

int InitMainDialog(HWND hWnd)
{
    HRSRC res = FindResource(hInst, MAKEINTRESOURCE(IDD_MAIN), RT_DIALOG);
    hdlgr = res ? LoadResource(hInst, res) : 0;
    if (!hdlgr) {
        startup_error(hWnd, IDS_NO_RESOURCE);
        return 0;
    }
    const DLGTEMPLATE *tmpl = static_cast<const DLGTEMPLATE *>(LockResource(hdlgr));
    if (!tmpl) {
        startup_error(hWnd, IDS_NO_LOCK);
        FreeResource(hdlgr);
        hdlgr = 0;
        return 0;
    }
    // The dialog records itself in hDialogBox and reads the settings while it is created.
    if (!CreateDialogIndirect(hInst, tmpl, hWnd, lpModelessProc)) {
        release_template();
        hDialogBox = 0;
        settings_state = SETTINGS_UNREAD;
        startup_error(hWnd, IDS_NO_DIALOG);
        return 0;
    }
    return 1;
}

void settings_changed(void)
{
    if (settings_state == SETTINGS_LOADED)
        keep_settings();
}

void CloseKav(void)
{
    if (settings_state != SETTINGS_LOADED)
        return;
    settings_state = SETTINGS_WRITTEN;
    keep_settings();
    write_ini();
    // The dialog may be gone already, so the box has no owner.
    if (settings_save_failed)
        alert_settings_not_saved(0);
}

// Sends msg on to the dialog while it exists.
static void forward_to_dialog(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (hDialogBox && IsWindow(hDialogBox))
        SendMessage(hDialogBox, msg, wParam, lParam);
}

LRESULT HANDLEMAINWINDOW(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_DESTROY:
        CloseKav();
        PostQuitMessage(0);
        return 0;
    case WM_MOVE:
    case WM_SETFOCUS:
        forward_to_dialog(message, wParam, lParam);
        return 0;
    case WM_CLOSE:
        DestroyWindow(hWnd);
        return 0;
    case WM_QUERYENDSESSION:
        return 1;
    case WM_ENDSESSION:
        if (wParam)
            CloseKav();
        return 0;
    default:
        return BWCCDefWindowProc(hWnd, message, wParam, lParam);
    }
}
