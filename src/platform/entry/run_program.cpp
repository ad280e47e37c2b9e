// The start-up shared by the front ends' main: the command line, the settings' flush policy,
// the instance check and the hand-over to a running kavsh, WinMain.
#include "platform/entry/run_program.h"

#include "platform/entry/flush_policy.h"
#include "platform/loader/loader.h"
#include "platform/loader/queue.h"
#include "platform/os/handover.h"
#include "platform/os/instance.h"
#include "platform/os/notices.h"
#include "platform/profile/profile_store.h"
#include "platform/win.h"
#include "platform/winsys/frontend.h"

#include <climits>
#include <sys/stat.h>
#include <cstdio>
#include <cstring>
#include <cstdint>
#include <string>
#include <unistd.h>

namespace {

// How long a second start waits for the running kavsh to take its command line.
constexpr int kHandoverTimeoutMs = 2000;

// The profile the instance guards; the program names it so too.
const char kProfileName[] = "kavsh.ini";

// A relative name means a file in this start's folder, which the running kavsh does not share:
// it goes over made absolute.
std::string anchored(const std::string &cmdLine)
{
    if (cmdLine.empty() || cmdLine[0] == '/')
        return cmdLine;
    char cwd[PATH_MAX];
    if (!::getcwd(cwd, sizeof cwd))
        return cmdLine;
    return std::string(cwd) + (cwd[1] != '\0' ? "/" : "") + cmdLine;
}

// A second start whose names the running kavsh did not take: said on standard error in both
// languages and in a box in the interface's language (the profile's, English when it names
// none), naming the running kavsh's process.
void say_not_handed_over(const std::string &cmdLine)
{
    const long pid = instance_holder();
    const std::string who = pid > 0 ? " (" + std::to_string(pid) + ")" : std::string();
    const std::string what = cmdLine.empty() ? std::string() : " " + cmdLine;
    const std::string de = "Ein kavsh läuft schon" + who + ", hat aber nicht geantwortet; " +
                           (what.empty() ? std::string("dieser Start endet.")
                                         : "der Name" + what + " ist nicht übergeben.");
    const std::string en = "A kavsh is running already" + who + ", but did not answer; " +
                           (what.empty() ? std::string("this start ends.")
                                         : "the name" + what + " was not handed over.");
    std::fprintf(stderr, "kavsh: %s\nkavsh: %s\n", de.c_str(), en.c_str());
    char lang[16];
    GetPrivateProfileString("Shell", "Language", "", lang, sizeof lang, kProfileName);
    const bool german = std::strcmp(lang, "Deutsch") == 0;
    MessageBox(nullptr, (german ? de : en).c_str(), "KAV Shell", MB_ICONEXCLAMATION | MB_OK);
}

// Several names are a document list (kavsh.h): a line break, then each name and a line break.
std::string document_list(int argc, char **argv, bool anchor)
{
    std::string list = "\n";
    for (int i = 1; i < argc; ++i)
        list += (anchor ? anchored(argv[i]) : std::string(argv[i])) + "\n";
    return list;
}

// Several words name several documents, unless joined by blanks they name one file: a name with
// blanks given without quotes is still taken whole.
bool several_documents(int argc, const std::string &joined)
{
    struct stat st;
    return argc > 2 && ::stat(joined.c_str(), &st) != 0;
}

} // namespace

void wire_settings_flush(void)
{
    // Quiet: nothing was sent since the hook ran last, and its wake-up is early.
    ws_set_message_hook(
        [] { return flush_policy::message_handled(ws_typed_only(), ws_wake_in_ms() != 0); });
    loader_set_before_start([] { profile::flush_all(); });
    // The loader's and the watcher's messages reach the queue before the front end waits.
    ws_set_notice_source([] {
        if (!notices_pending())
            return 0;
        return notices_deliver([](HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
            PostMessage(hwnd, msg, wParam, lParam);
        });
    });
}

int run_program(int argc, char **argv)
{
    // The words after the program's name joined by single blanks ("" when none), or, where they
    // are several names, the document list of them.
    std::string words;
    for (int i = 1; i < argc; ++i)
        words += (i > 1 ? " " : "") + std::string(argv[i]);
    const bool several = several_documents(argc, words);
    const std::string cmdLine = several ? document_list(argc, argv, false) : words;
    HINSTANCE instance = reinterpret_cast<HINSTANCE>(std::uintptr_t{1});
    wire_settings_flush();
    profile::begin_session(); // the profile's place is fixed from here on
    // Another kavsh on this profile holds the lock: the program sees a previous instance, and
    // the running one gets this start's command line.
    HINSTANCE previous = instance_acquire(profile::real_folder(kProfileName))
                             ? nullptr
                             : reinterpret_cast<HINSTANCE>(std::uintptr_t{2});
    if (previous) {
        const std::string names = several ? document_list(argc, argv, true) : anchored(cmdLine);
        if (!handover_send(names, handover_launch_token(), kHandoverTimeoutMs)) {
            say_not_handed_over(several ? words : names);
            handover_stop();
            profile::end_session();
            return 1;
        }
    } else {
        handover_listen();
        if (!instance_problem().empty())
            MessageBox(nullptr, instance_problem().c_str(), "KAV Shell",
                       MB_ICONEXCLAMATION | MB_OK);
        // The queue as the last kavsh left it; one that cannot be read is kept aside and said.
        queue_load();
        if (!queue_problem().empty())
            MessageBox(nullptr, queue_problem().c_str(), "KAV Shell", MB_ICONEXCLAMATION | MB_OK);
    }
    const int code = WinMain(instance, previous, cmdLine.c_str(), SW_SHOW);
    if (!previous)
        queue_close(); // the queue as one snapshot again
    handover_stop();
    profile::end_session();
    return code;
}
