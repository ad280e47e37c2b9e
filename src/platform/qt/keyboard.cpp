#include "platform/qt/keyboard.h"

#include "platform/qt/registry.h"
#include "platform/winsys/keyboard.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace kavsh_qt {
namespace {

// The dialog key a key press stands for; false for any other key or with Ctrl, Alt or Meta held.
bool dialog_key(const QKeyEvent *e, DialogKey *key)
{
    if (e->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier))
        return false;
    const bool shift = e->modifiers() & Qt::ShiftModifier;
    switch (e->key()) {
    case Qt::Key_Tab: *key = shift ? DialogKey::BackTab : DialogKey::Tab; return true;
    case Qt::Key_Backtab: *key = DialogKey::BackTab; return true;
    case Qt::Key_Left: *key = DialogKey::Left; break;
    case Qt::Key_Up: *key = DialogKey::Up; break;
    case Qt::Key_Right: *key = DialogKey::Right; break;
    case Qt::Key_Down: *key = DialogKey::Down; break;
    case Qt::Key_Space: *key = DialogKey::Space; break;
    case Qt::Key_Return:
    case Qt::Key_Enter: *key = DialogKey::Enter; break;
    case Qt::Key_Escape: *key = DialogKey::Escape; break;
    default: return false;
    }
    return !shift; // Shift with the other keys is an ordinary key of the control
}

// The widget that shows w's window, or that of the nearest window w lies in; null for none.
QWidget *shown_window(QWidget *w)
{
    for (; w; w = w->parentWidget())
        if (hwnd_for(w))
            return w;
    return nullptr;
}

// What the front end adds to a dialog's window that Tab reaches after the template's controls
// (the status line's Runs button): focusable widgets of no window of their own.
QList<QWidget *> additions(QWidget *window)
{
    QList<QWidget *> out;
    for (QWidget *w : window->findChildren<QWidget *>())
        if (!hwnd_for(w) && shown_window(w) == window && (w->focusPolicy() & Qt::TabFocus) &&
            w->isVisible() && w->isEnabled())
            out.push_back(w);
    return out;
}

// Gives the focus to a stop of the dialog, as Tab does, and shows it there.
void enter_stop(HWND stop, Qt::FocusReason reason)
{
    if (!stop)
        return;
    ws_focus(stop);
    if (QWidget *w = widget_for(stop))
        w->setFocus(reason);
}

// Tab and Shift+Tab across the additions: after the last stop, before the first, and between
// them. Answers false when the key stays with the dialog's own stops.
bool step_through_additions(QWidget *window, HWND dialog, QWidget *target, bool forward)
{
    const QList<QWidget *> extra = additions(window);
    if (extra.isEmpty())
        return false;
    const std::vector<HWND> stops = ws_tab_stops(dialog);
    const Qt::FocusReason reason = forward ? Qt::TabFocusReason : Qt::BacktabFocusReason;
    const qsizetype at = extra.indexOf(target);
    if (at >= 0) {
        const qsizetype next = forward ? at + 1 : at - 1;
        if (next >= 0 && next < extra.size())
            extra[next]->setFocus(reason);
        else if (!stops.empty())
            enter_stop(forward ? stops.front() : stops.back(), reason);
        return true;
    }
    if (stops.empty() || GetFocus() != (forward ? stops.back() : stops.front()))
        return false;
    (forward ? extra.front() : extra.back())->setFocus(reason);
    return true;
}

class DialogKeys : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType() || syncing())
            return false;
        auto *target = static_cast<QWidget *>(watched);
        QWidget *shown = shown_window(target);
        HWND hwnd = shown ? hwnd_for(shown) : nullptr;
        HWND dialog = hwnd && ws_kind(hwnd) != WindowKind::Dialog ? GetParent(hwnd) : hwnd;
        DialogKey key;
        if (!dialog || ws_kind(dialog) != WindowKind::Dialog ||
            !dialog_key(static_cast<QKeyEvent *>(event), &key))
            return false;
        QWidget *window = widget_for(dialog);
        const bool addition = shown == window && target != window;
        if (!addition && hwnd != dialog && GetFocus() != hwnd) {
            // The key reached the widget that has Qt's focus: that is where the person's focus
            // is, should a focus change not have been reported yet (one made while inactive).
            ws_focus(hwnd);
        }
        if ((key == DialogKey::Tab || key == DialogKey::BackTab) &&
            step_through_additions(window, dialog, target, key == DialogKey::Tab))
            return true;
        if (addition)
            return false; // the other keys are the added widget's own
        // Holding Space presses once, as a button pressed and held does.
        if (key == DialogKey::Space && static_cast<QKeyEvent *>(event)->isAutoRepeat())
            return GetFocus() && ws_kind(GetFocus()) != WindowKind::Edit;
        return ws_dialog_key(dialog, key);
    }
};

} // namespace

void install_dialog_keyboard()
{
    static DialogKeys *keys = nullptr;
    if (keys || !qApp)
        return;
    keys = new DialogKeys(qApp);
    qApp->installEventFilter(keys);
}

} // namespace kavsh_qt
