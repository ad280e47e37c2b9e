#include "platform/qt/qt_frontend.h"

#include "platform/qt/activation.h"
#include "platform/qt/accessible.h"
#include "platform/qt/boxes.h"
#include "platform/qt/help.h"
#include "platform/qt/keyboard.h"
#include "platform/qt/metrics.h"
#include "platform/qt/registry.h"
#include "platform/qt/runs_view.h"
#include "platform/qt/startup_speed.h"
#include "platform/qt/widgets.h"

#include "platform/os/handover.h"
#include "platform/os/notices.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>
#include <QWindow>


namespace kavsh_qt {
namespace {

void (*g_first_shown)(QWidget *) = nullptr;

// The dialog font: the template's, stepped down where the dialog would not fit the screen.
// Chosen when the window system first asks for the base units, and then the application font.
QFont g_dialogFont;
bool g_fontChosen = false;

const QFont &chosen_dialog_font()
{
    if (!g_fontChosen) {
        g_fontChosen = true;
        fonts_ready();
        int cx = 0, cy = 0;
        const QScreen *screen = QGuiApplication::primaryScreen();
        if (ws_dialog_template_size(&cx, &cy) && screen)
            g_dialogFont = fitting_dialog_font("MS Sans Serif", 8, cx, cy, screen->availableGeometry().size());
        else
            g_dialogFont = dialog_font("MS Sans Serif", 8);
        // Every widget, box and file dialog takes it: none lays out its text in another first.
        QApplication::setFont(g_dialogFont);
    }
    return g_dialogFont;
}

QString text_of(HWND hwnd) { return readable_text(ws_text(hwnd)); }

// A child's rectangle relative to its parent's client area.
QRect child_geometry(HWND hwnd)
{
    const RECT r = ws_window_rect(hwnd);
    HWND parent = GetParent(hwnd);
    const RECT pc = parent ? ws_client_rect_on_screen(parent) : RECT{0, 0, 0, 0};
    return QRect(r.left - pc.left, r.top - pc.top, r.right - r.left, r.bottom - r.top);
}

void place_top_level(QWidget *w, HWND hwnd)
{
    const RECT frame = ws_window_rect(hwnd);
    const RECT client = ws_client_rect_on_screen(hwnd);
    w->setFixedSize(client.right - client.left,
                    client.bottom - client.top + status_line_height(w));
    if (w->pos() != QPoint(frame.left, frame.top))
        w->move(frame.left, frame.top);
}

QWidget *make_control(HWND hwnd, QWidget *parent)
{
    switch (ws_kind(hwnd)) {
    case WindowKind::PushButton:
        return new PushButton(hwnd, false, parent);
    case WindowKind::DefPushButton:
        return new PushButton(hwnd, true, parent);
    case WindowKind::CheckBox:
        return new CheckBox(hwnd, parent);
    case WindowKind::RadioButton:
        return new RadioButton(hwnd, parent);
    case WindowKind::Edit:
        return new EditField(hwnd, parent);
    case WindowKind::Shade:
        return new ShadeBox(hwnd, parent);
    case WindowKind::Static:
        return new StaticText(parent);
    case WindowKind::Window:
    case WindowKind::Dialog:
        break;
    }
    return new QWidget(parent);
}

void show_text(QWidget *w, HWND hwnd)
{
    const QString t = text_of(hwnd);
    if (auto *d = dynamic_cast<DialogWindow *>(w))
        d->setWindowTitle(t);
    else if (auto *s = dynamic_cast<ShadeBox *>(w))
        s->setCaption(t);
    else if (auto *e = dynamic_cast<EditField *>(w))
        e->showBytes(ws_text(hwnd));
    else if (auto *b = dynamic_cast<QAbstractButton *>(w))
        set_caption(b, t);
    else if (auto *l = dynamic_cast<QLabel *>(w))
        l->setText(t);
}

void show_check(QWidget *w, HWND hwnd)
{
    if (auto *b = dynamic_cast<QAbstractButton *>(w)) {
        const int state = ws_check_state(hwnd);
        if (state >= 0) {
            b->setCheckable(true);
            b->setChecked(state == 1);
        }
    }
}

void created(HWND hwnd)
{
    // GetParent answers a top-level window's owner, so the child style tells them apart.
    const bool child = ws_style(hwnd) & WS_CHILD;
    QWidget *w = nullptr;
    if (!child) {
        // Only a dialog becomes a window on screen; the program's hidden main window has none.
        if (ws_kind(hwnd) != WindowKind::Dialog)
            return;
        install_dialog_keyboard();
        install_accessibility();
        auto *dlg = new DialogWindow(hwnd);
        dlg->setFont(chosen_dialog_font());
        dlg->setWindowTitle(text_of(hwnd));
        attach_status_line(dlg, hwnd);
        place_top_level(dlg, hwnd);
        w = dlg;
    } else {
        QWidget *pw = widget_for(GetParent(hwnd));
        if (!pw)
            return;
        w = make_control(hwnd, pw);
        w->setGeometry(child_geometry(hwnd));
        if (auto *e = dynamic_cast<EditField *>(w)) {
            // A fixed field takes only what fits; the window system tells how much.
            if (!(ws_style(hwnd) & ES_AUTOHSCROLL))
                e->setMaxLength(int(ws_edit_capacity(hwnd)));
        }
        show_text(w, hwnd);
        show_check(w, hwnd);
        w->setEnabled(!(ws_style(hwnd) & WS_DISABLED));
        w->setVisible(ws_style(hwnd) & WS_VISIBLE);
    }
    register_widget(hwnd, w);
}

void shown(QWidget *w, HWND hwnd, bool visible)
{
    if (!w->isWindow()) {
        w->setVisible(visible);
        return;
    }
    if (visible) {
        static bool first = true;
        if (w->isMinimized())
            w->showNormal();
        else
            w->show();
        if (first) {
            first = false;
            if (g_first_shown)
                g_first_shown(w);
        }
    } else if (ws_hidden_by_owner(hwnd)) {
        // Hidden with its minimised owner: the desktop shows it as an icon on the task bar.
        if (!w->isMinimized())
            w->showMinimized();
    } else {
        w->hide();
    }
}

// Raises and activates a top-level window, restoring it when minimised, with the launcher's
// token where the desktop wants one before it lets a window come forward.
void bring_forward(QWidget *w, const std::string &token)
{
    if (w->isMinimized())
        w->showNormal();
    w->raise();
    if (token.empty())
        w->activateWindow();
    else
        activate_with_token(w, token);
}

// A text or the language may have changed what the controls of hwnd's dialog are called; the
// names are copied once the dialog is on screen.
void names_may_change(HWND hwnd)
{
    HWND dialog = ws_kind(hwnd) == WindowKind::Dialog ? hwnd : GetParent(hwnd);
    QWidget *w = widget_for(dialog);
    if (w && w->isVisible())
        refresh_accessible_names(dialog);
    // The placeholders of captionless program buttons follow the interface language.
    static bool german = ws_ui_german();
    if (w && german != ws_ui_german()) {
        german = ws_ui_german();
        for (PushButton *b : w->findChildren<PushButton *>())
            b->update();
    }
}

void window_changed(HWND hwnd, WindowChange what)
{
    SyncScope scope;
    if (what == WindowChange::Created) {
        created(hwnd);
        return;
    }
    QWidget *w = widget_for(hwnd);
    if (!w) {
        if (what == WindowChange::Destroyed)
            forget_widget(hwnd);
        return;
    }
    switch (what) {
    case WindowChange::Created:
        break;
    case WindowChange::Shown:
        shown(w, hwnd, true);
        names_may_change(hwnd);
        break;
    case WindowChange::Hidden:
        shown(w, hwnd, false);
        break;
    case WindowChange::Minimized:
        if (w->isWindow() && !w->isMinimized())
            w->showMinimized();
        break;
    case WindowChange::Restored:
        if (w->isWindow() && w->isMinimized())
            w->showNormal();
        break;
    case WindowChange::Moved:
        if (w->isWindow())
            place_top_level(w, hwnd);
        else
            w->setGeometry(child_geometry(hwnd));
        break;
    case WindowChange::Text:
        show_text(w, hwnd);
        names_may_change(hwnd);
        break;
    case WindowChange::Check:
        show_check(w, hwnd);
        break;
    case WindowChange::Focus:
        // In an inactive window this only marks the widget that gets the focus on activation.
        w->setFocus(Qt::OtherFocusReason);
        break;
    case WindowChange::Repaint:
        w->update();
        names_may_change(hwnd);
        break;
    case WindowChange::Activate:
        if (w->isWindow())
            bring_forward(w, ws_take_activation_token());
        break;
    case WindowChange::Destroyed:
        forget_widget(hwnd);
        // The widget may be inside one of its own event handlers (a close from its title bar).
        w->hide();
        w->deleteLater();
        break;
    }
}

// Hand-overs are taken only while no modal box or dialog is open: the program is inside that box
// and takes a new source once it has returned. Until then they wait in the listener, which keeps
// only a few; the socket is not watched meanwhile, and one timer looks again.
QSocketNotifier *g_handoverNotifier = nullptr;
bool g_handoverRetry = false;

void take_handovers()
{
    g_handoverRetry = false;
    HandoverRequest req;
    while (!QApplication::activeModalWidget() && handover_accept(req)) {
        ws_hand_over(req.cmdLine, req.token);
        handover_answer(req);
    }
    const bool held = QApplication::activeModalWidget() != nullptr;
    if (g_handoverNotifier)
        g_handoverNotifier->setEnabled(!held);
    if (held && !g_handoverRetry) {
        g_handoverRetry = true;
        QTimer::singleShot(100, qApp, take_handovers);
    }
}

// Watches the hand-over listener from Qt's event loop once the program listens.
void watch_handovers()
{
    if (g_handoverNotifier && g_handoverNotifier->socket() != qintptr(handover_fd())) {
        delete g_handoverNotifier; // a later run of the program listens anew
        g_handoverNotifier = nullptr;
    }
    if (g_handoverNotifier || handover_fd() < 0)
        return;
    g_handoverNotifier = new QSocketNotifier(qintptr(handover_fd()), QSocketNotifier::Read, qApp);
    QObject::connect(g_handoverNotifier, &QSocketNotifier::activated, qApp, take_handovers);
}

// Wakes the event loop when the platform's threads have a message for the program (a run ended,
// a save was counted): GetMessage takes it once wait_for_input returns.
void watch_notices()
{
    static QSocketNotifier *notifier = nullptr;
    if (notifier || notice_fd() < 0)
        return;
    notifier = new QSocketNotifier(qintptr(notice_fd()), QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] {
        // Nothing to read here: the window system's delivery clears the descriptor.
        notifier->setEnabled(false);
        QTimer::singleShot(0, qApp, [] { notifier->setEnabled(true); });
    });
}

bool wait_for_input()
{
    watch_handovers();
    // A command queued for after a menu closed runs before the wait, and the loop goes round
    // for it at once (its settings reach the disk now, not at the next event).
    QCoreApplication::sendPostedEvents();
    watch_notices();
    if (notices_pending())
        return true; // GetMessage delivers them now
    int ms = ws_wake_in_ms();
    if (ms == 0)
        return true;
    // The settings' flush may want to run later without an event (typing's deferred flush).
    static QTimer *wake = [] {
        auto *t = new QTimer(qApp);
        t->setSingleShot(true);
        QObject::connect(t, &QTimer::timeout, qApp, [] {});
        return t;
    }();
    if (ms > 0)
        wake->start(ms);
    else
        wake->stop();
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return true;
}

void base_units(int *cx, int *cy)
{
    static const BaseUnits units = kavsh_qt::base_units(chosen_dialog_font());
    *cx = units.cx;
    *cy = units.cy;
}

const FrontEnd kFrontEnd = {
    window_changed, qt_message_box, qt_file_dialog, qt_open_help, wait_for_input, base_units,
};

} // namespace

const FrontEnd *qt_frontend() { return &kFrontEnd; }

void set_first_shown(void (*hook)(QWidget *window)) { g_first_shown = hook; }


} // namespace kavsh_qt
