/*
 * Turns a template's face, point size and extent in dialog units into a font, measuring the base
 * units afresh at each size tried until the dialog fits.
 */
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
    // width / 26 is twice the average over the 52 letters, so adding 1 and halving rounds it: 390
    // pixels give 15, then 8.
    b.cx = (width / 26 + 1) / 2;
    b.cy = fm.height();
    if (b.cx < 1)
        b.cx = 1;
    if (b.cy < 1)
        b.cy = 1;
    return b;
}

QFont fitting_dialog_font(const char *typeFace, int pointSize, int cx, int cy, const QSize &available)
{
    QFont font = dialog_font(typeFace, pointSize);
    if (cx <= 0 || cy <= 0 || available.isEmpty())
        return font;
    // Half steps are exact in binary, so 4.0 itself is tried; a start below 4 skips the loop and
    // ends at 4.0.
    for (qreal points = font.pointSizeF(); points >= 4.0; points -= 0.5) {
        font.setPointSizeF(points);
        const BaseUnits b = base_units(font);
        if (du_to_px_x(cx, b) + kFrameWidth <= available.width() &&
            du_to_px_y(cy, b) + b.cy + kStatusLinePadding + kFrameHeight <= available.height())
            return font;
    }
    font.setPointSizeF(4.0); // nothing fits: the smallest readable size
    return font;
}

} // namespace kavsh_qt
