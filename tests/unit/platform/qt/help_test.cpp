// Where the help page may come from, and what the person sees when it cannot be shown.
#include "harness.h"

#include "platform/qt/help.h"
#include "../os/plain_user.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFile>
#include <QMessageBox>
#include <QTest>

#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using qt_test::write_file;

// A folder holding kavsh/help/kavsh.html, with the given mode on the top folder.
std::string page_tree(const char *name, mode_t mode)
{
    // The folders kavsh and help are made with 0755, so with mode 0777 the way in for others is
    // the top folder, two levels above the page's own. A check of the page's folder alone would
    // miss it.
    const std::string top = qt_test::fresh_dir(name);
    mkdir((top + "/kavsh").c_str(), 0755);
    mkdir((top + "/kavsh/help").c_str(), 0755);
    write_file(top + "/kavsh/help/kavsh.html", "<p id=\"index\">planted</p>");
    // Set by chmod because the umask cuts the mode given to mkdir: 0777 under umask 022 would end
    // as 0755.
    chmod(top.c_str(), mode);
    return top;
}

struct TrustCase {
    const char *name;
    mode_t folderMode;
    mode_t fileMode;
    bool trusted;
};

class HelpTrust : public ::testing::TestWithParam<TrustCase> {};

} // namespace

TEST_P(HelpTrust, PageIsTrustedOnlyWhereNoOneElseCanWrite)
{
    const TrustCase &k = GetParam();
    const std::string dir = qt_test::fresh_dir("trust");
    const std::string inner = dir + "/inner";
    mkdir(inner.c_str(), 0755);
    chmod(inner.c_str(), k.folderMode);
    write_file(inner + "/kavsh.html", "x", k.fileMode);
    EXPECT_EQ(kavsh_qt::trusted_path(QString::fromStdString(inner + "/kavsh.html")), k.trusted);
    // The search gets this one folder, so an empty answer means that its kavsh.html was refused.
    // Asked for kavsh.hlp, it looks for kavsh.html.
    EXPECT_EQ(kavsh_qt::find_help_page("kavsh.hlp", {QString::fromStdString(inner)}).isEmpty(), !k.trusted);
}

// The write bits for group and others decide: 0775 has 0020 set and fails, 0755 has neither and
// passes. 01777 has both and still passes, since in a sticky folder others cannot rename or delete
// a page they do not own. In the last row a private folder does not make up for a page with 0666.
INSTANTIATE_TEST_SUITE_P(
    Modes, HelpTrust,
    ::testing::Values(TrustCase{"private_folder", 0755, 0644, true},
                      TrustCase{"folder_writable_by_all", 0777, 0644, false},
                      TrustCase{"folder_writable_by_the_group", 0775, 0644, false},
                      TrustCase{"sticky_shared_folder", 01777, 0644, true},
                      TrustCase{"page_writable_by_all", 0755, 0666, false}),
    [](const auto &info) { return std::string(info.param.name); });

// The rule as a plain user sees it (nobody, when the tests run as root, which every rule of
// ownership would let through): a page of one's own and one of root's are trusted, another
// user's is not.
TEST(HelpTrust, APlainUsersOwnPageAndRootsAreTrustedAnotherUsersIsNot)
{
    const bool root = geteuid() == 0;
    char tmpl[] = "/tmp/kavsh-help-plain-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string top = tmpl;
    // mkdtemp makes the folder with 0700. When root made it, the plain user could not reach the
    // pages inside, and even its own would count as refused.
    chmod(top.c_str(), 0755);
    auto tree = [&](const char *name, uid_t uid) {
        const std::string dir = top + "/" + name;
        mkdir(dir.c_str(), 0755);
        write_file(dir + "/kavsh.html", "x");
        if (root) {
            // The single | has both calls made and gives 0 when both succeeded. Giving a file to
            // another user takes root, hence the condition around it.
            EXPECT_EQ(lchown(dir.c_str(), uid, uid) | lchown((dir + "/kavsh.html").c_str(), uid, uid), 0);
        }
        return QString::fromStdString(dir);
    };
    const QString mine = tree("mine", PLAIN_UID), roots = tree("roots", 0), others = tree("others", PLAIN_UID - 1);
    // Three verdicts travel in one int, one bit for each wrong one. The third term is turned
    // round, as an empty answer is the right one there: 0 means that all hold, 5 that the own page
    // was refused and the other user's accepted.
    const int answer = as_plain_user([&] {
        return (kavsh_qt::find_help_page("kavsh.hlp", {mine}).isEmpty() ? 1 : 0) |
               (kavsh_qt::find_help_page("kavsh.hlp", {roots}).isEmpty() ? 2 : 0) |
               (kavsh_qt::find_help_page("kavsh.hlp", {others}).isEmpty() ? 0 : 4);
    });
    EXPECT_EQ(std::system(("rm -rf '" + top + "'").c_str()), 0);
    // Without root the folders are all the user's own: only the first holds as named.
    EXPECT_EQ(root ? answer : answer & 1, 0) << "1: own page refused, 2: root's refused, 4: another user's trusted";
}

TEST(HelpPlaces, ALinkIsJudgedByWhereItLeads)
{
    const std::string shared = page_tree("shared", 0777);
    const std::string mine = qt_test::fresh_dir("mine");
    const std::string link = mine + "/help";
    // The link lies in one folder and leads below another that has 0777. Judging the path as
    // written would look at mine and not at shared, so the refusal depends on following the link.
    ASSERT_EQ(symlink((shared + "/kavsh/help").c_str(), link.c_str()), 0);
    EXPECT_FALSE(kavsh_qt::trusted_path(QString::fromStdString(link + "/kavsh.html")));
    EXPECT_FALSE(kavsh_qt::trusted_path(QStringLiteral("relative/kavsh.html")));
}

TEST(HelpPlaces, APlantedOrRelativeDataFolderIsNotSearched)
{
    const std::string planted = page_tree("planted", 0777);
    const QString plantedPage = QString::fromStdString(planted + "/kavsh/help/kavsh.html");
    {
        qt_test::EnvScope data("XDG_DATA_HOME", planted.c_str());
        // Without this, the next check would also pass if the folder were not listed at all. It is
        // listed, and its page must still be passed over.
        ASSERT_TRUE(kavsh_qt::help_dirs().contains(QString::fromStdString(planted + "/kavsh/help")));
        EXPECT_NE(kavsh_qt::find_help_page("kavsh.hlp", kavsh_qt::help_dirs()), plantedPage);
    }
    qt_test::EnvScope data("XDG_DATA_HOME", "rel/data");
    // One absolute, one relative and one empty entry: the last two must not come out as folders
    // below the working folder.
    qt_test::EnvScope dirs("XDG_DATA_DIRS", "/usr/share:share:");
    for (const QString &d : kavsh_qt::help_dirs())
        EXPECT_TRUE(d.startsWith(QLatin1Char('/'))) << d.toStdString();
}

TEST(HelpPlaces, TheBuildFindsItsOwnCopyAndNoSourceTree)
{
    const QString own = QCoreApplication::applicationDirPath() + QStringLiteral("/share/kavsh/help/kavsh.html");
    if (!kavsh_qt::trusted_path(own))
        GTEST_SKIP() << "the build folder lies below a folder others may write to, so its page is "
                        "rightly not trusted: " << own.toStdString();
    // The build folder may lie inside the source tree (build/); the page's source folder itself
    // is never searched.
    const QString sourcePages = QStringLiteral(KAVSH_SOURCE_DIR "/res");
    const QStringList dirs = kavsh_qt::help_dirs();
    for (const QString &d : dirs)
        EXPECT_FALSE(d.startsWith(sourcePages)) << d.toStdString();
    const QString page = kavsh_qt::find_help_page("kavsh.hlp", dirs);
    // Equality and not just a non-empty answer: a page installed on the machine would be found
    // too, and the build's copy has to come before it.
    EXPECT_EQ(page, own);
}

namespace {

struct OpenerCase {
    const char *name;
    const char *script; // the xdg-open on PATH; null: there is none
    bool box;           // the "no viewer" box appears
    bool german = false; // the interface speaks German
};

class HelpOpener : public ::testing::TestWithParam<OpenerCase> {};

} // namespace

TEST_P(HelpOpener, AFailingOpenerGivesTheNoViewerBox)
{
    const OpenerCase &k = GetParam();
    const std::string bin = qt_test::fresh_dir("bin");
    const std::string seen = bin + "/seen";
    if (k.script)
        write_file(bin + "/xdg-open", std::string("#!/bin/sh\necho \"$1\" > '") + seen + "'\n" + k.script + "\n", 0755);
    // PATH holds nothing but this folder, so a real xdg-open on the machine cannot answer in place
    // of the script, nor in the case without one. The scripts still run: /bin/sh is named in full,
    // and echo, exit and kill are built into the shell.
    qt_test::EnvScope path("PATH", bin.c_str());
    SetThreadUILanguage(k.german ? LANGID_GERMAN : LANGID_ENGLISH);
    QString shown;
    bool answered = false;
    if (k.box) {
        qt_test::answer_modal([&](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            ASSERT_NE(box, nullptr);
            shown = box->text();
            answered = true;
            box->button(QMessageBox::Ok)->click();
        });
    }
    // TRUE says that the opener was started, not that it succeeded: the case "fails" answers TRUE
    // and still gets its box, while "is_missing" answers FALSE.
    const BOOL started = kavsh_qt::qt_open_help(nullptr, "kavsh.hlp", HELP_INDEX, 0);
    EXPECT_EQ(started, k.script ? TRUE : FALSE);
    // The opener's verdict arrives when it ends; wait for the box, or long enough for none.
    for (int i = 0; i < 100 && !answered; ++i)
        QTest::qWait(20);
    SetThreadUILanguage(LANGID_ENGLISH);
    // The loop above gave the box up to 100 times 20 ms. A case that expects none waits the full
    // two seconds, so a late box has time to appear.
    EXPECT_EQ(answered, k.box);
    if (k.box) {
        EXPECT_TRUE(shown.contains(k.german ? QStringLiteral("kein Programm") : QStringLiteral("no viewer")))
            << shown.toStdString();
    }
    if (k.script) {
        std::ifstream in(seen);
        std::string url;
        std::getline(in, url);
        EXPECT_NE(url.find("/share/kavsh/help/kavsh.html#index"), std::string::npos) << url;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Openers, HelpOpener,
    ::testing::Values(OpenerCase{"opens", "exit 0", false},
                      OpenerCase{"fails", "exit 3", true},
                      OpenerCase{"is_killed", "kill -9 $$", true},
                      OpenerCase{"is_missing", nullptr, true},
                      OpenerCase{"fails_in_german", "exit 3", true, true}),
    [](const auto &info) { return std::string(info.param.name); });
