#include "platform/qt/display_check.h"
#include "platform/qt/socket_probe.h"

#include <QDir>
#include <QLibraryInfo>
#include <QString>
#include <QStringList>

#include <cerrno>
#include <cstdio>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#ifdef KAVSH_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace kavsh_qt {
namespace {

// How long a display may take to accept and to answer its first request.
constexpr int kAnswerMs = 2000;

bool non_empty(const char *s) { return s && *s; }

#ifdef KAVSH_HAVE_XCB
xcb_connection_t *g_probe = nullptr;
#endif

// Closes a descriptor when it goes out of scope.
struct Fd {
    int fd = -1;
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Sends a request and answers true when the peer sends anything back within kAnswerMs.
bool answers(int fd, const void *request, std::size_t size)
{
    return probe_answers(fd, request, size, kAnswerMs);
}

// A connected non-blocking Unix stream socket to path (in the abstract namespace when
// abstract), or -1.
int unix_connect(const std::string &path, bool abstract)
{
    return probe_connect(path, abstract, kAnswerMs);
}

// A connected non-blocking TCP socket to host:port, or -1.
int tcp_connect(const std::string &host, int port)
{
    addrinfo hints = {};
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_ADDRCONFIG;
    addrinfo *list = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &list) != 0)
        return -1;
    int fd = -1;
    for (addrinfo *a = list; a && fd < 0; a = a->ai_next) {
        fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (fd >= 0 && !connect_within(fd, a->ai_addr, a->ai_addrlen, kAnswerMs)) {
            ::close(fd);
            fd = -1;
        }
    }
    ::freeaddrinfo(list);
    return fd;
}

// Connects to the X server that DISPLAY names (":N", "unix:N", "host:N", "/socket/path:N"),
// or answers -1.
int x_connect(const std::string &display)
{
    const std::size_t colon = display.rfind(':');
    if (colon == std::string::npos)
        return -1;
    const std::string host = display.substr(0, colon);
    if (!host.empty() && host[0] == '/')
        return unix_connect(host, false);
    const char *num = display.c_str() + colon + 1;
    char *end = nullptr;
    errno = 0;
    const long n = std::strtol(num, &end, 10);
    if (end == num || (*end && *end != '.') || errno || n < 0 || n > 59535)
        return -1;
    if (host.empty() || host == "unix") {
        const std::string path = "/tmp/.X11-unix/X" + std::to_string(n);
        int fd = unix_connect(path, true);
        return fd >= 0 ? fd : unix_connect(path, false);
    }
    return tcp_connect(host, int(6000 + n));
}

// Whether the X server answers the opening of a connection. The request asks for protocol
// version 0, which every server refuses with a reply: the server is seen to be there without
// becoming one of its clients (an X server resets itself when its last client leaves).
bool x_answers(const std::string &display)
{
    Fd s{x_connect(display)};
    if (s.fd < 0)
        return false;
    const std::uint16_t order = 1;
    const char byteOrder = *reinterpret_cast<const char *>(&order) ? 'l' : 'B';
    // Connection setup: byte order, unused, protocol 0.0, no authorisation, padding.
    const unsigned char setup[12] = {static_cast<unsigned char>(byteOrder), 0};
    return answers(s.fd, setup, sizeof setup);
}

bool x_display_opens()
{
    const char *display = std::getenv("DISPLAY");
    if (!non_empty(display) || !x_answers(display))
        return false;
#ifdef KAVSH_HAVE_XCB
    // The connection stays open until Qt has its own (see release_display_probe).
    release_display_probe();
    xcb_connection_t *c = xcb_connect(display, nullptr);
    if (!c)
        return false;
    if (xcb_connection_has_error(c) != 0) {
        xcb_disconnect(c);
        return false;
    }
    g_probe = c;
#endif
    return true;
}

// Whether a Wayland compositor answers on the socket that WAYLAND_DISPLAY names ("wayland-0"
// when it is unset and named is true). A socket handed over in WAYLAND_SOCKET is the
// compositor's own and is taken as it is.
bool wayland_answers(bool named)
{
    if (non_empty(std::getenv("WAYLAND_SOCKET")))
        return true;
    const char *name = std::getenv("WAYLAND_DISPLAY");
    if (!non_empty(name) && !named)
        return false;
    std::string path = non_empty(name) ? name : "wayland-0";
    if (path[0] != '/') {
        const char *runtime = std::getenv("XDG_RUNTIME_DIR");
        if (!non_empty(runtime) || runtime[0] != '/')
            return false;
        path = std::string(runtime) + "/" + path;
    }
    Fd s{unix_connect(path, false)};
    if (s.fd < 0)
        return false;
    // wl_display.sync (object 1, request 0, 12 bytes, new callback 2): the compositor answers
    // with the callback's done event.
    const std::uint32_t sync[3] = {1, (12u << 16) | 0u, 2};
    return answers(s.fd, sync, sizeof sync);
}

// Whether Qt has the platform plugin named (its file name starts with "libq" + prefix).
bool plugin_present(const QString &prefix)
{
    QStringList dirs{QLibraryInfo::path(QLibraryInfo::PluginsPath)};
    const QString extra = qEnvironmentVariable("QT_PLUGIN_PATH");
    if (!extra.isEmpty())
        dirs << extra.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    // Names compared by hand: a wildcard name filter would compile a regular expression, which
    // costs the start more than the whole folder listing.
    const QString start = QStringLiteral("libq") + prefix;
    for (const QString &d : dirs) {
        const QDir dir(d + QStringLiteral("/platforms"));
        for (const QString &name : dir.entryList(QDir::Files))
            if (name.startsWith(start) && name.endsWith(QLatin1String(".so")))
                return true;
    }
    return false;
}

enum class Check { Opens, Fails, Unknown };

// One entry of QT_QPA_PLATFORM, options after ':' ignored.
Check platform_opens(const QString &entry)
{
    const QString name = entry.section(QLatin1Char(':'), 0, 0).trimmed();
    if (name == QLatin1String("xcb"))
        return plugin_present(name) && x_display_opens() ? Check::Opens : Check::Fails;
    if (name.startsWith(QLatin1String("wayland")))
        return plugin_present(QStringLiteral("wayland")) && wayland_answers(true) ? Check::Opens : Check::Fails;
    if (name == QLatin1String("offscreen") || name == QLatin1String("minimal"))
        return plugin_present(name) ? Check::Opens : Check::Fails;
    return Check::Unknown;
}

std::string message(const std::string &why)
{
    return "kavsh: no graphical desktop found (" + why +
           "); kavsh needs one, kavsh-script runs the program without a display";
}

} // namespace

DisplayChoice choose_display()
{
    DisplayChoice choice;
    const QString named = qEnvironmentVariable("QT_QPA_PLATFORM").trimmed();
    if (!named.isEmpty()) {
        QString unknown;
        for (const QString &entry : named.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const Check c = platform_opens(entry);
            if (c == Check::Opens) {
                choice.usable = true;
                choice.platform = entry.trimmed().toStdString();
                return choice;
            }
            if (c == Check::Unknown && unknown.isEmpty())
                unknown = entry.trimmed();
        }
        choice.message = message(unknown.isEmpty()
                                     ? "no display named in QT_QPA_PLATFORM could be opened"
                                     : "QT_QPA_PLATFORM names \"" + unknown.toStdString() +
                                           "\", which kavsh cannot use");
        return choice;
    }
    if (plugin_present(QStringLiteral("xcb")) && x_display_opens()) {
        choice.usable = true;
        choice.platform = "xcb";
    } else if (plugin_present(QStringLiteral("wayland")) && wayland_answers(false)) {
        choice.usable = true;
        choice.platform = "wayland";
    } else {
        choice.message = message("no display could be opened");
    }
    return choice;
}

namespace {

QtMessageHandler g_before_start = nullptr;
int g_real_stderr = -1; // standard error while Qt's start writes into a file of its own

void on_start_message(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtFatalMsg) {
        if (g_real_stderr >= 0)
            ::dup2(g_real_stderr, 2);
        std::fprintf(stderr, "%s\n", message("the display refused the connection").c_str());
        std::fflush(nullptr);
        ::_exit(1);
    }
    if (g_before_start)
        g_before_start(type, context, text);
}

} // namespace

void begin_toolkit_start()
{
    g_before_start = qInstallMessageHandler(on_start_message);
    // Qt's messages and those of the X library it opens the display with ("Maximum number of
    // clients reached") go into a file until it is known whether Qt opened the display.
    const int held = ::memfd_create("kavsh-toolkit-start", MFD_CLOEXEC);
    g_real_stderr = held >= 0 ? ::fcntl(2, F_DUPFD_CLOEXEC, 3) : -1;
    if (g_real_stderr >= 0)
        ::dup2(held, 2);
    if (held >= 0)
        ::close(held);
}

void end_toolkit_start()
{
    qInstallMessageHandler(g_before_start);
    if (g_real_stderr < 0)
        return;
    // What was held goes to standard error now.
    const off_t size = ::lseek(2, 0, SEEK_CUR);
    char buf[4096];
    for (off_t at = 0; at < size;) {
        const ssize_t n = ::pread(2, buf, sizeof buf, at);
        if (n <= 0)
            break;
        [[maybe_unused]] ssize_t put = ::write(g_real_stderr, buf, std::size_t(n));
        at += n;
    }
    ::dup2(g_real_stderr, 2);
    ::close(g_real_stderr);
    g_real_stderr = -1;
}

void release_display_probe()
{
#ifdef KAVSH_HAVE_XCB
    if (g_probe)
        xcb_disconnect(g_probe);
    g_probe = nullptr;
#endif
}

} // namespace kavsh_qt
