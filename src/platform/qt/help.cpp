#include "platform/qt/help.h"

#include "platform/qt/boxes.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

namespace kavsh_qt {
namespace {

bool (*g_opener)(const QUrl &) = nullptr;

QString page_name(const char *helpFile)
{
    QString base = QFileInfo(QString::fromUtf8(helpFile ? helpFile : "")).completeBaseName();
    if (base.isEmpty())
        base = QStringLiteral("kavsh");
    return base + QStringLiteral(".html");
}

} // namespace

QStringList help_dirs()
{
    QStringList dirs;
    dirs << QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/kavsh/help"));
    for (const QString &d : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        dirs << QDir::cleanPath(d + QStringLiteral("/kavsh/help"));
    dirs << QStringLiteral(KAVSH_INSTALL_DATADIR "/kavsh/help");
    dirs << QStringLiteral(KAVSH_SOURCE_DIR "/res/help");
    dirs.removeDuplicates();
    return dirs;
}

QString find_help_page(const char *helpFile, const QStringList &dirs)
{
    const QString name = page_name(helpFile);
    for (const QString &d : dirs) {
        const QFileInfo fi(QDir(d).filePath(name));
        if (fi.isFile() && fi.isReadable())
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
        const QString text = QStringLiteral("The help page %1 was not found.\nIt was looked for in:\n%2")
                                 .arg(page_name(helpFile), dirs.join(QLatin1Char('\n')));
        qt_message_box(owner, text.toUtf8().constData(), "KAV Shell", MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    QUrl url = QUrl::fromLocalFile(page);
    if (command == HELP_INDEX)
        url.setFragment(QStringLiteral("index"));
    const bool shown = g_opener ? g_opener(url) : QDesktopServices::openUrl(url);
    if (!shown) {
        const QString text = QStringLiteral("The help page %1 could not be opened: the desktop has "
                                            "no viewer for it.")
                                 .arg(page);
        qt_message_box(owner, text.toUtf8().constData(), "KAV Shell", MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    return TRUE;
}

void set_help_opener(bool (*opener)(const QUrl &url)) { g_opener = opener; }

} // namespace kavsh_qt
