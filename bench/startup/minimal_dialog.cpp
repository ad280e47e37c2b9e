// The comparison program of the start-up benchmark: the least a Qt 6 Widgets program does to
// show one empty dialog of kavsh's size (320 by 220 dialog units in 8 point sans serif).
#include "bench_hook.h"
#include "platform/qt/metrics.h"

#include <QApplication>
#include <QDialog>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const kavsh_qt::BaseUnits units = kavsh_qt::base_units(kavsh_qt::dialog_font("MS Sans Serif", 8));
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("minimal"));
    dialog.setFixedSize(kavsh_qt::du_to_px_x(320, units), kavsh_qt::du_to_px_y(220, units));
    dialog.show();
    kavsh_bench::arm_ready_hook(&dialog);
    return app.exec();
}
