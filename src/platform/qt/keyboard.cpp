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

// The dialog a widget shows or lies in, or null when it shows no window of the program's.
HWND dialog_of(const QWidget *w)
{
    HWND hwnd = hwnd_for(w);
    if (hwnd && ws_kind(hwnd) != WindowKind::Dialog)
        hwnd = GetParent(hwnd);
    return hwnd && ws_kind(hwnd) == WindowKind::Dialog ? hwnd : nullptr;
}

class DialogKeys : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType() || syncing())
            return false;
        HWND dialog = dialog_of(static_cast<QWidget *>(watched));
        DialogKey key;
        if (!dialog || !dialog_key(static_cast<QKeyEvent *>(event), &key))
            return false;
        // The key reached the widget that has Qt's focus: that is where the person's focus is,
        // should a focus change not have been reported yet (one made while inactive).
        HWND target = hwnd_for(static_cast<QWidget *>(watched));
        if (target != dialog && GetFocus() != target)
            ws_focus(target);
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
