#include "platform/qt/metrics.h"

#include <QFontMetrics>
#include <QString>

namespace kavsh_qt {

QFont dialog_font(const char *typeFace, int pointSize)
{
    QFont font(QString::fromUtf8(typeFace && *typeFace ? typeFace : "Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(pointSize > 0 ? pointSize : 8);
    return font;
}

BaseUnits base_units(const QFont &font)
{
    const QFontMetrics fm(font);
    const int width = fm.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    BaseUnits b;
    b.cx = (width / 26 + 1) / 2;
    b.cy = fm.height();
    if (b.cx < 1)
        b.cx = 1;
    if (b.cy < 1)
        b.cy = 1;
    return b;
}

} // namespace kavsh_qt
