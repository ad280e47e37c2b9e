#include "platform/qt/display_check.h"

#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QString>
#include <QStringList>

#include <cstdlib>
#include <sys/stat.h>

#ifdef KAVSH_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace kavsh_qt {
namespace {

bool non_empty(const char *s) { return s && *s; }

#ifdef KAVSH_HAVE_XCB
xcb_connection_t *g_probe = nullptr;
#endif

bool x_display_opens()
{
    const char *display = std::getenv("DISPLAY");
    if (!non_empty(display))
        return false;
#ifdef KAVSH_HAVE_XCB
    // DISPLAY may name a server that is gone or refuses us; only a real connection tells. It
    // stays open until Qt has its own: an X server whose last client leaves resets itself, and
    // Qt would wait for that.
    release_display_probe();
    xcb_connection_t *c = xcb_connect(display, nullptr);
    if (!c)
        return false;
    if (xcb_connection_has_error(c) != 0) {
        xcb_disconnect(c);
        return false;
    }
    g_probe = c;
    return true;
#else
    return true;
#endif
}

bool wayland_plugin_present()
{
    const QDir dir(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms"));
    return !dir.entryList({QStringLiteral("libqwayland*.so")}, QDir::Files).isEmpty();
}

bool wayland_socket_present()
{
    const char *name = std::getenv("WAYLAND_DISPLAY");
    if (!non_empty(name))
        return false;
    QString path = QString::fromLocal8Bit(name);
    if (!path.startsWith(QLatin1Char('/'))) {
        const char *runtime = std::getenv("XDG_RUNTIME_DIR");
        if (!non_empty(runtime))
            return false;
        path = QString::fromLocal8Bit(runtime) + QLatin1Char('/') + path;
    }
    struct stat st;
    return stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISSOCK(st.st_mode);
}

bool wayland_opens() { return wayland_socket_present() && wayland_plugin_present(); }

// One platform name as QT_QPA_PLATFORM gives it, options after ':' dropped.
bool platform_opens(const QString &entry)
{
    const QString name = entry.section(QLatin1Char(':'), 0, 0).trimmed();
    if (name == QLatin1String("xcb"))
        return x_display_opens();
    if (name.startsWith(QLatin1String("wayland")))
        return wayland_opens();
    // offscreen, minimal, vnc, eglfs, linuxfb: these bring their own screen.
    return !name.isEmpty();
}

} // namespace

bool display_available()
{
    const char *named = std::getenv("QT_QPA_PLATFORM");
    if (non_empty(named)) {
        // A list like "wayland;xcb" is tried in order by Qt; one usable entry is enough.
        const QStringList entries = QString::fromLocal8Bit(named).split(QLatin1Char(';'));
        for (const QString &e : entries)
            if (platform_opens(e))
                return true;
        return false;
    }
    if (x_display_opens())
        return true;
    if (wayland_opens()) {
        setenv("QT_QPA_PLATFORM", "wayland", 1);
        return true;
    }
    return false;
}

void release_display_probe()
{
#ifdef KAVSH_HAVE_XCB
    if (g_probe)
        xcb_disconnect(g_probe);
    g_probe = nullptr;
#endif
}

const char *no_display_message()
{
    return "kavsh: no graphical desktop found (no display could be opened); kavsh needs one, "
           "kavsh-script runs the program without a display";
}

} // namespace kavsh_qt
