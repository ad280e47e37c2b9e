#include "platform/script/script_frontend.h"

#include "platform/entry/run_program.h"
#include "platform/winsys/frontend.h"
#include "platform/winsys/keyboard.h"
#include "platform/loader/loader.h"
#include "platform/os/handover.h"
#include "platform/loader/queue.h"
#include "platform/loader/runs.h"
#include "platform/kavsh.h"
#include "platform/os/notices.h"
#include "platform/os/watch.h"
#include "platform/script/saves.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <set>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace script {
namespace {

const char *answer_word(int answer)
{
    switch (answer) {
    case IDYES: return "yes";
    case IDNO: return "no";
    case IDCANCEL: return "cancel";
    default: return "ok";
    }
}

std::string hex(unsigned long v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "0x%lx", v);
    return buf;
}

// A path printed bare: only a line break is escaped, so the line stays one line.
std::string bare(const std::string &path)
{
    std::string out;
    for (char c : path)
        out += c == '\n' ? std::string("\\n") : std::string(1, c);
    return out;
}

// One run's state; the front end's entries reach it through `run`.
struct Run {
    const std::vector<Action> &actions;
    std::ostream &out;
    std::ostream &errors;
    std::string selfPath;
    std::size_t next = 0;            // the next action to play
    std::deque<const Action *> answers, picks;
    bool scenarioEnded = false;      // the actions ran out while the program ran
    bool sessionEnded = false;       // endsession 1: the process must exit 0
    bool failed = false;             // an action could not be done
    std::set<unsigned long> reported; // runs whose end (or start failure) has been accounted for
    bool idling = false;             // an `idle` is under way, until idleUntil
    std::chrono::steady_clock::time_point idleUntil;
    std::set<unsigned long> itemsReported; // queue items whose end has been printed
    std::set<unsigned long> chainsReported; // chains whose end has been printed
    bool again = false;              // the action is not done: play it again after the messages
    bool repeating = false;          // the action being played is such a repeat
    std::chrono::steady_clock::time_point deadline; // when a repeated action gives up waiting

    void line(const std::string &s) { out << s << '\n' << std::flush; }
    void fail(const Action &a, const std::string &why)
    {
        errors << "kavsh-script: line " << a.line << ": " << why << '\n';
        failed = true;
    }
};

Run *run = nullptr;

// `wait` waits this long at most; before each action in the window the scripted person lets the
// started programs run for up to PACE_MS (a person's pace), so whether a program still runs at
// that action does not depend on the machine's speed for any program that ends within that time.
enum { WAIT_MS = 10000, PACE_MS = 1000 };

// One line per started run not reported yet, in start order: how it ended, or that it still
// runs (reported again once it has ended). Failed starts have their exec line already.
void report_runs()
{
    for (const RunInfo &r : runs_snapshot()) {
        if (run->reported.count(r.id))
            continue;
        const std::string program = quote(r.program);
        switch (r.state) {
        case RunState::NotStarted:
            break;
        case RunState::Running:
        case RunState::LeftRunning:
            run->line("running " + program);
            continue;
        case RunState::Exited:
            run->line("ended " + program + " -> exit " + std::to_string(r.exitCode));
            break;
        case RunState::Signalled:
            run->line("ended " + program + " -> signal " + run_signal_name(r.signal));
            break;
        }
        run->reported.insert(r.id);
    }
}

// One line per chain that has ended and was not printed yet: what it came to.
void report_chains()
{
    for (const ChainInfo &c : runs_chains()) {
        if (!c.ended || run->chainsReported.count(c.id))
            continue;
        run->chainsReported.insert(c.id);
        run->line("chain " + quote(c.note));
    }
}

bool past_deadline() { return std::chrono::steady_clock::now() >= run->deadline; }

// After a save: true once the watcher has counted it and its message has reached the program;
// false while a message waits (the action is played again once the program has taken it).
bool watcher_settled()
{
    for (;;) {
        if (notices_pending())
            return false;
        if (watch_idle())
            return !notices_pending();
        if (past_deadline())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// For `wait`: true once every run has ended, the watcher is idle and no message waits.
bool all_quiet()
{
    for (;;) {
        if (notices_pending())
            return false;
        const bool ended = loader_wait_started(20) != 0;
        if (notices_pending())
            return false;
        if (ended && watch_idle())
            return true;
        if (past_deadline())
            return true;
    }
}

// The watch's state as the status line would tell it.
std::string watch_line()
{
    const WatchStatus w = watch_status();
    std::string line = "watch ";
    switch (w.mode) {
    case WatchStatus::Off: return line + "off";
    case WatchStatus::Events: line += "events"; break;
    case WatchStatus::Polling:
        line += "polling (";
        line += w.reason == WatchStatus::Asked      ? "asked"
                : w.reason == WatchStatus::NoEvents ? "no events: " + w.fsType
                : w.reason == WatchStatus::Limit    ? "watch limit"
                                                    : "no watch";
        line += ")";
        break;
    }
    if (w.waiting)
        line += " waiting";
    return line + " " + quote(w.doc);
}

// The dialog a person sees: the first dialog in the window order, a visible one first.
HWND current_dialog()
{
    const std::vector<HWND> dialogs = ws_dialogs();
    return dialogs.empty() ? nullptr : dialogs.front();
}

HWND control(const Action &a)
{
    HWND dlg = current_dialog();
    HWND c = dlg ? GetDlgItem(dlg, a.id) : nullptr;
    if (!c)
        run->fail(a, "no control " + std::to_string(a.id) + " in the dialog");
    return c;
}

void queue(const Action &a)
{
    (a.kind == Action::Answer ? run->answers : run->picks).push_back(&a);
}

int start_second(const Action &a)
{
    const std::string &text = a.text;
    // A scenario of one line, in a folder of our own, for a child run of this program.
    char dir[] = "/tmp/kavsh-second-XXXXXX";
    if (!mkdtemp(dir))
        return -1;
    std::string scn = std::string(dir) + "/second.scn";
    FILE *f = std::fopen(scn.c_str(), "w");
    if (!f) {
        rmdir(dir);
        return -1;
    }
    if (a.words.empty()) {
        std::fprintf(f, "start%s%s\n", text.empty() ? "" : " ", text.c_str());
    } else {
        std::string names;
        for (const std::string &w : a.words)
            names += (names.empty() ? "" : "|") + w;
        std::fprintf(f, "start-names %s\n", names.c_str());
    }
    std::fclose(f);

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    std::string self = run->selfPath;
    char *argv[] = {self.data(), scn.data(), nullptr};
    pid_t pid;
    int code = -1;
    if (posix_spawn(&pid, self.c_str(), &fa, nullptr, argv, environ) == 0) {
        // While the second start runs, this one takes what it hands over, as the desktop
        // window does from its event loop.
        int status = 0;
        pid_t got;
        for (;;) {
            got = waitpid(pid, &status, WNOHANG);
            if (got != 0 && !(got < 0 && errno == EINTR))
                break;
            pollfd p = {handover_fd(), POLLIN, 0};
            if (p.fd >= 0 ? poll(&p, 1, 20) > 0 : (usleep(20000), false)) {
                HandoverRequest req;
                if (handover_accept(req)) {
                    ws_hand_over(req.cmdLine, req.token);
                    handover_answer(req);
                }
            }
        }
        if (got == pid)
            code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&fa);
    unlink(scn.c_str());
    rmdir(dir);
    return code;
}

// The queue's lines: an item's end, in the list's order, once per run of it.
void report_items()
{
    const bool de = ws_ui_german();
    for (const QueueItem &it : queue_items()) {
        if (it.state == QueueState::Waiting || it.state == QueueState::Running ||
            run->itemsReported.count(it.id))
            continue;
        run->itemsReported.insert(it.id);
        run->line("item " + std::to_string(it.id) + " " + quote(it.source) + " " + it.format +
                  " -> " + queue_state_text(it, de));
    }
}

// `queue wait`: the queue runs until its run ends and no item runs (a minute at most), then each
// item's end and, when a run ended, the summary are printed.
void queue_wait()
{
    QueueSummary summary;
    bool ended = false;
    auto items_running = [] {
        for (const QueueItem &it : queue_items())
            if (it.state == QueueState::Running)
                return true;
        return false;
    };
    for (int waited = 0; waited < 60000 && !ended; waited += 5) {
        ended = queue_tick(&summary) == 1;
        if (!ended && !queue_running() && !items_running())
            break;
        if (!ended)
            usleep(5000);
    }
    report_items();
    if (ended)
        run->line("queue " + quote(queue_summary_text(summary, ws_ui_german())));
}

void play_queue(const Action &a)
{
    int applied = 1;
    queue_set_note_language(ws_ui_german());
    switch (a.verb) {
    case Action::QueueAdd: {
        std::string list = "\n";
        for (const std::string &w : a.words)
            list += w + "\n";
        HWND dlg = current_dialog();
        if (!dlg) {
            run->fail(a, "there is no dialog");
            return;
        }
        SendMessage(dlg, WM_QUEUEDOCUMENTS, static_cast<WPARAM>(a.formats),
                    reinterpret_cast<LPARAM>(list.c_str()));
        return;
    }
    case Action::QueueStart: applied = queue_start(); break;
    case Action::QueueStop: applied = queue_stop(a.number); break;
    case Action::QueueSkip: applied = queue_skip(a.number); break;
    case Action::QueueRetry:
        for (const QueueItem &it : queue_items())
            if (a.number ? it.id == a.number : it.state == QueueState::Failed)
                run->itemsReported.erase(it.id);
        applied = a.number ? queue_retry(a.number) : queue_retry_failed();
        break;
    case Action::QueueRemove: applied = queue_remove(a.number); break;
    case Action::QueueParallel: queue_set_parallel(static_cast<int>(a.number)); break;
    case Action::QueueChain: queue_set_chain(a.number != 0); break;
    case Action::QueueWait: queue_wait(); return;
    case Action::QueueRun:
        for (long waited = 0; waited < a.ms; waited += 5) {
            queue_tick(nullptr);
            usleep(5000);
        }
        return;
    case Action::QueueShow: {
        const bool de = ws_ui_german();
        for (const QueueItem &it : queue_items())
            run->line("item " + std::to_string(it.id) + " " + quote(it.source) + " " + it.format +
                      " " + quote(it.dest) + " " + queue_state_text(it, de));
        run->line("queue " + quote(queue_progress_text(de)));
        return;
    }
    }
    if (!applied)
        run->line("queue: " + a.source.substr(6) + " does not apply");
}

// Plays one action. Answers false when input is over (the scenario ran out or the session ended).
bool play(const Action &a)
{
    switch (a.kind) {
    case Action::Start:
        break;
    case Action::Answer:
    case Action::Pick:
        queue(a);
        break;
    case Action::Click:
        if (HWND c = control(a); c && !ws_click(c))
            run->fail(a, "control " + std::to_string(a.id) + " cannot be clicked");
        break;
    case Action::Type:
    case Action::Edit:
        if (HWND c = control(a)) {
            if (ws_kind(c) != WindowKind::Edit || !IsWindowVisible(c)) {
                run->fail(a, "control " + std::to_string(a.id) + " is no visible edit field");
                break;
            }
            // Focus in, replace the text, leave the field (the focus goes nowhere, as when a
            // person clicks outside the window), so the field notifies each step; `edit` stays.
            if (GetFocus() != c)
                ws_focus(c);
            if (!ws_edit_replace(c, a.text.c_str())) {
                run->fail(a, "control " + std::to_string(a.id) + " takes no text");
                break;
            }
            if (a.kind == Action::Type)
                ws_focus(nullptr);
        }
        break;
    case Action::Close:
    case Action::Minimize:
    case Action::Restore:
    case Action::Move: {
        HWND dlg = current_dialog();
        if (!dlg) {
            run->fail(a, "there is no dialog");
            break;
        }
        UINT cmd = a.kind == Action::Close ? SC_CLOSE
                 : a.kind == Action::Minimize ? SC_MINIMIZE
                 : a.kind == Action::Restore ? SC_RESTORE : SC_MOVE;
        ws_system_command(dlg, cmd, a.x, a.y);
        break;
    }
    case Action::EndSession:
        if (ws_end_session(a.ends)) {
            run->sessionEnded = true;
            return false;
        }
        break;
    case Action::Second:
        run->line("second -> " + std::to_string(start_second(a)));
        break;
    case Action::Menu:
        if (HWND c = control(a); c && !ws_tool_command(c, a.menu))
            run->fail(a, "control " + std::to_string(a.id) + " has no program menu");
        break;
    case Action::Tip:
        if (HWND c = control(a))
            run->line("tip " + std::to_string(a.id) + " " + quote(ws_tooltip(c)));
        break;
    case Action::Wait:
        if (!run->repeating)
            run->deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(WAIT_MS);
        if (!all_quiet()) {
            run->again = true;
            break;
        }
        report_runs();
        report_chains();
        break;
    case Action::Chain:
    case Action::Stop:
    case Action::Watch: {
        HWND dlg = current_dialog();
        if (!dlg) {
            run->fail(a, "there is no dialog");
            break;
        }
        const bool watching = watch_status().mode != WatchStatus::Off;
        if (a.kind == Action::Chain)
            ws_status_action(dlg, STATUS_CHAIN);
        else if (a.kind == Action::Stop)
            ws_status_action(dlg, STATUS_STOP);
        else if (a.style == "chain")
            ws_status_action(dlg, STATUS_WATCH_CHAIN);
        else if ((a.style == "on") != watching)
            ws_status_action(dlg, STATUS_WATCH);
        break;
    }
    case Action::Save:
    case Action::Burst:
    case Action::Remove:
        if (!run->repeating) {
            bool ok;
            if (a.kind == Action::Save)
                ok = save_in_style(a.style, a.path, a.text);
            else if (a.kind == Action::Burst)
                ok = save_burst(a.path, a.count, static_cast<int>(a.ms));
            else
                ok = ::unlink(a.path.c_str()) == 0;
            if (!ok) {
                run->fail(a, "cannot write " + a.path);
                break;
            }
            watch_note_write();
            run->deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(WAIT_MS);
        }
        if (!watcher_settled())
            run->again = true;
        break;
    case Action::Status:
        run->line(watch_line());
        break;
    case Action::Note: {
        // The latest chain's note as the status line shows it now (in the current language).
        const std::vector<ChainInfo> chains = runs_chains();
        run->line(chains.empty() ? std::string("note none") : "note " + quote(chains.back().note));
        break;
    }
    case Action::Idle:
        run->idleUntil = std::chrono::steady_clock::now() + std::chrono::milliseconds(a.ms);
        run->idling = true;
        break;
    case Action::Kill:
        std::fflush(nullptr);
        ::kill(::getpid(), SIGKILL);
        break;
    case Action::Queue:
        play_queue(a);
        break;
    case Action::Key: {
        HWND dlg = current_dialog();
        if (!dlg) {
            run->fail(a, "there is no dialog");
            break;
        }
        const bool used = ws_dialog_key(dlg, static_cast<DialogKey>(a.key));
        HWND focus = GetFocus();
        run->line(std::string("key ") + key_word(a.key) + (used ? "" : " (ordinary key)") +
                  " -> focus " + (focus && focus != dlg ? std::to_string(ws_id(focus)) : "none"));
        break;
    }
    case Action::Show:
        if (HWND c = control(a)) {
            int check = ws_check_state(c);
            const std::string placeholder = ws_placeholder(c);
            run->line("show " + std::to_string(a.id) + " " + quote(ws_text(c)) + " " +
                      (check < 0 ? "-" : check ? "checked" : "unchecked") +
                      (placeholder.empty() ? "" : " dimmed=" + quote(placeholder)));
        }
        break;
    }
    return !run->failed;
}

// ---- The front end's entries --------------------------------------------------------------------

// Only what a person would notice beyond the controls: the window coming forward.
void window_changed(HWND, WindowChange what)
{
    if (what != WindowChange::Activate)
        return;
    const std::string token = ws_take_activation_token();
    run->line(token.empty() ? std::string("activate") : "activate token=" + quote(token));
}

int message_box(HWND, const char *text, const char *caption, UINT style)
{
    std::string tail;
    int answer;
    if (run->answers.empty()) {
        answer = ws_box_closed_answer(style);
        tail = " (unscripted)";
    } else {
        const Action *a = run->answers.front();
        run->answers.pop_front();
        answer = a->answer;
        if (!ws_box_answer_fits(style, answer)) {
            tail = std::string(" (") + answer_word(answer) + " is no button of this box)";
            answer = ws_box_closed_answer(style);
        }
    }
    run->line("box " + quote(caption) + " " + hex(style) + " " + quote(text) + " -> " +
              answer_word(answer) + tail);
    return answer;
}

FileChoice file_dialog(const FileRequest &req)
{
    std::string filter;
    for (const FileFilter &f : req.filters)
        filter += (filter.empty() ? "" : "|") + f.label + "|" + f.pattern;
    std::string head = "picker " + quote(req.title) + " " + hex(req.flags) + " filter=" +
                       quote(filter) + " file=" + quote(req.preset) + " defext=" + quote(req.defExt) +
                       " -> ";
    if (run->picks.empty()) {
        run->line(head + "cancel (unscripted)");
        return FileChoice{FileChoice::Cancelled, "", 0};
    }
    const Action *a = run->picks.front();
    run->picks.pop_front();
    if (a->pick == Action::PickCancel) {
        run->line(head + "cancel");
        return FileChoice{FileChoice::Cancelled, "", 0};
    }
    if (a->pick == Action::PickError) {
        run->line(head + "error " + std::to_string(a->code));
        return FileChoice{FileChoice::Failed, "", static_cast<DWORD>(a->code)};
    }
    if (!a->words.empty()) {
        FileChoice several{FileChoice::Chosen, a->words.front(), 0};
        std::string shown;
        for (std::size_t i = 0; i < a->words.size(); ++i) {
            shown += (i ? "|" : "") + bare(ws_chosen_path(req, a->words[i]));
            if (i > 0)
                several.more.push_back(a->words[i]);
        }
        run->line(head + shown);
        return several;
    }
    std::string path = ws_chosen_path(req, a->text);
    run->line(head + bare(path));
    return FileChoice{FileChoice::Chosen, path, 0};
}

BOOL open_help(HWND, const char *file, UINT command, DWORD)
{
    run->line("help " + quote(file) + " " + std::to_string(command));
    return TRUE;
}

bool wait_for_input()
{
    if (run->failed || run->sessionEnded)
        return false;
    if (run->idling) {
        // The loop goes round whenever the program asks to be woken, until the idle is over.
        const auto now = std::chrono::steady_clock::now();
        if (now < run->idleUntil) {
            auto left = run->idleUntil - now;
            const int wake = ws_wake_in_ms();
            if (wake >= 0 && std::chrono::milliseconds(wake) < left)
                left = std::chrono::milliseconds(wake);
            std::this_thread::sleep_for(left);
            return true;
        }
        run->idling = false;
    }
    if (run->next >= run->actions.size()) {
        run->scenarioEnded = true;
        return false;
    }
    const Action &a = run->actions[run->next++];
    // Queued answers are not done in the window; a repeat goes on with its own waiting.
    if (a.kind != Action::Answer && a.kind != Action::Pick && !run->repeating)
        loader_wait_started(PACE_MS);
    run->again = false;
    const bool go = play(a);
    run->repeating = run->again;
    if (run->again)
        run->next--; // played again once the program has taken the messages waiting for it
    return go;
}

void dialog_base_units(int *cx, int *cy)
{
    // 8 point "MS Sans Serif" at 96 dpi, fixed so rectangles and field lengths never vary.
    *cx = 6;
    *cy = 13;
}

const FrontEnd kScriptFrontEnd = {window_changed, message_box, file_dialog, open_help,
                                  wait_for_input, dialog_base_units};

void observe_exec(const char *cmdLine, const char *cwd, UINT code)
{
    if (run)
        run->line("exec " + quote(cmdLine) + " cwd=" + quote(cwd) + " -> " + std::to_string(code));
}

} // namespace

int run_scenario(const std::vector<Action> &actions, std::ostream &out, std::ostream &errors,
                 const std::string &selfPath)
{
    Run state{actions, out, errors, selfPath, 0, {}, {}, false, false, false, {}, false, {}, {},
              {}, false, false, {}};
    run = &state;
    set_frontend(&kScriptFrontEnd);
    loader_set_observer(observe_exec);

    // Answers right after `start` are there before the start-up's first box.
    state.next = 1;
    while (state.next < actions.size() &&
           (actions[state.next].kind == Action::Answer || actions[state.next].kind == Action::Pick))
        queue(actions[state.next++]);

    std::vector<std::string> words;
    if (!actions.empty())
        words = actions[0].words.empty() ? std::vector<std::string>{actions[0].text}
                                         : actions[0].words;
    if (words.size() == 1 && words[0].empty())
        words.clear();
    std::string name = "kavsh";
    std::vector<char *> argv{name.data()};
    for (std::string &w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    int code = run_program(static_cast<int>(argv.size() - 1), argv.data());

    loader_wait_started(WAIT_MS);
    loader_set_observer(nullptr);
    set_frontend(nullptr);

    if (state.failed) {
        run = nullptr;
        return EXIT_BAD_SCENARIO;
    }
    if (state.next < actions.size())
        errors << "kavsh-script: the program ended before line " << actions[state.next].line
               << "; the rest was not played\n";
    // Queued answers in scenario order: they all point into actions, so address order is it.
    std::vector<const Action *> unused(state.answers.begin(), state.answers.end());
    unused.insert(unused.end(), state.picks.begin(), state.picks.end());
    std::sort(unused.begin(), unused.end(), std::less<const Action *>());
    for (const Action *a : unused)
        state.line("unused answer " + (a->kind == Action::Answer ? std::string(answer_word(a->answer))
                                                                 : a->source));
    int status = state.sessionEnded ? 0 : state.scenarioEnded ? EXIT_STILL_RUNNING : code;
    if (state.sessionEnded)
        state.line("exit 0");
    else if (state.scenarioEnded)
        state.line("running");
    else
        state.line("exit " + std::to_string(code));
    // A scenario that waits for runs also hears of those it did not wait for, after the end.
    bool waits = false;
    for (const Action &a : actions)
        waits = waits || a.kind == Action::Wait;
    if (waits) {
        report_runs();
        report_chains();
    }
    run = nullptr;
    return status;
}

} // namespace script
