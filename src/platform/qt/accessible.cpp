#include "platform/qt/accessible.h"

#include "platform/qt/registry.h"
#include "platform/qt/widgets.h"
#include "platform/winsys/accessible.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTimer>

namespace kavsh_qt {
namespace {

QString name_of(HWND hwnd) { return QString::fromStdString(ws_accessible_name(hwnd)); }

// Whether a control is shown as a child of its frame rather than of its dialog: the radio
// buttons, so that a frame's options are one group.
bool in_frame(HWND hwnd)
{
    return ws_accessible_role(hwnd) == AccessibleRole::RadioButton && ws_frame_of(hwnd);
}

// The widgets that are accessible children of parent (a dialog or a frame), in creation order;
// a dialog's window also holds what the front end adds around the template (the status line).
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
    if (QWidget *window = dialog ? widget_for(parent) : nullptr)
        for (QObject *o : window->children())
            if (o->isWidgetType() && !static_cast<QWidget *>(o)->isWindow() &&
                !hwnd_for(static_cast<QWidget *>(o)))
                out.push_back(static_cast<QWidget *>(o));
    return out;
}

const char kStatusBar[] = "kavshStatusBar";

// A line of the front end's own that says what became of the latest run.
// Its name is what it says: its own text or that of its first label.
class StatusBarInterface : public QAccessibleWidget {
public:
    explicit StatusBarInterface(QWidget *w) : QAccessibleWidget(w, QAccessible::StatusBar) {}

    QString text(QAccessible::Text t) const override
    {
        QString own = QAccessibleWidget::text(t);
        if (t != QAccessible::Name || !own.isEmpty())
            return own;
        auto *label = qobject_cast<QLabel *>(widget());
        if (!label)
            label = widget()->findChild<QLabel *>();
        return label ? label->text() : own;
    }
};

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

// A push button, check box or radio button (Qt's own would make a radio button without Qt's
// exclusivity a check box, and toggle a check box without the click the window system must
// get): its action is a click; a radio button is a child of its frame; a push button's
// description is its tooltip as the program words it (what it starts, on which file).
class ButtonInterface : public NamedInterface {
public:
    ButtonInterface(QWidget *w, QAccessible::Role role) : NamedInterface(w, role) {}

    QString text(QAccessible::Text t) const override
    {
        HWND hwnd = hwnd_for(widget());
        if (t == QAccessible::Description && hwnd) {
            const QString tip = QString::fromStdString(ws_tooltip(hwnd));
            if (!tip.isEmpty())
                return tip;
        }
        return NamedInterface::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = NamedInterface::state();
        if (role() == QAccessible::PushButton) {
            s.pressed = button()->isDown();
        } else {
            s.checkable = true;
            s.checked = button()->isChecked();
        }
        return s;
    }
    QAccessibleInterface *parent() const override
    {
        HWND hwnd = hwnd_for(widget());
        if (hwnd && in_frame(hwnd))
            if (QWidget *frame = widget_for(ws_frame_of(hwnd)))
                return QAccessible::queryAccessibleInterface(frame);
        return NamedInterface::parent();
    }
    QStringList actionNames() const override
    {
        QStringList names;
        if (widget()->isEnabled())
            names << (role() == QAccessible::PushButton ? pressAction() : toggleAction());
        return names + NamedInterface::actionNames();
    }
    void doAction(const QString &action) override
    {
        if (action != pressAction() && action != toggleAction()) {
            NamedInterface::doAction(action);
            return;
        }
        // The click is queued, as Qt's own buttons do: a box or file dialog it opens runs its own
        // loop, and the screen reader's call must not wait until that is closed.
        if (widget()->isEnabled())
            QTimer::singleShot(0, button(), [b = QPointer<QAbstractButton>(button())] {
                if (b && b->isEnabled())
                    b->click();
            });
    }

private:
    QAbstractButton *button() const { return static_cast<QAbstractButton *>(widget()); }
};

QAccessibleInterface *interface_for(const QString &, QObject *object)
{
    if (object->isWidgetType() && object->property(kStatusBar).toBool())
        return new StatusBarInterface(static_cast<QWidget *>(object));
    if (auto *d = dynamic_cast<DialogWindow *>(object))
        return new ContainerInterface(d, QAccessible::Dialog);
    if (auto *s = dynamic_cast<ShadeBox *>(object))
        return new ContainerInterface(s, QAccessible::Grouping);
    if (auto *r = dynamic_cast<RadioButton *>(object))
        return new ButtonInterface(r, QAccessible::RadioButton);
    if (auto *c = dynamic_cast<CheckBox *>(object))
        return new ButtonInterface(c, QAccessible::CheckBox);
    if (auto *b = dynamic_cast<PushButton *>(object))
        return new ButtonInterface(b, QAccessible::PushButton);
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

void mark_status_bar(QWidget *line)
{
    line->setProperty(kStatusBar, true);
    // An interface made while the widget was built knew nothing of it: the next one will.
    if (QAccessibleInterface *made = QAccessible::queryAccessibleInterface(line);
        made && made->role() != QAccessible::StatusBar)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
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
