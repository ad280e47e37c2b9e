/*
 * Turns scenario text into a list of Action records, one for each line that is neither blank nor a
 * comment, and gives up at the first line it can't accept. parse_scenario cuts off a line's first
 * word, and the branch for that word fills a fresh Action from the rest. The helpers for words,
 * numbers, control IDs and name lists only report success or failure. The branches and parse_queue
 * supply the wording, and the local fail adds the line number. The key table is shared with
 * key_word, so the parser and the transcript use the same key names.
 */
#include "platform/script/scenario.h"

#include "platform/win.h"
#include "platform/winsys/keyboard.h"
#include "platform/winsys/resources.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace script {
namespace {

// Splits "word rest" at the first blank: rest is everything after that one blank.
void split_word(const std::string &s, std::string &word, std::string &rest, bool &hasRest)
{
    // "a b c" gives word "a" and rest "b c"; a second blank stays at the front of rest, so "click
    // 5" is refused later as an ID. hasRest tells "kill" from "kill " with a trailing blank, since
    // rest is empty for both. s is read again after word is written, so the two must not be the
    // same string.
    std::size_t sp = s.find(' ');
    hasRest = sp != std::string::npos;
    word = s.substr(0, sp);
    rest = hasRest ? s.substr(sp + 1) : std::string();
}

// Both bounds are inclusive, and out is written only on success. A '-' is accepted only when lo is
// negative and something follows it: with lo = -32768, "-5" passes, while "-" and "--5" fail the
// digit test.
bool parse_int(const std::string &s, long lo, long hi, long &out)
{
    // Plain decimal only: strtol alone would also take leading blanks, a '+' and stop at a NUL.
    std::size_t digits = lo < 0 && s.size() > 1 && s[0] == '-' ? 1 : 0;
    // An empty string needs its own test, because find_first_not_of finds nothing wrong in it.
    if (s.empty() || s.find_first_not_of("0123456789", digits) != std::string::npos)
        return false;
    char *end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so a stale value would make
    // a good number fail.
    errno = 0;
    long v = std::strtol(s.c_str(), &end, 10);
    if (errno || *end || v < lo || v > hi)
        return false;
    out = v;
    return true;
}

// Whether word names the control called name in resource.h: the name itself ("IDC_CONVERT") or
// its short form, the name without "IDC_" in lower case ("convert").
bool names_control(const std::string &word, const char *name)
{
    if (word == name)
        return true;
    // A name without the prefix is compared whole, in lower case.
    const char *shortName = std::strncmp(name, "IDC_", 4) == 0 ? name + 4 : name;
    // Equal lengths keep the index in the loop below within shortName.
    if (word.size() != std::strlen(shortName))
        return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        char c = shortName[i];
        // Only the table's name is lowered, so "Convert" matches neither form of IDC_CONVERT.
        if (word[i] != (c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c))
            return false;
    }
    return true;
}

// A control given by its ID in decimal or by its name.
bool parse_id(const std::string &s, int &id)
{
    long v;
    // A number is taken without looking it up in the name table; whether the dialog has such a
    // control shows only when the action is played.
    if (parse_int(s, 0, 65535, v)) {
        id = static_cast<int>(v);
        return true;
    }
    for (std::size_t i = 0; i < kControlNameCount; ++i)
        if (names_control(s, kControlNames[i].name)) {
            id = kControlNames[i].id;
            return true;
        }
    return false;
}

// The keys of `key KEY`, as scenarios and transcripts write them.
struct KeyWord {
    const char *word;
    DialogKey key;
};
// Read in both directions: `key` looks up the word, key_word looks up the key. The error text of
// `key` lists the words separately and has to be kept in step.
const KeyWord kKeyWords[] = {
    {"tab", DialogKey::Tab},     {"shift+tab", DialogKey::BackTab}, {"left", DialogKey::Left},
    {"right", DialogKey::Right}, {"up", DialogKey::Up},             {"down", DialogKey::Down},
    {"space", DialogKey::Space}, {"enter", DialogKey::Enter},       {"escape", DialogKey::Escape},
};

// Names separated by '|' (none may be empty).
bool split_names(const std::string &s, std::vector<std::string> &names)
{
    names.clear();
    std::size_t from = 0;
    for (;;) {
        const std::size_t bar = s.find('|', from);
        // from is at most s.size(), where substr still gives an empty string. So "a|", "a||b" and
        // "" all end in an empty name and are refused; names then holds what was read so far.
        names.push_back(s.substr(from, bar == std::string::npos ? std::string::npos : bar - from));
        if (names.back().empty())
            return false;
        if (bar == std::string::npos)
            return true;
        from = bar + 1;
    }
}

// The rest of a `queue` line; "" when it is well formed, else what is wrong.
std::string parse_queue(const std::string &rest, Action &a)
{
    // Expects an Action with formats still 0, since the bits are added one by one and a bit
    // already set counts as a duplicate.
    std::string verb, args;
    bool hasArgs;
    split_word(rest, verb, args, hasArgs);
    a.kind = Action::Queue;
    const char *const usage = "'queue' takes add FORMATS NAMES, start, stop N|all, skip N, "
                              "retry N|failed, remove N, parallel N, chain on|off, run MS, wait or show";
    if (verb == "start" || verb == "wait" || verb == "show") {
        a.verb = verb == "start" ? Action::QueueStart : verb == "wait" ? Action::QueueWait
                                                                       : Action::QueueShow;
        // Even a single trailing blank counts as an argument here and is refused.
        return hasArgs ? usage : "";
    }
    if (verb == "chain") {
        a.verb = Action::QueueChain;
        a.number = args == "on";
        return args == "on" || args == "off" ? "" : usage;
    }
    if (verb == "run") {
        a.verb = Action::QueueRun;
        return parse_int(args, 0, 60000, a.ms) ? "" : usage;
    }
    if (verb == "add") {
        a.verb = Action::QueueAdd;
        std::string formats, names;
        bool hasNames;
        // Only the first blank splits, so names may hold blanks but the format list may not.
        split_word(args, formats, names, hasNames);
        if (!hasNames || !split_names(names, a.words))
            return "'queue add FORMATS A|B|...' needs formats and names";
        // formats stays 0, which stands for the current format.
        if (formats == "current")
            return "";
        std::size_t from = 0;
        for (;;) {
            const std::size_t comma = formats.find(',', from);
            int id;
            // The order of these tests matters: id is set only if parse_id succeeds, and the range
            // test keeps the shift between 0 and 16. "1101,1103" sets bits 0 and 2, giving 5;
            // "1102,1102" is refused because bit 1 is already set. A trailing comma leaves an
            // empty piece, which parse_id refuses.
            if (!parse_id(formats.substr(from, comma == std::string::npos ? comma : comma - from),
                          id) || id < 1101 || id > 1117 || (a.formats & (1ul << (id - 1101))))
                return "'queue add' needs format IDs (fmt_html, 1102, ...) joined by ',' or 'current'";
            a.formats |= 1ul << (id - 1101);
            if (comma == std::string::npos)
                return "";
            from = comma + 1;
        }
    }
    long n;
    // all is the word accepted in place of a number, or null where the verb takes a number only.
    const struct { const char *word; Action::QueueVerb verb; const char *all; } numbered[] = {
        {"stop", Action::QueueStop, "all"},       {"skip", Action::QueueSkip, nullptr},
        {"retry", Action::QueueRetry, "failed"},  {"remove", Action::QueueRemove, nullptr},
        {"parallel", Action::QueueParallel, nullptr}};
    for (const auto &v : numbered) {
        if (verb != v.word)
            continue;
        a.verb = v.verb;
        // number stays 0 here, and play_queue reads that as all or failed; the lower bound of 1
        // below keeps a typed 0 from meaning the same.
        if (v.all && args == v.all)
            return "";
        if (!parse_int(args, 1, 1000000, n))
            return usage;
        a.number = static_cast<unsigned long>(n);
        return "";
    }
    // Reached by an unknown verb and by `queue` with nothing after it.
    return usage;
}

} // namespace

const char *key_word(int key)
{
    for (const KeyWord &k : kKeyWords)
        if (static_cast<int>(k.key) == key)
            return k.word;
    // Parsed `key` actions don't come here, since their key is taken from the table.
    return "?";
}

bool parse_scenario(std::istream &in, std::vector<Action> &actions, std::string &error)
{
    // On failure the list keeps the actions read before the bad line, so callers must go by the
    // result.
    actions.clear();
    std::string line;
    int number = 0;
    // number is captured by reference, so the message names the line being read; returning false
    // lets each branch end with `return fail(...)`.
    auto fail = [&](const std::string &what) {
        error = "line " + std::to_string(number) + ": " + what;
        return false;
    };
    while (std::getline(in, line)) {
        ++number;
        // getline removes only the '\n'; a CR left in place would become part of the last word,
        // and "wait\r" would be an unknown action.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Leading blanks are skipped only for this test. An indented action such as " wait" has an
        // empty first word and fails as unknown.
        std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#')
            continue;

        std::string word, rest;
        bool hasRest;
        split_word(line, word, rest, hasRest);
        // The braces zero kind, which is Start, so a branch that forgot to set kind would pass for
        // a `start` line.
        Action a{};
        a.line = number;
        a.source = line;
        if (word == "start" || word == "second") {
            a.kind = word == "start" ? Action::Start : Action::Second;
            a.text = rest;
        } else if (word == "start-names" || word == "second-names") {
            a.kind = word == "start-names" ? Action::Start : Action::Second;
            // A filled words is what later tells a list of names from a single command line in
            // text.
            if (!split_names(rest, a.words) || a.words.size() < 2)
                return fail("'" + word + " A|B|...' needs two names or more, none empty");
        } else if (word == "queue") {
            const std::string wrong = parse_queue(rest, a);
            if (!wrong.empty())
                return fail(wrong);
        } else if (word == "click" || word == "show" || word == "tip") {
            a.kind = word == "click" ? Action::Click : word == "show" ? Action::Show : Action::Tip;
            if (!parse_id(rest, a.id))
                return fail("'" + word + " ID' needs a control ID from 0 to 65535 or a control's name");
        } else if (word == "menu") {
            a.kind = Action::Menu;
            std::string id, command;
            bool hasCommand;
            split_word(rest, id, command, hasCommand);
            if (!parse_id(id, a.id) || (command != "choose" && command != "none"))
                return fail("'menu ID choose|none' needs a control ID or name and 'choose' or 'none'");
            a.menu = command == "choose" ? TOOLMENU_CHOOSE : TOOLMENU_NONE;
        } else if (word == "type" || word == "edit") {
            a.kind = word == "type" ? Action::Type : Action::Edit;
            std::string id;
            bool hasText;
            // hasText is not checked: "type 1014" is valid and replaces the field's text with
            // nothing.
            split_word(rest, id, a.text, hasText);
            if (!hasRest || !parse_id(id, a.id))
                return fail("'" + word + " ID TEXT' needs a control ID from 0 to 65535 or a control's name");
        } else if (word == "idle") {
            a.kind = Action::Idle;
            if (!parse_int(rest, 0, 600000, a.ms))
                return fail("'idle MS' needs milliseconds from 0 to 600000");
        } else if (word == "kill") {
            if (hasRest)
                return fail("'kill' takes nothing after it");
            a.kind = Action::Kill;
        } else if (word == "answer") {
            a.kind = Action::Answer;
            // Whether the box really has this button is tested only when message_box takes the
            // answer.
            if (rest == "yes")
                a.answer = IDYES;
            else if (rest == "no")
                a.answer = IDNO;
            else if (rest == "cancel")
                a.answer = IDCANCEL;
            else if (rest == "ok")
                a.answer = IDOK;
            else
                return fail("'answer' takes yes, no, cancel or ok");
        } else if (word == "pick-several") {
            // pick keeps its default, PickPath; file_dialog looks at words before it turns to
            // text.
            a.kind = Action::Pick;
            if (!split_names(rest, a.words) || a.words.size() < 2)
                return fail("'pick-several A|B|...' needs two names or more, none empty");
        } else if (word == "pick") {
            a.kind = Action::Pick;
            std::string sub, codeText;
            bool hasCode;
            split_word(rest, sub, codeText, hasCode);
            // The whole rest is compared, so "cancel" is the outcome but "cancel x" is a path.
            // Likewise "pick error" alone picks a file named error, while "error " with anything
            // after it must be a code.
            if (rest == "cancel") {
                a.pick = Action::PickCancel;
            } else if (sub == "error" && hasCode) {
                long code;
                if (!parse_int(codeText, 1, 0xFFFFFFL, code))
                    return fail("'pick error CODE' needs a positive decimal code");
                a.pick = Action::PickError;
                a.code = static_cast<unsigned long>(code);
            } else if (!hasRest || rest.empty()) {
                return fail("'pick' needs a PATH, 'cancel' or 'error CODE'");
            } else {
                a.text = rest;
            }
        } else if (word == "close" || word == "minimize" || word == "restore") {
            if (hasRest)
                return fail("'" + word + "' takes nothing after it");
            a.kind = word == "close" ? Action::Close
                   : word == "minimize" ? Action::Minimize : Action::Restore;
        } else if (word == "move") {
            a.kind = Action::Move;
            std::string xs, ys;
            bool hasY;
            split_word(rest, xs, ys, hasY);
            long x, y;
            // The negative lower bound is what lets parse_int take a '-'. x and y are read only
            // after both calls have succeeded.
            if (!hasY || !parse_int(xs, -32768, 32767, x) || !parse_int(ys, -32768, 32767, y))
                return fail("'move X Y' needs two whole numbers from -32768 to 32767");
            a.x = static_cast<int>(x);
            a.y = static_cast<int>(y);
        } else if (word == "wait") {
            if (hasRest)
                return fail("'wait' takes nothing after it");
            a.kind = Action::Wait;
        } else if (word == "key") {
            a.kind = Action::Key;
            const KeyWord *k = nullptr;
            for (const KeyWord &kw : kKeyWords)
                if (rest == kw.word)
                    k = &kw;
            if (!k)
                return fail("'key' takes tab, shift+tab, left, right, up, down, space, enter or escape");
            a.key = static_cast<int>(k->key);
        } else if (word == "chain" || word == "stop" || word == "status" || word == "note") {
            if (hasRest)
                return fail("'" + word + "' takes nothing after it");
            a.kind = word == "chain"  ? Action::Chain
                   : word == "stop"   ? Action::Stop
                   : word == "status" ? Action::Status
                                      : Action::Note;
        } else if (word == "watch") {
            a.kind = Action::Watch;
            if (rest != "on" && rest != "off" && rest != "chain")
                return fail("'watch' takes on, off or chain");
            // style carries the word for `watch` too; play compares it with "chain" and "on".
            a.style = rest;
        } else if (word == "save") {
            a.kind = Action::Save;
            std::string pathAndText;
            bool hasPath;
            // Two splits, so PATH ends at the first blank and TEXT keeps its own: "save vim a b c"
            // writes "b c" to a. A missing TEXT is empty.
            split_word(rest, a.style, pathAndText, hasPath);
            bool hasText;
            split_word(pathAndText, a.path, a.text, hasText);
            // Must agree with the styles save_in_style knows; a wrong name is caught here, before
            // anything is played.
            static const char *const styles[] = {"vim", "gedit", "emacs", "jetbrains",
                                                 "chunks", "sed", "plain"};
            bool known = false;
            for (const char *st : styles)
                known = known || a.style == st;
            if (!known || a.path.empty())
                return fail("'save STYLE PATH [TEXT]' takes vim, gedit, emacs, jetbrains, chunks, "
                            "sed or plain and a PATH");
        } else if (word == "burst") {
            a.kind = Action::Burst;
            std::string n, msAndPath, ms;
            bool more, hasPath;
            // PATH comes last and so may hold blanks: "burst 20 500 my file" gives 20, 500 and "my
            // file". Missing parts come out empty and are refused below, so more and hasPath need
            // no test.
            split_word(rest, n, msAndPath, more);
            split_word(msAndPath, ms, a.path, hasPath);
            long count, millis;
            if (!parse_int(n, 1, 100000, count) || !parse_int(ms, 0, 600000, millis) || a.path.empty())
                return fail("'burst N MS PATH' needs a count, milliseconds and a PATH");
            // The limits above keep count, and the later cast of ms, within an int.
            a.count = static_cast<int>(count);
            a.ms = millis;
        } else if (word == "remove") {
            a.kind = Action::Remove;
            a.path = rest;
            if (a.path.empty())
                return fail("'remove PATH' needs a PATH");
        } else if (word == "endsession") {
            a.kind = Action::EndSession;
            if (rest != "0" && rest != "1")
                return fail("'endsession' takes 1 or 0");
            a.ends = rest == "1";
        } else {
            return fail("unknown action '" + word + "'");
        }
        // The current action is not in the list yet, so an empty list means this is the first one.
        // `start-names` has the kind Start and falls under the same rule. These tests follow the
        // branches, so a malformed line reports its own error first.
        if (a.kind == Action::Start && !actions.empty())
            return fail("'start' may come only once, first");
        if (a.kind != Action::Start && actions.empty())
            return fail("the scenario must begin with 'start'");
        actions.push_back(std::move(a));
    }
    if (actions.empty())
        return fail("the scenario has no 'start'");
    return true;
}

std::string quote(const std::string &text)
{
    std::string out = "\"";
    for (char c : text) {
        // Escaping the backslash too keeps a backslash followed by n in the text apart from a real
        // line break. Other control characters, such as tabs, pass unchanged.
        if (c == '\\')
            out += "\\\\";
        else if (c == '"')
            out += "\\\"";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out + "\"";
}

} // namespace script
