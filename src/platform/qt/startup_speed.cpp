#include "platform/qt/startup_speed.h"

#include "platform/qt/metrics.h"

#include <QApplication>
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QPixmap>

#include <thread>

#include <malloc.h>

#ifdef KAVSH_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

namespace kavsh_qt {
namespace {

// Never destroyed while running: should QApplication end the process, a joinable thread must
// not be destroyed at exit.
std::thread *g_fontconfigWarmup = nullptr;

} // namespace

void before_application()
{
    // Without desktop settings Qt asks no theme plugin for the desktop's look (GNOME's would
    // bring in GTK); kavsh sets its own palette and font, and its file dialog is Qt's own.
    QGuiApplication::setDesktopSettingsAware(false);
    // One malloc arena for every thread: kavsh's few threads (this helper, Qt's event reader
    // and D-Bus threads, the loader's reaper) gain nothing from arenas of their own, and each
    // costs memory.
    mallopt(M_ARENA_MAX, 1);
#ifdef KAVSH_HAVE_FONTCONFIG
    // Reading the font configuration and the font caches is the larger part of measuring the
    // dialog font; it is thread-safe and needs nothing of Qt. Only the initialisation: walking
    // every font as well kept the main thread waiting longer than it saved.
    if (!g_fontconfigWarmup)
        g_fontconfigWarmup = new std::thread([] { FcInit(); });
#endif
}

void after_application() { QApplication::setFont(dialog_font("MS Sans Serif", 8)); }

void fonts_ready()
{
    if (g_fontconfigWarmup) {
        g_fontconfigWarmup->join();
        delete g_fontconfigWarmup;
        g_fontconfigWarmup = nullptr;
    }
}

QIcon window_icon(const std::vector<IconImage> &images)
{
    QIcon icon;
    for (const IconImage &img : images) {
        if (img.size > kLargestWindowIcon || !img.png || img.length == 0)
            continue;
        QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(img.png), qsizetype(img.length));
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "png");
        reader.setAutoDetectImageFormat(false);
        const QImage image = reader.read();
        if (!image.isNull())
            icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

} // namespace kavsh_qt
