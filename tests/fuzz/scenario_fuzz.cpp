// The scenario reader on any bytes: it never crashes; a refusal names a line of the input; an
// accepted scenario begins with its one 'start', keeps one action for every line that is no
// comment, holds its numbers as written in plain decimal, and reads back the same when its
// actions are written out again.
#include "platform/script/scenario.h"
#include "platform/win.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>
#include "fuzz_check.h"

using script::Action;


// Names joined by '|', as the several-name lines write them.
static std::string names_of(const std::vector<std::string> &words)
{
    std::string s;
    for (const std::string &w : words)
        s += (s.empty() ? "" : "|") + w;
    return s;
}

// The rest of a `queue` line that stands for the action.
static std::string queue_line_of(const Action &a)
{
    const std::string n = std::to_string(a.number);
    switch (a.verb) {
    case Action::QueueStart: return "start";
    case Action::QueueWait: return "wait";
    case Action::QueueShow: return "show";
    case Action::QueueStop: return "stop " + (a.number ? n : "all");
    case Action::QueueRetry: return "retry " + (a.number ? n : "failed");
    case Action::QueueSkip: return "skip " + n;
    case Action::QueueRemove: return "remove " + n;
    case Action::QueueParallel: return "parallel " + n;
    case Action::QueueChain: return a.number ? "chain on" : "chain off";
    case Action::QueueRun: return "run " + std::to_string(a.ms);
    case Action::QueueAdd: break;
    }
    std::string formats;
    for (int i = 0; i < 17; ++i)
        if (a.formats & (1ul << i))
            formats += (formats.empty() ? "" : ",") + std::to_string(1101 + i);
    return "add " + (formats.empty() ? "current" : formats) + " " + names_of(a.words);
}

// The line that stands for the action. Lines end in CR LF, so a text that itself ends in CR
// keeps it when read back (the reader drops one CR before the line end).
static std::string line_of(const Action &a)
{
    switch (a.kind) {
    case Action::Start:
        return a.words.empty() ? "start " + a.text : "start-names " + names_of(a.words);
    case Action::Second:
        return a.words.empty() ? "second " + a.text : "second-names " + names_of(a.words);
    case Action::Queue: return "queue " + queue_line_of(a);
    case Action::Click: return "click " + std::to_string(a.id);
    case Action::Show: return "show " + std::to_string(a.id);
    case Action::Type: return "type " + std::to_string(a.id) + " " + a.text;
    case Action::Answer:
        return std::string("answer ") + (a.answer == IDYES ? "yes" : a.answer == IDNO ? "no"
                                         : a.answer == IDCANCEL ? "cancel" : "ok");
    case Action::Pick:
        if (!a.words.empty())
            return "pick-several " + names_of(a.words);
        if (a.pick == Action::PickCancel)
            return "pick cancel";
        if (a.pick == Action::PickError)
            return "pick error " + std::to_string(a.code);
        return "pick " + a.text;
    case Action::Close: return "close";
    case Action::Minimize: return "minimize";
    case Action::Restore: return "restore";
    case Action::Move: return "move " + std::to_string(a.x) + " " + std::to_string(a.y);
    case Action::EndSession: return a.ends ? "endsession 1" : "endsession 0";
    case Action::Menu:
        return "menu " + std::to_string(a.id) + (a.menu == TOOLMENU_CHOOSE ? " choose" : " none");
    case Action::Tip: return "tip " + std::to_string(a.id);
    case Action::Wait: return "wait";
    case Action::Key: return std::string("key ") + script::key_word(a.key);
    case Action::Edit: return "edit " + std::to_string(a.id) + " " + a.text;
    case Action::Idle: return "idle " + std::to_string(a.ms);
    case Action::Kill: return "kill";
    case Action::Chain: return "chain";
    case Action::Stop: return "stop";
    case Action::Status: return "status";
    case Action::Note: return "note";
    case Action::Watch: return "watch " + a.style;
    case Action::Save: return "save " + a.style + " " + a.path + (a.text.empty() ? "" : " " + a.text);
    case Action::Burst:
        return "burst " + std::to_string(a.count) + " " + std::to_string(a.ms) + " " + a.path;
    case Action::Remove: return "remove " + a.path;
    }
    check(!"an action of no known kind");
    return "";
}

static bool same(const Action &a, const Action &b)
{
    return a.kind == b.kind && a.id == b.id && a.text == b.text && a.answer == b.answer &&
           a.pick == b.pick && a.code == b.code && a.x == b.x && a.y == b.y && a.ends == b.ends &&
           a.menu == b.menu && a.key == b.key && a.ms == b.ms && a.style == b.style &&
           a.path == b.path && a.count == b.count && a.verb == b.verb && a.words == b.words &&
           a.formats == b.formats && a.number == b.number;
}

// The lines as the reader sees them: split at LF, one CR before it dropped.
static std::vector<std::string> lines_of(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

static bool is_comment(const std::string &line)
{
    std::size_t first = line.find_first_not_of(" \t");
    return first == std::string::npos || line[first] == '#';
}

static bool all_digits(const std::string &s, bool sign)
{
    std::size_t i = sign && !s.empty() && s[0] == '-' ? 1 : 0;
    if (i == s.size())
        return false;
    for (; i < s.size(); ++i)
        if (s[i] < '0' || s[i] > '9')
            return false;
    return true;
}

// The words of the source line after the action's name, split at single blanks.
static std::vector<std::string> words_after_name(const std::string &line)
{
    std::vector<std::string> words;
    std::size_t at = line.find(' ');
    while (at != std::string::npos) {
        std::size_t next = line.find(' ', at + 1);
        words.push_back(line.substr(at + 1, next == std::string::npos ? next : next - at - 1));
        at = next;
    }
    return words;
}

// A control the reader took is named, or numbered in digits only.
static bool control_as_written(const std::string &word)
{
    const bool number = !word.empty() && ((word[0] >= '0' && word[0] <= '9') || word[0] == '-' || word[0] == '+');
    return number ? all_digits(word, false) : !word.empty();
}

// A number the reader took is written in digits only: no sign, no blank, nothing after it.
static void check_numbers_as_written(const Action &a)
{
    std::vector<std::string> w = words_after_name(a.source);
    switch (a.kind) {
    case Action::Click:
    case Action::Show:
    case Action::Tip:
        check(w.size() == 1 && control_as_written(w[0]));
        break;
    case Action::Type:
    case Action::Menu:
        check(!w.empty() && control_as_written(w[0]));
        break;
    case Action::Move:
        check(w.size() == 2 && all_digits(w[0], true) && all_digits(w[1], true));
        break;
    case Action::Pick:
        if (a.pick == Action::PickError)
            check(w.size() == 2 && all_digits(w[1], false));
        break;
    default:
        break;
    }
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, std::size_t size)
{
    std::string text(reinterpret_cast<const char *>(data), size);
    std::vector<std::string> lines = lines_of(text);

    std::istringstream in(text);
    std::vector<Action> actions;
    std::string error;
    if (!script::parse_scenario(in, actions, error)) {
        // Refused loudly: "line N: what", N a line of the input (0 only for an empty one).
        check(error.rfind("line ", 0) == 0);
        std::size_t colon = error.find(": ");
        check(colon != std::string::npos && colon + 2 < error.size());
        long n = std::strtol(error.c_str() + 5, nullptr, 10);
        check(n >= 0 && n <= static_cast<long>(lines.size()));
        check(n > 0 || lines.empty());
        return 0;
    }

    check(!actions.empty() && actions[0].kind == Action::Start);
    std::size_t kept = 0;
    for (const std::string &line : lines)
        kept += !is_comment(line);
    check(actions.size() == kept);
    int previous = 0;
    for (const Action &a : actions) {
        check(a.line > previous && a.line <= static_cast<int>(lines.size()));
        check(a.source == lines[a.line - 1]);
        check(a.kind != Action::Start || &a == &actions[0]);
        check(a.text.find('\n') == std::string::npos);
        check_numbers_as_written(a);
        previous = a.line;
    }

    std::string written;
    for (const Action &a : actions)
        written += line_of(a) + "\r\n";
    std::istringstream again(written);
    std::vector<Action> reread;
    check(script::parse_scenario(again, reread, error));
    check(reread.size() == actions.size());
    for (std::size_t i = 0; i < actions.size(); ++i) {
        check(same(actions[i], reread[i]));
        check(reread[i].line == static_cast<int>(i + 1));
    }
    return 0;
}
