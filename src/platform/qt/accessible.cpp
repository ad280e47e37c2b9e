#include "platform/qt/accessible.h"

#include "platform/qt/registry.h"
#include "platform/qt/widgets.h"
#include "platform/winsys/accessible.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>

namespace kavsh_qt {
namespace {

QString name_of(HWND hwnd) { return QString::fromStdString(ws_accessible_name(hwnd)); }

// Whether a control is shown as a child of its frame rather than of its dialog: the radio
// buttons, so that a frame's options are one group.
bool in_frame(HWND hwnd)
{
    return ws_accessible_role(hwnd) == AccessibleRole::RadioButton && ws_frame_of(hwnd);
}

// The widgets that are accessible children of parent (a dialog or a frame), in creation order.
QList<QWidget *> members(HWND parent)
{
    QList<QWidget *> out;
    const bool dialog = ws_kind(parent) == WindowKind::Dialog;
    HWND dlg = dialog ? parent : GetParent(parent);
    for (HWND c : ws_children(dlg)) {
        QWidget *w = widget_for(c);
        if (!w || ws_accessible_role(c) == AccessibleRole::None)
            continue;
        if (dialog ? !in_frame(c) : in_frame(c) && ws_frame_of(c) == parent)
            out.push_back(w);
    }
    return out;
}

// A widget whose name the window system derives when it is asked for.
class NamedInterface : public QAccessibleWidget {
public:
    NamedInterface(QWidget *w, QAccessible::Role role) : QAccessibleWidget(w, role) {}

    QString text(QAccessible::Text t) const override
    {
        HWND hwnd = hwnd_for(widget());
        if (t == QAccessible::Name && hwnd)
            return name_of(hwnd);
        return QAccessibleWidget::text(t);
    }
};

// The dialog and the frames: their children are the members above.
class ContainerInterface : public NamedInterface {
public:
    using NamedInterface::NamedInterface;

    QAccessible::Role role() const override
    {
        HWND hwnd = hwnd_for(widget());
        if (hwnd && ws_accessible_role(hwnd) == AccessibleRole::None)
            return QAccessible::NoRole;
        return QAccessibleWidget::role();
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        if (role() == QAccessible::NoRole)
            s.invisible = true;
        return s;
    }
    int childCount() const override { return int(kids().size()); }
    QAccessibleInterface *child(int index) const override
    {
        const QList<QWidget *> k = kids();
        return index >= 0 && index < k.size() ? QAccessible::queryAccessibleInterface(k[index]) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return child ? int(kids().indexOf(qobject_cast<QWidget *>(child->object()))) : -1;
    }
    // The child drawn on top at a point: a later one lies over an earlier one (a control over
    // its frame).
    QAccessibleInterface *childAt(int x, int y) const override
    {
        const QList<QWidget *> k = kids();
        for (auto it = k.rbegin(); it != k.rend(); ++it) {
            QAccessibleInterface *c = QAccessible::queryAccessibleInterface(*it);
            if (c && c->isValid() && c->rect().contains(x, y))
                return c;
        }
        return nullptr;
    }
    QAccessibleInterface *focusChild() const override
    {
        QWidget *f = QApplication::focusWidget();
        return f && kids().contains(f) ? QAccessible::queryAccessibleInterface(f)
                                       : QAccessibleWidget::focusChild();
    }

private:
    QList<QWidget *> kids() const
    {
        HWND hwnd = hwnd_for(widget());
        return hwnd && role() != QAccessible::NoRole ? members(hwnd) : QList<QWidget *>();
    }
};

// A radio button: a radio button of its frame's group, checked when chosen, chosen by its action
// as by a click.
class RadioInterface : public NamedInterface {
public:
    explicit RadioInterface(QWidget *w) : NamedInterface(w, QAccessible::RadioButton) {}

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = true;
        s.checked = static_cast<QAbstractButton *>(widget())->isChecked();
        return s;
    }
    QAccessibleInterface *parent() const override
    {
        HWND hwnd = hwnd_for(widget());
        if (hwnd && in_frame(hwnd))
            if (QWidget *frame = widget_for(ws_frame_of(hwnd)))
                return QAccessible::queryAccessibleInterface(frame);
        return QAccessibleWidget::parent();
    }
    QStringList actionNames() const override
    {
        QStringList names;
        if (widget()->isEnabled())
            names << toggleAction();
        return names + QAccessibleWidget::actionNames();
    }
    void doAction(const QString &action) override
    {
        if (action == toggleAction() || action == pressAction()) {
            if (widget()->isEnabled())
                static_cast<QAbstractButton *>(widget())->click();
            return;
        }
        QAccessibleWidget::doAction(action);
    }
};

QAccessibleInterface *interface_for(const QString &, QObject *object)
{
    if (auto *d = dynamic_cast<DialogWindow *>(object))
        return new ContainerInterface(d, QAccessible::Dialog);
    if (auto *s = dynamic_cast<ShadeBox *>(object))
        return new ContainerInterface(s, QAccessible::Grouping);
    if (auto *r = dynamic_cast<RadioButton *>(object))
        return new RadioInterface(r);
    return nullptr;
}

} // namespace

void install_accessibility()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(interface_for);
}

void refresh_accessible_names(HWND dialog)
{
    for (HWND c : ws_children(dialog)) {
        QWidget *w = widget_for(c);
        const QString name = name_of(c);
        if (w && w->accessibleName() != name)
            w->setAccessibleName(name);
    }
}

} // namespace kavsh_qt
