// Which widget shows which window: the Qt front end's one table from window handles to widgets,
// and the sync flag under which widgets copy window-system state without reporting input.
// Widgets, boxes and the front end all look windows up here; nothing here knows how a window
// is drawn.
#pragma once

#include "platform/winsys/frontend.h"

class QWidget;

namespace kavsh_qt {

// Records w as the widget of hwnd, or forgets hwnd's widget.
void register_widget(HWND hwnd, QWidget *w);
void forget_widget(HWND hwnd);

// The widget that shows hwnd (the dialog or a control), or null; and the reverse.
QWidget *widget_for(HWND hwnd);
HWND hwnd_for(const QWidget *widget);

// The widget a box or file dialog of owner is modal to: owner's own window, else the window of
// a dialog owned by it (the hidden main window has none of its own), else the active window.
QWidget *owner_widget(HWND owner);

// True while the front end copies window-system state into widgets: widgets then make no input
// calls, so showing a state never feeds it back as a person's action.
bool syncing();

// While one lives, syncing() answers true.
class SyncScope {
public:
    SyncScope();
    ~SyncScope();
    SyncScope(const SyncScope &) = delete;
    SyncScope &operator=(const SyncScope &) = delete;
};

} // namespace kavsh_qt
