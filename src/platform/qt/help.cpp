#include "platform/qt/help.h"

#include "platform/loader/loader.h"
#include "platform/qt/boxes.h"
#include "platform/loader/spawn.h"
#include "resource.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QUrl>

#include <climits>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace kavsh_qt {
namespace {

// How long after its start a failing opener still counts as "no viewer"; later ends belong
// to the viewer it started (a browser closed by the person), which are none of kavsh's business.
constexpr int kOpenerVerdictMs = 10000;

bool (*g_opener)(const QUrl &) = nullptr;

// Folder and last extension are dropped: "docs/kavsh.hlp" gives "kavsh.html". A null or empty name
// gives that same page. No slash is left in the result, so the page is looked for directly in a
// help folder.
QString page_name(const char *helpFile)
{
    QString base = QFileInfo(QString::fromUtf8(helpFile ? helpFile : "")).completeBaseName();
    if (base.isEmpty())
        base = QStringLiteral("kavsh");
    return base + QStringLiteral(".html");
}

bool is_absolute(const QString &path) { return path.startsWith(QLatin1Char('/')); }

// Whether one file system entry belongs to the user or root and no one else may write to it.
bool owned_and_closed(const struct stat &st)
{
    if (st.st_uid != ::geteuid() && st.st_uid != 0)
        return false;
    if (!(st.st_mode & (S_IWGRP | S_IWOTH)))
        return true;
    // A shared folder with the sticky bit, such as a root-owned /tmp with mode 1777, still passes:
    // there other users cannot rename or remove entries they do not own. Mode 0775 fails.
    return S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX);
}

void no_viewer_box(HWND owner, const QString &page)
{
    const QString text = QString::fromUtf8(ws_text(IDS_HELP_NO_VIEWER)).arg(page);
    qt_message_box(IsWindow(owner) ? owner : nullptr, text.toUtf8().constData(), "KAV Shell",
                   MB_OK | MB_ICONEXCLAMATION);
}

// The opener as an absolute path, from the absolute PATH entries only; empty when none has it.
std::string find_opener()
{
    std::string found;
    return search_path("xdg-open", found) == 0 ? found : std::string();
}

// Starts the opener on url with default signal handling and no descriptor of kavsh's but the
// standard three (standard input from /dev/null); answers its process id, or -1.
pid_t start_opener(const std::string &opener, const QUrl &url)
{
    const QByteArray target = url.toEncoded();
    char *argv[] = {const_cast<char *>(opener.c_str()), const_cast<char *>(target.constData()), nullptr};
    posix_spawn_file_actions_t files;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&files);
    posix_spawnattr_init(&attr);
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&files, 3);
    sigset_t none, all;
    sigemptyset(&none);
    every_signal(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    if (::posix_spawn(&pid, opener.c_str(), &files, &attr, argv, environ) != 0)
        pid = -1;
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&files);
    return pid;
}

// Reaps the opener when it ends; a failure in its first seconds gives the "no viewer" box.
void watch_opener(pid_t pid, HWND owner, const QString &page)
{
    auto *timer = new QTimer(QCoreApplication::instance());
    auto *clock = new QElapsedTimer;
    clock->start();
    QObject::connect(timer, &QTimer::timeout, timer, [=] {
        int status = 0;
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == 0) {
            if (clock->elapsed() > kOpenerVerdictMs)
                timer->setInterval(1000); // still reaped in the end, never a zombie
            return;
        }
        // Stopped before the box, whose own event loop would otherwise let the timer fire again on
        // a process already reaped and a clock already deleted. deleteLater is used because this
        // runs inside the timer's own signal.
        timer->stop();
        timer->deleteLater();
        // An end by signal and a failing waitpid count as failures too. Exit code 3 after two
        // seconds brings the box; after twelve seconds it does not.
        const bool failed = r < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0;
        const bool early = clock->elapsed() <= kOpenerVerdictMs;
        delete clock;
        if (failed && early)
            no_viewer_box(owner, page);
    });
    timer->start(50);
}

} // namespace

QStringList help_dirs()
{
    const QString sub = QStringLiteral("/kavsh/help");
    const QString app = QCoreApplication::applicationDirPath();
    // The order is the precedence, since the first usable page wins: beside the program, the
    // user's data folder, the system's, then the install folder. Relative paths from the
    // environment are passed over.
    QStringList dirs{app + QStringLiteral("/share") + sub, app + QStringLiteral("/../share") + sub};
    const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    const QString home = qEnvironmentVariable("HOME");
    if (is_absolute(dataHome))
        dirs << dataHome + sub;
    else if (is_absolute(home))
        dirs << home + QStringLiteral("/.local/share") + sub;
    QString dataDirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dataDirs.isEmpty())
        dataDirs = QStringLiteral("/usr/local/share:/usr/share");
    for (const QString &d : dataDirs.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        if (is_absolute(d))
            dirs << d + sub;
    dirs << QStringLiteral(KAVSH_INSTALL_DATADIR) + sub;
    // Cleaning comes first, so that "/opt/bin/../share/kavsh/help" and "/opt/share/kavsh/help"
    // count as one.
    for (QString &d : dirs)
        d = QDir::cleanPath(d);
    dirs.removeDuplicates();
    return dirs;
}

bool trusted_path(const QString &path)
{
    // realpath resolves links, so the walk below checks the folders the page really lies in.
    char resolved[PATH_MAX];
    if (!is_absolute(path) || !::realpath(QFile::encodeName(path).constData(), resolved))
        return false;
    // From the root down: "/", "/a", "/a/b", ... and the path itself.
    const std::string full = resolved;
    struct stat st;
    if (::lstat("/", &st) != 0 || !owned_and_closed(st))
        return false;
    // For "/usr/share/x" the prefixes end at i = 4, 10 and 12: "/usr", "/usr/share" and the whole
    // path.
    for (std::size_t i = 1; i <= full.size(); ++i) {
        if (i < full.size() && full[i] != '/')
            continue;
        if (::lstat(full.substr(0, i).c_str(), &st) != 0 || !owned_and_closed(st))
            return false;
    }
    return true;
}

QString find_help_page(const char *helpFile, const QStringList &dirs)
{
    const QString name = page_name(helpFile);
    for (const QString &d : dirs) {
        if (!is_absolute(d))
            continue;
        const QFileInfo fi(QDir(d).filePath(name));
        // A page that fails one of these tests does not end the search; a later folder may still
        // have one.
        if (fi.isFile() && fi.isReadable() && trusted_path(fi.absoluteFilePath()))
            return fi.absoluteFilePath();
    }
    return QString();
}

BOOL qt_open_help(HWND owner, const char *helpFile, UINT command, DWORD)
{
    if (command == HELP_QUIT)
        return TRUE;
    const QStringList dirs = help_dirs();
    const QString page = find_help_page(helpFile, dirs);
    if (page.isEmpty()) {
        const QString text = QString::fromUtf8(ws_text(IDS_HELP_NOT_FOUND))
                                 .arg(page_name(helpFile), dirs.join(QLatin1Char('\n')));
        qt_message_box(owner, text.toUtf8().constData(), "KAV Shell", MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    QUrl url = QUrl::fromLocalFile(page);
    if (command == HELP_INDEX)
        url.setFragment(QStringLiteral("index"));
    if (g_opener) {
        if (g_opener(url))
            return TRUE;
        no_viewer_box(owner, page);
        return FALSE;
    }
    const std::string opener = find_opener();
    const pid_t pid = opener.empty() ? -1 : start_opener(opener, url);
    if (pid < 0) {
        no_viewer_box(owner, page);
        return FALSE;
    }
    watch_opener(pid, owner, page);
    return TRUE;
}

// A null opener brings xdg-open back.
void set_help_opener(bool (*opener)(const QUrl &url)) { g_opener = opener; }

} // namespace kavsh_qt
