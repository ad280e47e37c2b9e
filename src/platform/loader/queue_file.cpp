// queue.json: the queue's text, its strict reader, and the read and the replace on disk.
#include "platform/loader/queue_file.h"

#include "platform/loader/json_text.h"
#include "platform/loader/queue_disk.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

namespace {

// Turns a queue into its JSON text and back, and decides what becomes of a file that cannot be
// used. Writing goes from queue_json to queue_item_json. Reading goes through Parser, which builds
// a tree of Value, then item_of and chain_of, which check the keys and fill a QueueItem. The parse
// functions fill a local object and move it to the caller's once everything has passed. queue_read
// joins the parts: tidy, read, parse, else rename the file aside.
const char *const STATE_NAMES[] = {"waiting", "running", "done", "failed", "stopped",
                                   "interrupted"};
// A step's kind by QUEUE_STEP_* (0, the converter, is never a step of the list).
const char *const STEP_KINDS[] = {"converter", "destination", "parameter", "result"};

// ---- Writing ------------------------------------------------------------------------------------

void key(std::string &out, const char *name)
{
    out += '"';
    out += name;
    out += "\":";
}

void number_or_null(std::string &out, long long v, bool present)
{
    out += present ? std::to_string(v) : std::string("null");
}

// ---- Reading: a JSON value, as far as the queue file uses it ------------------------------------

struct Value {
    // kind tells which of the fields below holds the value; the others keep their defaults. Null
    // is the default, so a parsed null has nothing to store.
    enum Kind { Null, Bool, Number, String, Array, Object } kind = Null;
    double number = 0;
    bool truth = false;
    std::string text;
    std::vector<Value> items;
    std::map<std::string, Value> members;
};

struct Parser {
    // A reference, not a copy: the text must outlive the Parser.
    const std::string &s;
    std::size_t i = 0;
    int depth = 0;

    void blanks()
    {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\n' || s[i] == '\r' || s[i] == '\t'))
            ++i;
    }
    // Moves i only on a match, so words can be tried one after another at the same place. Near the
    // end, compare sees a shorter piece, which is unequal.
    bool literal(const char *word)
    {
        const std::size_t n = std::strlen(word);
        if (s.compare(i, n, word) != 0)
            return false;
        i += n;
        return true;
    }
    // Encodes one code point in one to four bytes. U+20AC takes the three-byte branch: 0xe0 | 2,
    // 0x80 | 0x02, 0x80 | 0x2c, which is e2 82 ac.
    static void put_utf8(std::string &out, unsigned long cp)
    {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xc0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3f));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xe0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
            out += static_cast<char>(0x80 | (cp & 0x3f));
        } else {
            out += static_cast<char>(0xf0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3f));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
            out += static_cast<char>(0x80 | (cp & 0x3f));
        }
    }
    // Reads four hex digits at i, in either case. On a bad digit i has already moved, which does
    // no harm since the whole parse then fails.
    bool hex4(unsigned long &v)
    {
        if (i + 4 > s.size())
            return false;
        v = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = s[i++];
            v <<= 4;
            if (c >= '0' && c <= '9') v |= static_cast<unsigned long>(c - '0');
            else if (c >= 'a' && c <= 'f') v |= static_cast<unsigned long>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') v |= static_cast<unsigned long>(c - 'A' + 10);
            else return false;
        }
        return true;
    }
    // Expects i at the opening quote and leaves it past the closing one, appending the decoded
    // text to out. Bytes from 0x80 up are copied as they are, without a check that they form
    // UTF-8.
    bool string(std::string &out)
    {
        if (i >= s.size() || s[i] != '"')
            return false;
        ++i;
        while (i < s.size()) {
            const unsigned char c = static_cast<unsigned char>(s[i++]);
            if (c == '"')
                return true;
            // A raw control character, a line break among them, must be escaped in a string.
            if (c < 0x20)
                return false;
            if (c != '\\') {
                out += static_cast<char>(c);
                continue;
            }
            if (i >= s.size())
                return false;
            const char e = s[i++];
            switch (e) {
            case '"': case '\\': case '/': out += e; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                unsigned long cp;
                if (!hex4(cp))
                    return false;
                if (cp >= 0xdc80 && cp <= 0xdcff) { // a byte that is no UTF-8, kept as it was
                    out += static_cast<char>(cp & 0xff);
                } else if (cp >= 0xd800 && cp <= 0xdbff) {
                    unsigned long low;
                    if (!literal("\\u") || !hex4(low) || low < 0xdc00 || low > 0xdfff)
                        return false;
                    put_utf8(out, 0x10000 + ((cp - 0xd800) << 10) + (low - 0xdc00));
                } else if (cp >= 0xdc00 && cp <= 0xdfff) {
                    return false;
                } else {
                    put_utf8(out, cp);
                }
                break;
            }
            default: return false;
            }
        }
        return false;
    }
    // Parses one value at i, calling itself for members and items; text after the value is left
    // for the caller to judge. The depth limit bounds the recursion on hostile nesting. A queue
    // needs six of the eight levels: root, items, item, steps, step, and the step's member.
    bool value(Value &v)
    {
        blanks();
        if (i >= s.size() || ++depth > 8)
            return false;
        bool ok = false;
        const char c = s[i];
        if (c == '{') {
            v.kind = Value::Object;
            ++i;
            blanks();
            // The empty object is settled here, since the loop below demands a member on every
            // pass.
            ok = i < s.size() && s[i] == '}';
            if (ok)
                ++i;
            while (!ok) {
                blanks();
                std::string name;
                Value member;
                if (!string(name))
                    break;
                blanks();
                // A name given twice fails the object, so no member silently wins over another.
                // The colon is consumed by the test itself.
                if (i >= s.size() || s[i++] != ':' || !value(member) ||
                    v.members.count(name))
                    break;
                v.members.emplace(std::move(name), std::move(member));
                blanks();
                // After a comma the loop needs another name, so a comma before the closing brace
                // is refused.
                if (i < s.size() && s[i] == ',') {
                    ++i;
                    continue;
                }
                ok = i < s.size() && s[i] == '}';
                if (ok)
                    ++i;
                break;
            }
        } else if (c == '[') {
            v.kind = Value::Array;
            ++i;
            blanks();
            ok = i < s.size() && s[i] == ']';
            if (ok)
                ++i;
            while (!ok) {
                Value item;
                if (!value(item))
                    break;
                v.items.push_back(std::move(item));
                blanks();
                if (i < s.size() && s[i] == ',') {
                    ++i;
                    continue;
                }
                ok = i < s.size() && s[i] == ']';
                if (ok)
                    ++i;
                break;
            }
        } else if (c == '"') {
            v.kind = Value::String;
            ok = string(v.text);
        } else if (literal("null")) {
            ok = true;
        } else if (literal("true") || literal("false")) {
            v.kind = Value::Bool;
            // i is already past the word, so its last two letters tell which one matched: "ue" for
            // true, "se" for false.
            v.truth = s[i - 1] == 'e' && s[i - 2] == 'u';
            ok = true;
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            v.kind = Value::Number;
            // strtod stops at the first character that is no part of a number, and i moves by what
            // it used. A lone '-' converts nothing and fails. Sign, range and wholeness are left
            // to count_member.
            const char *start = s.c_str() + i;
            char *stop = nullptr;
            v.number = std::strtod(start, &stop);
            ok = stop != start;
            i += static_cast<std::size_t>(stop - start);
        }
        --depth;
        return ok;
    }
};

// Gives nullptr both for an absent key and for one of another kind. The pointer leads into o and
// lasts only as long as o does.
const Value *member(const Value &o, const char *name, Value::Kind kind)
{
    auto it = o.members.find(name);
    return it != o.members.end() && it->second.kind == kind ? &it->second : nullptr;
}

// A whole non-negative number member, or null where nullable; false for anything else.
bool count_member(const Value &o, const char *name, long long &out, bool nullable)
{
    auto it = o.members.find(name);
    if (it == o.members.end())
        return false;
    if (it->second.kind == Value::Null && nullable) {
        // Null becomes 0, so the caller cannot tell it from a written 0.
        out = 0;
        return true;
    }
    const double d = it->second.number;
    // The range is tested before the cast that checks for a whole number: 2.5 would become 2 and
    // is refused, while 4e9 itself still passes.
    if (it->second.kind != Value::Number || d < 0 || d > 4e9 || d != static_cast<long long>(d))
        return false;
    out = static_cast<long long>(d);
    return true;
}

// An item's chain and run: the keys steps, step, run_started and run_pid, each optional (a
// queue written before items ran the chain has none of them).
bool chain_of(const Value &o, QueueItem &item)
{
    long long step = 0, runPid = 0;
    // Absent and null both leave 0; a key that is there with any other unfit value fails the item.
    if (o.members.count("step") && !count_member(o, "step", step, true))
        return false;
    if (o.members.count("run_pid") && !count_member(o, "run_pid", runPid, true))
        return false;
    const auto started = o.members.find("run_started");
    if (started != o.members.end()) {
        if (started->second.kind == Value::String)
            item.runStarted = started->second.text;
        else if (started->second.kind != Value::Null)
            return false;
    }
    const auto steps = o.members.find("steps");
    if (steps != o.members.end()) {
        if (steps->second.kind != Value::Array)
            return false;
        for (const Value &v : steps->second.items) {
            // Each lookup runs only if the one before succeeded, so the single test of passed
            // covers the object and its five keys.
            const Value *command = v.kind == Value::Object ? member(v, "command", Value::String)
                                                           : nullptr;
            const Value *folder = command ? member(v, "folder", Value::String) : nullptr;
            const Value *file = folder ? member(v, "file", Value::String) : nullptr;
            const Value *kind = file ? member(v, "kind", Value::String) : nullptr;
            const Value *passed = kind ? member(v, "passed", Value::Bool) : nullptr;
            if (!passed)
                return false;
            QueueStep s;
            s.kind = -1;
            // The search starts past index 0, so "converter" is refused as the kind of a step.
            for (int k = QUEUE_STEP_DEST; k <= QUEUE_STEP_RESULT; ++k)
                if (kind->text == STEP_KINDS[k])
                    s.kind = k;
            if (s.kind < 0)
                return false;
            s.cmdLine = command->text;
            s.folder = folder->text;
            s.file = file->text;
            s.passed = passed->truth;
            item.steps.push_back(std::move(s));
        }
    }
    // The converter is step 1 and the list follows it, so two listed steps allow step values from
    // 0 (not started) to 3.
    if (step > 1 + static_cast<long long>(item.steps.size()))
        return false;
    item.step = static_cast<int>(step);
    item.runPid = static_cast<int>(runPid);
    return true;
}

// Checks the required keys before filling item, then leaves the optional ones to chain_of. When
// chain_of fails, item is already partly filled, so callers pass a fresh local item and discard it
// on false.
bool item_of(const Value &o, QueueItem &item)
{
    if (o.kind != Value::Object)
        return false;
    const Value *texts[5] = {member(o, "source", Value::String), member(o, "format", Value::String),
                             member(o, "dest", Value::String), member(o, "command", Value::String),
                             member(o, "folder", Value::String)};
    const Value *state = member(o, "state", Value::String);
    long long id, exitCode, signal, code, pid;
    for (const Value *t : texts)
        if (!t)
            return false;
    // All five number keys must be present. The id must be a number above 0; the other four may be
    // null, as the writer leaves them when they do not apply.
    if (!state || !count_member(o, "id", id, false) || id == 0 ||
        !count_member(o, "exit", exitCode, true) || !count_member(o, "signal", signal, true) ||
        !count_member(o, "code", code, true) || !count_member(o, "pid", pid, true))
        return false;
    int s = -1;
    // The index found here is cast to QueueState below, and the writer indexes the same table by
    // the state. The order of STATE_NAMES must therefore follow the enum, and the 6 its length.
    for (int k = 0; k < 6; ++k)
        if (state->text == STATE_NAMES[k])
            s = k;
    if (s < 0)
        return false;
    item.id = static_cast<unsigned long>(id);
    item.source = texts[0]->text;
    item.format = texts[1]->text;
    item.dest = texts[2]->text;
    item.cmdLine = texts[3]->text;
    item.folder = texts[4]->text;
    item.state = static_cast<QueueState>(s);
    item.exitCode = static_cast<int>(exitCode);
    item.signal = static_cast<int>(signal);
    item.code = static_cast<UINT>(code);
    item.pid = static_cast<int>(pid);
    return chain_of(o, item);
}

} // namespace

// Adds no line break of its own: the journal keeps one item to a line and splits its text at '\n'.
// A key added here must be accepted by item_of or chain_of in the same form.
void queue_item_json(std::string &out, const QueueItem &it)
{
    out += '{';
    key(out, "id");
    out += std::to_string(it.id);
    const std::pair<const char *, const std::string *> texts[] = {
        {"source", &it.source}, {"format", &it.format}, {"dest", &it.dest},
        {"command", &it.cmdLine}, {"folder", &it.folder}};
    for (const auto &t : texts) {
        out += ',';
        key(out, t.first);
        json_string(out, *t.second);
    }
    out += ',';
    key(out, "state");
    out += '"';
    out += STATE_NAMES[static_cast<int>(it.state)];
    out += "\",";
    const bool failed = it.state == QueueState::Failed;
    key(out, "exit");
    // An exit code is written for a failed item when neither signal nor code is set: a failure
    // with exit 2 gives "exit":2,"signal":null,"code":null. In other states the three are null and
    // read back as 0.
    number_or_null(out, it.exitCode, failed && !it.signal && !it.code);
    out += ',';
    key(out, "signal");
    number_or_null(out, it.signal, failed && it.signal);
    out += ',';
    key(out, "code");
    number_or_null(out, it.code, failed && it.code);
    out += ',';
    key(out, "pid");
    // The pid means something only while the item runs; in other states it is dropped and reads
    // back as 0.
    number_or_null(out, it.pid, it.state == QueueState::Running);
    // An item without steps that has not started leaves both keys out; chain_of reads that as step
    // 0 and an empty list.
    if (!it.steps.empty() || it.step) {
        out += ',';
        key(out, "step");
        out += std::to_string(it.step);
        out += ',';
        key(out, "steps");
        out += '[';
        for (std::size_t k = 0; k < it.steps.size(); ++k) {
            const QueueStep &st = it.steps[k];
            out += k ? ",{" : "{";
            key(out, "kind");
            out += '"';
            // A kind outside the list is written as "destination", which keeps the index inside
            // the table and the text readable: "converter" here would make chain_of refuse the
            // item.
            out += STEP_KINDS[st.kind >= QUEUE_STEP_DEST && st.kind <= QUEUE_STEP_RESULT
                                  ? st.kind : QUEUE_STEP_DEST];
            out += "\",";
            key(out, "command");
            json_string(out, st.cmdLine);
            out += ',';
            key(out, "folder");
            json_string(out, st.folder);
            out += ',';
            key(out, "file");
            json_string(out, st.file);
            out += ',';
            key(out, "passed");
            out += st.passed ? "true}" : "false}";
        }
        out += ']';
    }
    // run_pid is saved only beside run_started, since the two name a run together.
    if (!it.runStarted.empty()) {
        out += ',';
        key(out, "run_started");
        json_string(out, it.runStarted);
        out += ',';
        key(out, "run_pid");
        number_or_null(out, it.runPid, it.runPid != 0);
    }
    out += '}';
}

std::string queue_json(const QueueFile &q)
{
    // A guess for reserve that leaves the steps out; when it falls short, the string just grows.
    std::size_t size = 128;
    for (const QueueItem &it : q.items)
        size += 200 + it.source.size() + it.dest.size() + it.cmdLine.size() + it.folder.size();
    std::string out;
    out.reserve(size);
    // "chain" is written only when true, and queue_parse takes its absence as false.
    out += "{\"kavsh-queue\":" + std::to_string(QUEUE_FILE_VERSION) +
                      ",\"parallel\":" + std::to_string(q.parallel) +
                      (q.chain ? ",\"chain\":true" : "") +
                      ",\"next\":" + std::to_string(q.next) +
                      ",\"generation\":" + std::to_string(q.generation) + ",\"items\":[";
    bool first = true;
    for (const QueueItem &it : q.items) {
        // The break comes before each item, so every item stands on a line of its own; the parser
        // skips it as a blank.
        out += first ? "\n" : ",\n";
        first = false;
        queue_item_json(out, it);
    }
    out += "]}\n";
    return out;
}

int queue_parse(const std::string &text, QueueFile &q)
{
    Parser p{text};
    Value root;
    if (!p.value(root) || root.kind != Value::Object)
        return 0;
    // Takes in the final line break that queue_json writes; anything else after the object makes
    // the text no queue.
    p.blanks();
    if (p.i != text.size())
        return 0;
    long long version, parallel, next;
    const Value *items = member(root, "items", Value::Array);
    if (!count_member(root, "kavsh-queue", version, false) || version != QUEUE_FILE_VERSION ||
        !count_member(root, "parallel", parallel, false) ||
        !count_member(root, "next", next, false) || !items)
        return 0;
    // The generation ties the journal to this snapshot; a file written before there was a
    // journal has none: 0.
    long long generation = 0;
    if (root.members.count("generation") && !count_member(root, "generation", generation, false))
        return 0;
    QueueFile got;
    // A parallel of 0 is raised to 1 rather than refused, so it does not cost the user the whole
    // queue.
    got.parallel = parallel < 1 ? 1 : static_cast<int>(parallel);
    if (root.members.count("chain")) {
        const Value *chain = member(root, "chain", Value::Bool);
        if (!chain)
            return 0;
        got.chain = chain->truth;
    }
    got.next = static_cast<unsigned long>(next);
    got.generation = static_cast<unsigned long>(generation);
    for (const Value &v : items->items) {
        QueueItem item;
        // With next at 5 the ids may be 1 to 4. An id at or above next would be given again to a
        // later item, and the journal's lines find items by id.
        if (!item_of(v, item) || item.id >= got.next)
            return 0;
        // Compares with the items taken so far, so the cost grows with the square of their number.
        for (const QueueItem &seen : got.items)
            if (seen.id == item.id)
                return 0;
        got.items.push_back(std::move(item));
    }
    q = std::move(got);
    return 1;
}

// Reads what follows "item " on a journal line. Blanks around the object are allowed, other text
// is not.
int queue_item_parse(const std::string &text, QueueItem &item)
{
    Parser p{text};
    Value v;
    if (!p.value(v))
        return 0;
    p.blanks();
    QueueItem got;
    if (p.i != text.size() || !item_of(v, got))
        return 0;
    item = std::move(got);
    return 1;
}

int queue_read_tidied(const std::string &path, std::string &text, bool *missing)
{
    {
        // The block ends the lock before the read. Without the lock only the tidying is skipped,
        // as it could remove a temporary still being written; the read goes on, since a replace
        // leaves either the old file or the new one whole. For a journal in the same folder this
        // is the same queue.lock.
        const QueueDiskLock lock(path);
        if (lock.held())
            queue_disk_tidy(path);
    }
    return queue_read_text(path, text, missing);
}

QueueRead queue_read(const std::string &path, QueueFile &q, std::string *aside)
{
    std::string text;
    bool missing = false;
    const bool readable = queue_read_tidied(path, text, &missing);
    // Tested first: a missing file also leaves readable true, with an empty text that would fail
    // the parse and be taken for a bad file.
    if (missing)
        return QueueRead::none;
    if (readable && queue_parse(text, q))
        return QueueRead::read;
    return queue_keep_aside(path, aside);
}

QueueRead queue_keep_aside(const std::string &path, std::string *aside)
{
    // Kept aside under a name of its own, never written over: NAME.unreadable, then
    // NAME.unreadable-2, -3, ...
    std::string target = path + ".unreadable";
    // With .unreadable and .unreadable-2 taken, the target becomes .unreadable-3. The last name
    // tried is .unreadable-999.
    for (int k = 2; queue_disk_exists(target) && k < 1000; ++k)
        target = path + ".unreadable-" + std::to_string(k);
    // Asked again because the loop may also end at its limit with the name still taken, and a
    // POSIX rename would replace that file.
    if (!queue_disk_exists(target) && queue_disk_rename(path, target)) {
        if (aside)
            *aside = target;
        return QueueRead::kept_aside;
    }
    // The file stays where it was and *aside is left as the caller had it.
    return QueueRead::unusable;
}
