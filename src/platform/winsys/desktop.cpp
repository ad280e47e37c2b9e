// What the desktop asks of the program beyond a person's clicks: a name handed over by a second
// start or dropped onto the window, a tool button's context menu and tooltip, and the interface
// language the platform's own texts follow.
#include "platform/winsys/window_system.h"
#include "string_table.h"

#include <cstring>

namespace {

LANGID uiLanguage = LANGID_ENGLISH;
std::string activationToken;

// The dialog a push button belongs to, or null when it is no push button of a dialog.
HWND button_dialog(HWND control)
{
    if (!IsWindow(control))
        return nullptr;
    const WindowKind kind = ws_kind(control);
    if (kind != WindowKind::PushButton && kind != WindowKind::DefPushButton)
        return nullptr;
    HWND parent = GetParent(control);
    return parent && ws_kind(parent) == WindowKind::Dialog ? parent : nullptr;
}

} // namespace

bool ws_hand_over(const std::string &cmdLine, const std::string &token)
{
    const std::vector<HWND> all = ws_dialogs();
    if (all.empty())
        return false;
    activationToken = token;
    for (HWND dlg : all) {
        if (!IsWindow(dlg))
            continue;
        HWND owner = ws_owner(dlg);
        if ((owner && IsIconic(owner)) || IsIconic(dlg) || ws_hidden_by_owner(dlg))
            ws_system_command(dlg, SC_RESTORE);
        if (!cmdLine.empty() && IsWindow(dlg))
            SendMessage(dlg, WM_OPENDOCUMENT, 0, reinterpret_cast<LPARAM>(cmdLine.c_str()));
        if (IsWindow(dlg))
            ws::notify(dlg, WindowChange::Activate);
    }
    return true;
}

bool ws_has_tool_menu(HWND control)
{
    HWND dlg = button_dialog(control);
    return dlg && SendMessage(dlg, WM_TOOLMENU, static_cast<WPARAM>(ws_id(control)), TOOLMENU_QUERY) == 1;
}

bool ws_tool_command(HWND control, LPARAM command)
{
    if ((command != TOOLMENU_CHOOSE && command != TOOLMENU_NONE) || !ws_has_tool_menu(control))
        return false;
    SendMessage(button_dialog(control), WM_TOOLMENU, static_cast<WPARAM>(ws_id(control)), command);
    return true;
}

std::string ws_tooltip(HWND control)
{
    HWND dlg = button_dialog(control);
    if (!dlg)
        return std::string();
    TOOLTIPTEXT tip;
    std::memset(&tip, 0, sizeof tip);
    if (SendMessage(dlg, WM_TOOLTIPTEXT, static_cast<WPARAM>(ws_id(control)),
                    reinterpret_cast<LPARAM>(&tip)) != 1)
        return std::string();
    tip.szText[sizeof tip.szText - 1] = '\0';
    return tip.szText;
}

LANGID SetThreadUILanguage(LANGID lang)
{
    uiLanguage = (lang & 0xFF) == (LANGID_GERMAN & 0xFF) ? LANGID_GERMAN : LANGID_ENGLISH;
    return uiLanguage;
}

bool ws_ui_german() { return uiLanguage == LANGID_GERMAN; }

const char *ws_text(unsigned id)
{
    const char *text = string_in_language(id, ws_ui_german());
    return text ? text : "";
}

std::string ws_take_activation_token()
{
    std::string token;
    token.swap(activationToken);
    return token;
}
