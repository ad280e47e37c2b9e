// Start-up: the window icon from the built-in PNG reader at the sizes a window needs, the dialog
// font for message boxes and the file dialog, and no platform theme plugin under GNOME (on Xvfb,
// where the machine has Xvfb, xdotool and the GTK theme plugin).
#include "harness.h"

#include "platform/qt/metrics.h"
#include "platform/qt/registry.h"
#include "platform/qt/startup_speed.h"
#include "platform/win.h"
#include "resource.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QMessageBox>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Checks what the Qt front end sets up at start: the icon built from the program's icon images,
// the font given to message boxes and file dialogs, and whether a platform theme plugin gets
// loaded. Plugin checks search a process's memory map, because a loaded shared library shows there
// under its path. The icon test reads its own map, while the theme tests read that of a child
// program on a virtual X server and skip themselves when the tools or the plugin are absent.
std::string own_maps()
{
    std::ifstream in("/proc/self/maps");
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

std::vector<IconImage> kavsh_icon_images() { return ws_icon_images(LoadIcon(nullptr, "kavsh")); }

TEST(WindowIcon, TakesTheImagesUpToTheLargestAWindowNeedsWithoutImagePlugins)
{
    const std::vector<IconImage> images = kavsh_icon_images();
    ASSERT_FALSE(images.empty());
    // Without an image above the limit the comparison below would pass even if window_icon left
    // nothing out, so the resource itself is checked first.
    const bool hasLarger = std::any_of(images.begin(), images.end(),
                                       [](const IconImage &i) { return i.size > kavsh_qt::kLargestWindowIcon; });
    ASSERT_TRUE(hasLarger) << "the icon resource should hold a larger image to leave out";

    const QIcon icon = kavsh_qt::window_icon(images);
    QList<QSize> expected;
    for (const IconImage &i : images)
        if (i.size <= kavsh_qt::kLargestWindowIcon)
            expected << QSize(i.size, i.size);
    // The two lists are sorted by width because only the set of sizes matters, not the order in
    // which the icon reports them. Width is enough as a key since the expected sizes are square.
    QList<QSize> sizes = icon.availableSizes();
    std::sort(sizes.begin(), sizes.end(), [](QSize a, QSize b) { return a.width() < b.width(); });
    std::sort(expected.begin(), expected.end(), [](QSize a, QSize b) { return a.width() < b.width(); });
    EXPECT_EQ(sizes, expected);
    // The map covers the whole process, so a plugin loaded by an earlier test would count here
    // too; the result means something only when the test has a process of its own.
    EXPECT_EQ(own_maps().find("/imageformats/"), std::string::npos)
        << "decoding the icon loaded an image format plugin";
}

TEST(WindowIcon, LeavesOutImagesThatDoNotDecode)
{
    static const unsigned char notPng[] = "GIF89a, not a PNG at all";
    const IconImage good = kavsh_icon_images().front();
    // The rows with 32 share the same bytes and differ only in length: 25 with the closing zero,
    // then 0. The half-length row keeps a valid PNG beginning, so checking the signature alone
    // would not refuse it. The last row expects 1, which shows that a bad image does not spoil the
    // good one after it.
    struct Case {
        const char *name;
        std::vector<IconImage> images;
        int expectedCount;
    } cases[] = {
        {"none", {}, 0},
        {"garbage", {{32, notPng, sizeof notPng}}, 0},
        {"empty bytes", {{32, notPng, 0}}, 0},
        {"cut short", {{good.size, good.png, good.length / 2}}, 0},
        {"garbage beside a good one", {{48, notPng, sizeof notPng}, good}, 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(int(kavsh_qt::window_icon(c.images).availableSizes().size()), c.expectedCount) << c.name;
}

TEST(DialogFont, BoxesBeforeTheDialogShowInTheTemplatesFont)
{
    // Nothing starts the program in this test, so the start-up step is called by hand, and before
    // the boxes are constructed, so that they take up the font it arranges.
    kavsh_qt::after_application();
    const QFont dialogFont = kavsh_qt::dialog_font("MS Sans Serif", 8);
    QMessageBox box;
    QFileDialog files;
    EXPECT_EQ(box.font(), dialogFont) << box.font().toString().toStdString();
    EXPECT_EQ(files.font(), dialogFont) << files.font().toString().toStdString();
}

TEST(DialogFont, BoxesTheFileDialogAndEveryControlShowInTheDialogsFont)
{
    qt_test::run_kavsh([] {
        // The expected font is read from the open dialog instead of being named, so the test
        // checks that all these widgets agree with it.
        const QFont dialogFont = kavsh_qt::widget_for(qt_test::dialog())->font();
        QMessageBox box;
        QFileDialog files;
        EXPECT_EQ(QApplication::font(), dialogFont) << QApplication::font().toString().toStdString();
        EXPECT_EQ(box.font(), dialogFont);
        EXPECT_EQ(files.font(), dialogFont);
        for (int id : {IDC_SOURCE_EDIT, IDC_CONVERT, IDC_FMT_HTML})
            EXPECT_EQ(qt_test::control(id)->font(), dialogFont) << id;
    });
}

// Runs kavsh on a private X server in a GNOME session until its window shows, and answers how
// many platform theme plugins it has loaded then ("" when the window did not show).
std::string theme_plugins_loaded_under_gnome(const char *namedTheme)
{
    const std::string config = qt_test::fresh_dir("config"), runtime = qt_test::fresh_dir("runtime");
    // The XDG rules want the runtime folder open to its owner only, and Qt checks its permissions.
    chmod(runtime.c_str(), 0700);
    const std::string script = config + "/show.sh";
    {
        // The stream lives in this inner block so that it is closed, and the script completely
        // written, before the shell below reads it.
        std::ofstream sh(script);
        // The test's main sets QT_QPA_PLATFORM to offscreen when none is named, and the child
        // would inherit it; a Wayland display could likewise draw it away from the private X
        // server.
        sh << "unset QT_QPA_PLATFORM WAYLAND_DISPLAY\n"
           << "export XDG_CURRENT_DESKTOP=GNOME XDG_CONFIG_HOME='" << config << "' XDG_RUNTIME_DIR='" << runtime
           << "'\n";
        if (*namedTheme)
            sh << "export QT_QPA_PLATFORMTHEME=" << namedTheme << "\n";
        // The program runs in the background so that $! gives the process whose map is read. grep
        // counts map lines, and one library usually has several, so only zero or not zero tells
        // anything.
        sh << "'" KAVSH_PROGRAM "' >/dev/null 2>&1 & pid=$!\n"
           << "if timeout 20 xdotool search --sync --onlyvisible --name '^KAV-Shell$' >/dev/null; then\n"
           << "  grep -c /platformthemes/ /proc/$pid/maps\n"
           << "fi\n"
           << "kill -TERM $pid; wait $pid\n";
    }
    const std::string cmd = "xvfb-run -a -s '-nolisten tcp' sh '" + script + "' 2>/dev/null";
    return qt_test::answer_of(cmd);
}

struct ThemeCase {
    const char *name;
    const char *namedTheme; // QT_QPA_PLATFORMTHEME, "" for unset
    bool loaded;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const ThemeCase &c, std::ostream *os) { *os << c.name; }

class ThemePlugin : public ::testing::TestWithParam<ThemeCase> {};

TEST_P(ThemePlugin, LoadsOnlyWhenTheUserNamesOne)
{
    if (std::system("command -v xvfb-run >/dev/null && command -v xdotool >/dev/null") != 0)
        GTEST_SKIP() << "needs xvfb-run and xdotool to show a real window";
    const QString gtk = QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platformthemes/libqgtk3.so");
    if (!QFile::exists(gtk))
        GTEST_SKIP() << "the GTK platform theme plugin is not installed (qt6-gtk-platformtheme)";
    // Xvfb makes the X socket folder when there is none; one this test brought into being goes.
    struct stat st;
    // This must be asked before the X server starts, or a folder made by this run would look like
    // an old one. The rmdir afterwards removes only an empty folder, so another server's socket
    // keeps it in place.
    const bool socketFolderExisted = lstat("/tmp/.X11-unix", &st) == 0;
    const std::string count = theme_plugins_loaded_under_gnome(GetParam().namedTheme);
    if (!socketFolderExisted)
        rmdir("/tmp/.X11-unix");
    // An empty answer has to be ruled out first: it differs from "0", so the check for a loaded
    // plugin would pass although no window came up.
    ASSERT_FALSE(count.empty()) << "the window KAV-Shell did not appear";
    if (GetParam().loaded)
        EXPECT_NE(count, "0");
    else
        EXPECT_EQ(count, "0");
}

INSTANTIATE_TEST_SUITE_P(UnderGnome, ThemePlugin,
                         ::testing::Values(ThemeCase{"DesktopsOwn", "", false},
                                           ThemeCase{"NamedByTheUser", "gtk3", true}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
