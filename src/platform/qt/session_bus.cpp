#include "platform/qt/session_bus.h"

#ifdef KAVSH_HAVE_DBUS
#include <QDBusConnection>
#endif

#include <cstdlib>
#include <string>
#include <sys/stat.h>

namespace kavsh_qt {
namespace {

bool g_pointed_nowhere = false;

// Whether the D-Bus library would find a session bus without starting one.
bool bus_known()
{
    if (const char *address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address)
        return true;
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat st;
    return runtime && *runtime == '/' && ::stat((std::string(runtime) + "/bus").c_str(), &st) == 0 &&
           S_ISSOCK(st.st_mode);
}

} // namespace

void before_toolkit_bus()
{
    if (bus_known())
        return;
    // An address that cannot be connected to: the library fails at once and starts nothing.
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/kavsh-no-session-bus", 1);
    g_pointed_nowhere = true;
}

void after_toolkit_bus()
{
    if (!g_pointed_nowhere)
        return;
#ifdef KAVSH_HAVE_DBUS
    // Qt keeps its session-bus connection, failed or not, for the rest of the run.
    (void)QDBusConnection::sessionBus().isConnected();
#endif
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    g_pointed_nowhere = false;
}

} // namespace kavsh_qt
