// The dialog font and its base units. A dialog template measures in dialog units: a quarter of
// the font's average character width across, an eighth of its height down. Turning them into
// pixels from the real font keeps the template's proportions whatever the desktop's font size.
#pragma once

#include <QFont>
#include <QSize>

namespace kavsh_qt {

struct BaseUnits {
    int cx; // average character width of the dialog font, pixels
    int cy; // character height of the dialog font, pixels
};

// The template's face and point size; a face the desktop lacks becomes its sans-serif font.
QFont dialog_font(const char *typeFace, int pointSize);

// Average width of the letters A..Z a..z (rounded) and the font's line height.
BaseUnits base_units(const QFont &font);

// The dialog font at which a template of cx by cy dialog units, with room for the window
// manager's frame and the status line, fits into available (pixels): the template's point size when it fits, else
// the largest smaller size that does, in half points, down to 4 points. The proportions stay the
// template's, since every rectangle is measured in the font's own units.
QFont fitting_dialog_font(const char *typeFace, int pointSize, int cx, int cy, const QSize &available);

// Room kept around a dialog's client area for the window manager's frame and title bar.
constexpr int kFrameWidth = 16, kFrameHeight = 48;

// The status line below the template's area: one line of the dialog font (b.cy) and this.
constexpr int kStatusLinePadding = 14;

// Dialog units to pixels, rounded to nearest as the template's conversion does.
// (Template rectangles are never negative.)
inline int du_to_px_x(int du, const BaseUnits &b) { return (du * b.cx + 2) / 4; }
inline int du_to_px_y(int du, const BaseUnits &b) { return (du * b.cy + 4) / 8; }

} // namespace kavsh_qt
