#include "platform/qt/session_bus.h"

#include "platform/qt/socket_probe.h"

#ifdef KAVSH_HAVE_DBUS
#include <QDBusConnection>
#endif

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace kavsh_qt {
namespace {

// How long the bus may take to accept, and to answer the opening of its authentication.
constexpr int kBusAnswerMs = 1000;

bool g_pointed_nowhere = false;
bool g_had_address = false;
std::string g_address; // the address kavsh was given, put back after Qt's start

const char kNowhere[] = "unix:path=/nonexistent/kavsh-no-session-bus";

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

// One key's value in a D-Bus address entry ("unix:path=/run/bus,guid=..."), its %XX escapes
// undone; false when the entry has no such key.
bool address_value(const std::string &entry, const std::string &key, std::string &value)
{
    const std::size_t colon = entry.find(':');
    for (std::size_t at = colon == std::string::npos ? entry.size() : colon + 1; at < entry.size();) {
        std::size_t end = entry.find(',', at);
        if (end == std::string::npos)
            end = entry.size();
        if (entry.compare(at, key.size() + 1, key + "=") == 0) {
            value.clear();
            for (std::size_t i = at + key.size() + 1; i < end; ++i) {
                if (entry[i] == '%' && i + 2 < end) {
                    value += char(std::strtol(entry.substr(i + 1, 2).c_str(), nullptr, 16));
                    i += 2;
                } else {
                    value += entry[i];
                }
            }
            return true;
        }
        at = end + 1;
    }
    return false;
}

// The bus the library would connect to, connected, or -1 when none takes the connection or
// its address is not a local socket (then the library is left to it).
int connect_bus()
{
    const char *given = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!given || !*given) {
        const std::string path = std::string(std::getenv("XDG_RUNTIME_DIR")) + "/bus";
        return probe_connect(path, false, kBusAnswerMs);
    }
    // The library tries the entries in turn and keeps the first that connects.
    const std::string address = given;
    for (std::size_t at = 0; at < address.size();) {
        std::size_t end = address.find(';', at);
        if (end == std::string::npos)
            end = address.size();
        const std::string entry = address.substr(at, end - at);
        at = end + 1;
        if (entry.empty())
            continue;
        if (entry.compare(0, 5, "unix:") != 0)
            return -1;
        std::string path;
        int fd = -1;
        if (address_value(entry, "path", path))
            fd = probe_connect(path, false, kBusAnswerMs);
        else if (address_value(entry, "abstract", path))
            fd = probe_connect(path, true, kBusAnswerMs);
        else
            return -1;
        if (fd >= 0)
            return fd;
    }
    return -1;
}

// Whether a bus that takes connections answers them: a bare AUTH, the authentication's first
// line, is answered at once with the mechanisms it offers.
bool bus_silent()
{
    const int fd = connect_bus();
    if (fd < 0)
        return false;
    const char hello[] = "\0AUTH\r\n";
    const bool answered = probe_answers(fd, hello, sizeof hello - 1, kBusAnswerMs);
    ::close(fd);
    return !answered;
}

} // namespace

void before_toolkit_bus()
{
    if (bus_known()) {
        // Qt waits on the bus without a limit while it starts (its accessibility bridge): a bus
        // that takes the connection and never answers keeps the window from appearing.
        if (!bus_silent())
            return;
        const char *given = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        g_had_address = given && *given;
        g_address = g_had_address ? given : "";
        std::fprintf(stderr, "kavsh: the session bus (%s) is not answering; kavsh goes on without it "
                             "(no notifications)\n",
                     g_had_address ? given : "$XDG_RUNTIME_DIR/bus");
    }
    // An address that cannot be connected to: the library fails at once and starts nothing.
    ::setenv("DBUS_SESSION_BUS_ADDRESS", kNowhere, 1);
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
    if (g_had_address)
        ::setenv("DBUS_SESSION_BUS_ADDRESS", g_address.c_str(), 1);
    else
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    g_pointed_nowhere = false;
}

} // namespace kavsh_qt
