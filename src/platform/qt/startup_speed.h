// Start-up work arranged so that kavsh's first paint costs no more than any Qt window's.
//   before_application()   before QApplication exists: Qt loads no platform theme plugin (kavsh
//                          draws its own look and uses Qt's own file dialog), and fontconfig's
//                          first initialisation starts on a helper thread, in parallel with
//                          Qt's own start; all threads share one malloc arena, so the helper
//                          costs no memory of its own.
//   after_application()    right after: the template's dialog font becomes the application
//                          font (the front end sets the font it chooses for the screen once it
//                          has measured it), so no widget lays out its text in a second font
//                          first; message boxes and the file dialog show in the dialog's font.
//   fonts_ready()          before the first font is measured: the helper is joined.
// None of them changes the environment, which the programs kavsh starts inherit. A platform theme the
// user names in QT_QPA_PLATFORMTHEME is still loaded.
#pragma once

#include "platform/winsys/frontend.h"

#include <QIcon>

#include <vector>

namespace kavsh_qt {

void before_application();
void after_application();
void fonts_ready();

// The largest icon image a window needs: title bars, task bars and window switchers ask for
// 16 to 48 pixels. Larger images stay undecoded.
constexpr int kLargestWindowIcon = 48;

// The window icon from the class icon's PNG images up to kLargestWindowIcon pixels, decoded by
// Qt's built-in PNG reader (no image plugin is probed). Images that do not decode are left out.
QIcon window_icon(const std::vector<IconImage> &images);

} // namespace kavsh_qt
