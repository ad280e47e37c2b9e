/*
 * Maps window handles to the widgets showing them, and counts open SyncScopes so that event
 * handlers can tell the front end's own changes from a person's.
 */
#include "platform/qt/registry.h"

#include <QApplication>
#include <QHash>
#include <QPointer>
#include <QWidget>

namespace kavsh_qt {
namespace {

// QPointer turns null when its widget is deleted, so an entry not yet forgotten yields null, not a
// dangling pointer.
QHash<HWND, QPointer<QWidget>> g_widgets;
int g_syncDepth = 0;

} // namespace

void register_widget(HWND hwnd, QWidget *w) { g_widgets.insert(hwnd, w); }
void forget_widget(HWND hwnd) { g_widgets.remove(hwnd); }

QWidget *widget_for(HWND hwnd)
{
    auto it = g_widgets.constFind(hwnd);
    return it == g_widgets.constEnd() ? nullptr : it->data();
}

HWND hwnd_for(const QWidget *widget)
{
    for (auto it = g_widgets.constBegin(); it != g_widgets.constEnd(); ++it)
        if (it->data() == widget)
            return it.key();
    return nullptr;
}

QWidget *owner_widget(HWND owner)
{
    if (QWidget *w = widget_for(owner))
        return w->window();
    // An owner without a widget, such as the hidden main window, is represented by a window it
    // owns.
    if (owner)
        for (HWND top : ws_top_level_windows())
            if (ws_owner(top) == owner)
                if (QWidget *w = widget_for(top))
                    return w;
    return QApplication::activeWindow();
}

bool syncing() { return g_syncDepth > 0; }
SyncScope::SyncScope() { ++g_syncDepth; }
SyncScope::~SyncScope() { --g_syncDepth; }

} // namespace kavsh_qt
