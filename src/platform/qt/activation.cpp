/*
 * Asks for a window to be activated on behalf of a launch token, by a route that depends on the Qt
 * platform in use. On Wayland the token sits in the environment just for the length of the
 * activation call; on X it is escaped into a removal message, cut into client messages and
 * broadcast on the root window before the ordinary activation. Other platforms get the plain
 * activation alone.
 */
#include "platform/qt/activation.h"

#include <QGuiApplication>
#include <QWidget>

#ifdef KAVSH_HAVE_XCB
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#include <cstdlib>
#include <cstring>
#endif

namespace kavsh_qt {
namespace {

#ifdef KAVSH_HAVE_XCB
// Waits for the server's answer, creating the atom if it does not exist yet. A failed request
// gives no reply and comes back as XCB_ATOM_NONE, which the caller must check.
xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    xcb_intern_atom_reply_t *r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(r);
    return a;
}

// Broadcasts a startup notification message on the root window in 20-byte pieces, from a
// window of our own, as launchers and toolkits do.
void send_startup_message(const QByteArray &message)
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *c = x11 ? x11->connection() : nullptr;
    if (!c)
        return;
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (!screen)
        return;
    const xcb_atom_t begin = atom(c, "_NET_STARTUP_INFO_BEGIN"), more = atom(c, "_NET_STARTUP_INFO");
    if (begin == XCB_ATOM_NONE || more == XCB_ATOM_NONE)
        return;
    const xcb_window_t from = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, from, screen->root, -100, -100, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    // The closing zero byte is part of the message and tells receivers where it ends. "remove:
    // ID=" is 11 bytes, so an ID of 9 makes 21 with the zero: one full piece, then a second that
    // carries just the zero.
    const QByteArray text = message + '\0';
    for (int at = 0; at < text.size(); at += 20) {
        xcb_client_message_event_t ev;
        std::memset(&ev, 0, sizeof ev);
        ev.response_type = XCB_CLIENT_MESSAGE;
        ev.format = 8;
        ev.window = from;
        // Receivers join the pieces by their window, so each carries the same one, and the first
        // type marks where a message starts.
        ev.type = at == 0 ? begin : more;
        std::memcpy(ev.data.data8, text.constData() + at, size_t(qMin(20, int(text.size()) - at)));
        xcb_send_event(c, 0, screen->root, XCB_EVENT_MASK_PROPERTY_CHANGE, reinterpret_cast<const char *>(&ev));
    }
    xcb_destroy_window(c, from);
    xcb_flush(c);
}
#endif

} // namespace

QByteArray startup_remove_message(const std::string &id)
{
    QByteArray out("remove: ID=");
    for (char ch : id) {
        if (ch == ' ' || ch == '"' || ch == '\\')
            out += '\\';
        out += ch;
    }
    return out;
}

void activate_with_token(QWidget *w, const std::string &token)
{
    const QString platform = QGuiApplication::platformName();
    if (platform.startsWith(QLatin1String("wayland"))) {
        // Qt's Wayland plugin activates with the token it finds here; it takes it out only where
        // the compositor offers activation.
        qputenv("XDG_ACTIVATION_TOKEN", QByteArray::fromStdString(token));
        w->activateWindow();
        qunsetenv("XDG_ACTIVATION_TOKEN");
        return;
    }
#ifdef KAVSH_HAVE_XCB
    if (platform == QLatin1String("xcb"))
        send_startup_message(startup_remove_message(token));
#endif
    w->activateWindow();
}

} // namespace kavsh_qt
