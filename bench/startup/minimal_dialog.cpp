// The comparison program of the start-up benchmark: the least a Qt 6 Widgets program does to
// show one line of text in a window of kavsh's size (320 by 220 dialog units in 8 point sans
// serif, and the status line's strip below them). Text, not an empty window: every real window
// pays for the font machinery.
#include "bench_hook.h"
#include "platform/qt/metrics.h"

#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QLabel>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // One font for the window and its text, as the cheapest program would have it.
    QApplication::setFont(kavsh_qt::dialog_font("MS Sans Serif", 8));
    const kavsh_qt::BaseUnits units = kavsh_qt::base_units(QApplication::font());
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("text window"));
    const int statusLine = QFontMetrics(QApplication::font()).height() + kavsh_qt::kStatusLinePadding;
    dialog.setFixedSize(kavsh_qt::du_to_px_x(320, units), kavsh_qt::du_to_px_y(220, units) + statusLine);
    QLabel line(QStringLiteral("One line of text in the window."), &dialog);
    line.move(kavsh_qt::du_to_px_x(8, units), kavsh_qt::du_to_px_y(8, units));
    dialog.show();
    kavsh_bench::arm_ready_hook(&dialog);
    return app.exec();
}
