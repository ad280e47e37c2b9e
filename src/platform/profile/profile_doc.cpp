#include "platform/profile/profile_doc.h"

#include <algorithm>
#include <cstring>

namespace profile {

namespace {

// True for the two characters that surround names and values without counting.
bool is_blank(char c) { return c == ' ' || c == '\t'; }

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

constexpr std::uint32_t hash_basis = 2166136261u;

// One step of name_hash: FNV-1a over the lower-cased byte.
std::uint32_t hash_step(std::uint32_t h, char c)
{
    return (h ^ static_cast<unsigned char>(lower(c))) * 16777619u;
}

// Moves [b, e) inward past blanks and tabs at both ends.
void trim(const char *d, std::uint32_t &b, std::uint32_t &e)
{
    while (b < e && is_blank(d[b]))
        b++;
    while (e > b && is_blank(d[e - 1]))
        e--;
}

std::string_view trimmed(std::string_view s)
{
    std::size_t b = 0, e = s.size();
    while (b < e && is_blank(s[b]))
        b++;
    while (e > b && is_blank(s[e - 1]))
        e--;
    return s.substr(b, e - b);
}

bool same_name(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); i++)
        if (lower(a[i]) != lower(b[i]))
            return false;
    return true;
}

// Classifies the text d[b, e) of one line; first says it is the file's first line, where a
// UTF-8 byte order mark counts as nothing.
void classify(const char *d, std::uint32_t b, std::uint32_t e, bool first, Line &line)
{
    line.kind = LineKind::other;
    std::uint32_t p = b;
    if (first && e - p >= 3 && std::memcmp(d + p, "\xEF\xBB\xBF", 3) == 0)
        p += 3;
    std::uint32_t q = p;
    while (q < e && is_blank(d[q]))
        q++;
    if (q < e && d[q] == '[') {
        const void *rb = memrchr(d + q + 1, ']', e - q - 1);
        if (rb) {
            line.kind = LineKind::section;
            line.name_begin = q + 1;
            line.name_end = static_cast<std::uint32_t>(static_cast<const char *>(rb) - d);
            trim(d, line.name_begin, line.name_end);
            return;
        }
    }
    const void *eq = std::memchr(d + p, '=', e - p);
    if (!eq)
        return;
    std::uint32_t at = static_cast<std::uint32_t>(static_cast<const char *>(eq) - d);
    line.kind = LineKind::key;
    line.name_begin = p;
    line.name_end = at;
    trim(d, line.name_begin, line.name_end);
    line.value_begin = at + 1;
    line.value_end = e;
    trim(d, line.value_begin, line.value_end);
}

std::string_view name_of(const Doc &doc, const Line &line)
{
    return std::string_view(doc.data).substr(line.name_begin, line.name_end - line.name_begin);
}

// The value with what a read strips put back on: quotes when blanks at an end or a pair of
// quotes around it would otherwise be lost.
std::string encode(std::string_view v)
{
    bool quote = !v.empty() && (is_blank(v.front()) || is_blank(v.back()) ||
                                (v.size() >= 2 && v.front() == '"' && v.back() == '"'));
    if (!quote)
        return std::string(v);
    std::string out;
    out.reserve(v.size() + 2);
    out += '"';
    out += v;
    out += '"';
    return out;
}

// Re-reads a line the edit wrote: it must be the section or the key meant, with the value meant.
bool reads_back(const std::string &text, bool first, LineKind kind, std::string_view name,
                std::string_view value)
{
    Line line{};
    classify(text.data(), 0, static_cast<std::uint32_t>(text.size()), first, line);
    if (line.kind != kind)
        return false;
    std::string_view t(text);
    if (!same_name(t.substr(line.name_begin, line.name_end - line.name_begin), name))
        return false;
    if (kind == LineKind::key &&
        unquote(t.substr(line.value_begin, line.value_end - line.value_begin)) != value)
        return false;
    return true;
}

bool has_break_chars(const char *s)
{
    return std::strpbrk(s, "\r\n") != nullptr;
}

// Fills doc.first_section from doc.sections; of several sections of one name the first wins.
void index_sections(Doc &doc)
{
    std::size_t cap = 8;
    while (cap < doc.sections.size() * 2)
        cap *= 2;
    doc.first_section.assign(cap, 0);
    for (std::uint32_t i = 0; i < doc.sections.size(); i++) {
        const Section &sec = doc.sections[i];
        std::string_view name = name_of(doc, doc.lines[sec.line]);
        for (std::size_t slot = sec.hash & (cap - 1);; slot = (slot + 1) & (cap - 1)) {
            std::uint32_t there = doc.first_section[slot];
            if (there == 0) {
                doc.first_section[slot] = i + 1;
                break;
            }
            const Section &other = doc.sections[there - 1];
            if (other.hash == sec.hash && same_name(name_of(doc, doc.lines[other.line]), name))
                break;
        }
    }
}

} // namespace

std::uint32_t name_hash(std::string_view name)
{
    std::uint32_t h = hash_basis;
    for (char c : name)
        h = hash_step(h, c);
    return h;
}

void parse(Doc &doc, std::string data)
{
    doc.data = std::move(data);
    doc.lines.clear();
    doc.sections.clear();
    doc.keys.clear();
    doc.first_section.clear();
    doc.crlf = false;
    doc.remembered.valid = false;
    doc.has_nul = std::memchr(doc.data.data(), '\0', doc.data.size()) != nullptr;

    const char *d = doc.data.data();
    const std::uint32_t size = static_cast<std::uint32_t>(doc.data.size());
    doc.lines.reserve(static_cast<std::size_t>(std::count(d, d + size, '\n')) + 1);
    bool seen_break = false;
    std::uint32_t b = 0;
    while (b < size) {
        const void *nl = std::memchr(d + b, '\n', size - b);
        std::uint32_t next = nl ? static_cast<std::uint32_t>(static_cast<const char *>(nl) - d) + 1
                                : size;
        std::uint32_t e = nl ? next - 1 : size;
        if (e > b && d[e - 1] == '\r')
            e--;
        if (nl && !seen_break) {
            seen_break = true;
            doc.crlf = e < next - 1;
        }
        Line line{};
        line.begin = b;
        line.end = e;
        line.next = next;
        classify(d, b, e, b == 0, line);
        std::uint32_t index = static_cast<std::uint32_t>(doc.lines.size());
        if (line.kind == LineKind::section) {
            std::uint32_t k = static_cast<std::uint32_t>(doc.keys.size());
            doc.sections.push_back({index, name_hash(name_of(doc, line)), k, k});
        } else if (line.kind == LineKind::key && !doc.sections.empty()) {
            doc.keys.push_back({index, name_hash(name_of(doc, line))});
            doc.sections.back().key_end++;
        }
        doc.lines.push_back(line);
        b = next;
    }
    index_sections(doc);
}

namespace {

// The first section named name (trimmed; h its name_hash), or null.
const Section *probe_section(const Doc &doc, std::string_view name, std::uint32_t h)
{
    if (doc.first_section.empty())
        return nullptr;
    std::size_t mask = doc.first_section.size() - 1;
    for (std::size_t slot = h & mask;; slot = (slot + 1) & mask) {
        std::uint32_t there = doc.first_section[slot];
        if (there == 0)
            return nullptr;
        const Section &sec = doc.sections[there - 1];
        if (sec.hash == h && same_name(name_of(doc, doc.lines[sec.line]), name))
            return &sec;
    }
}

// The index in keys of the first key of sec named name (trimmed; h its name_hash) at or after
// from, or sec.key_end.
std::uint32_t scan_keys(const Doc &doc, const Section &sec, std::string_view name,
                        std::uint32_t h, std::uint32_t from)
{
    for (std::uint32_t i = from; i < sec.key_end; i++) {
        const KeyRef &k = doc.keys[i];
        if (k.hash == h && same_name(name_of(doc, doc.lines[k.line]), name))
            return i;
    }
    return sec.key_end;
}

const Section *find_section(const Doc &doc, std::string_view section)
{
    section = trimmed(section);
    return probe_section(doc, section, name_hash(section));
}

const Line *find_in(const Doc &doc, const Section &sec, std::string_view key)
{
    key = trimmed(key);
    std::uint32_t i = scan_keys(doc, sec, key, name_hash(key), sec.key_begin);
    return i < sec.key_end ? &doc.lines[doc.keys[i].line] : nullptr;
}

// A C-string name as a lookup compares it: trimmed of blanks and tabs, with its name_hash,
// in one pass over its bytes.
struct Query {
    std::string_view name;
    std::uint32_t hash;
};

Query query_of(const char *s)
{
    while (is_blank(*s))
        s++;
    std::uint32_t h = hash_basis, kept = h;
    const char *end = s;
    for (const char *p = s; *p; p++) {
        h = hash_step(h, *p);
        if (!is_blank(*p)) {
            kept = h;
            end = p + 1;
        }
    }
    return {std::string_view(s, static_cast<std::size_t>(end - s)), kept};
}

// True when s, a C string, is the section remembered.
bool is_remembered(const Doc &doc, const char *s)
{
    return doc.remembered.valid && std::strcmp(s, doc.remembered.section) == 0;
}

// Remembers the spelling s and what its lookup found, unless s is too long to keep.
void remember(const Doc &doc, const char *s, const Section *found)
{
    Doc::Remembered &r = doc.remembered;
    std::size_t n = strnlen(s, sizeof r.section);
    r.valid = n < sizeof r.section;
    if (!r.valid)
        return;
    std::memcpy(r.section, s, n + 1);
    r.found = found ? static_cast<std::uint32_t>(found - doc.sections.data()) + 1 : 0;
    r.next_key = found ? found->key_begin : 0;
    r.seen = 0;
}

std::uint64_t hash_bit(std::uint32_t hash) { return std::uint64_t(1) << (hash % 64); }

// Remembers that key i of the remembered section was found: the next lookup tries i + 1.
void remember_key(const Doc &doc, std::uint32_t i)
{
    Doc::Remembered &r = doc.remembered;
    if (!r.valid || !r.found)
        return;
    // seen must cover every key before the new next_key; a few more do no harm.
    for (std::uint32_t j = r.next_key; j <= i; j++)
        r.seen |= hash_bit(doc.keys[j].hash);
    r.next_key = i + 1;
}

// True when the C string s, trimmed, is name without regard to ASCII case.
bool is_name(std::string_view name, const char *s)
{
    while (is_blank(*s))
        s++;
    for (char c : name) {
        if (*s != c && (*s == '\0' || lower(*s) != lower(c)))
            return false;
        s++;
    }
    while (is_blank(*s))
        s++;
    return *s == '\0';
}

// The key after the one found last in sec when it is named key and no earlier key of sec has
// its name (the first of a name wins); else sec.key_end, and the search decides.
std::uint32_t next_key(const Doc &doc, const Section &sec, const char *key)
{
    const std::uint32_t i = doc.remembered.next_key;
    if (i < sec.key_begin || i >= sec.key_end)
        return sec.key_end;
    const KeyRef &k = doc.keys[i];
    const std::string_view name = name_of(doc, doc.lines[k.line]);
    if (!is_name(name, key))
        return sec.key_end;
    // No earlier key has its hash bit: none has its name. Else look.
    if (doc.remembered.seen & hash_bit(k.hash))
        for (std::uint32_t j = sec.key_begin; j < i; j++)
            if (doc.keys[j].hash == k.hash &&
                same_name(name_of(doc, doc.lines[doc.keys[j].line]), name))
                return sec.key_end;
    return i;
}

} // namespace

const Line *find_key(const Doc &doc, std::string_view section, std::string_view key)
{
    const Section *sec = find_section(doc, section);
    return sec ? find_in(doc, *sec, key) : nullptr;
}

const Line *find_key_remembering(const Doc &doc, const char *section, const char *key)
{
    const Section *sec;
    std::uint32_t i;
    if (is_remembered(doc, section)) {
        if (!doc.remembered.found)
            return nullptr;
        sec = &doc.sections[doc.remembered.found - 1];
        i = next_key(doc, *sec, key);
    } else {
        Query q = query_of(section);
        sec = probe_section(doc, q.name, q.hash);
        remember(doc, section, sec);
        if (!sec)
            return nullptr;
        i = sec->key_end;
    }
    if (i == sec->key_end) {
        Query q = query_of(key);
        i = scan_keys(doc, *sec, q.name, q.hash, sec->key_begin);
        if (i == sec->key_end)
            return nullptr;
    }
    remember_key(doc, i);
    return &doc.lines[doc.keys[i].line];
}

Refusal check_write(const char *section, const char *key, const char *value)
{
    if (!section || !key || has_break_chars(section) || has_break_chars(key) ||
        std::strchr(section, ']') || std::strchr(key, '='))
        return Refusal::bad_name;
    std::string_view k = trimmed(key);
    if (k.empty() || k.front() == '[')
        return Refusal::bad_name;
    if (!value || has_break_chars(value))
        return Refusal::bad_value;
    return Refusal::ok;
}

Refusal edit(const Doc &doc, const char *section, const char *key, const char *value,
             std::string &out, Change *change)
{
    if (change)
        *change = Change{};
    Refusal r = check_write(section, key, value);
    if (r != Refusal::ok)
        return r;
    if (doc.has_nul)
        return Refusal::not_text;

    const std::string &data = doc.data;
    const std::string_view sec_name = trimmed(section), key_name = trimmed(key);
    const std::string enc = encode(value);
    const char *eol = doc.crlf ? "\r\n" : "\n";
    // What a last line without its line break needs before anything can follow it.
    const char *completion = !data.empty() && data.back() == '\r' ? "\n" : eol;
    const bool bare_end = !data.empty() && data.back() != '\n';

    std::string key_line;
    key_line.reserve(key_name.size() + 1 + enc.size());
    key_line.append(key_name).append(1, '=').append(enc);

    out.clear();
    if (const Section *sec = find_section(doc, sec_name)) {
        if (const Line *line = find_in(doc, *sec, key_name)) {
            // Replace the value's own bytes; the key's spelling, the spacing and the line
            // break around them stay.
            std::string changed = data.substr(line->begin, line->value_begin - line->begin) + enc +
                                  data.substr(line->value_end, line->end - line->value_end);
            if (!reads_back(changed, line->begin == 0, LineKind::key, key_name, value))
                return Refusal::bad_value;
            out.reserve(data.size() + enc.size());
            out.append(data, 0, line->value_begin).append(enc).append(data, line->value_end);
            if (change) {
                change->in_place = true;
                change->line = static_cast<std::uint32_t>(line - doc.lines.data());
                change->length = static_cast<std::uint32_t>(enc.size());
            }
            return Refusal::ok;
        }
        if (!reads_back(key_line, false, LineKind::key, key_name, value))
            return Refusal::bad_value;
        const Line &anchor = doc.lines[sec->key_end > sec->key_begin
                                           ? doc.keys[sec->key_end - 1].line
                                           : sec->line];
        out.reserve(data.size() + key_line.size() + 4);
        out.append(data, 0, anchor.next);
        if (anchor.next == data.size() && bare_end) {
            // The anchor is the last line and has no line break: the file keeps ending bare.
            out.append(completion).append(key_line);
        } else {
            out.append(key_line).append(eol).append(data, anchor.next);
        }
        return Refusal::ok;
    }

    std::string sec_line = "[" + std::string(sec_name) + "]";
    if (!reads_back(sec_line, data.empty(), LineKind::section, sec_name, {}) ||
        !reads_back(key_line, false, LineKind::key, key_name, value))
        return Refusal::bad_name;
    out.reserve(data.size() + sec_line.size() + key_line.size() + 6);
    out.append(data);
    if (bare_end)
        out.append(completion);
    out.append(sec_line).append(eol).append(key_line);
    if (!bare_end)
        out.append(eol);
    return Refusal::ok;
}

namespace {

// After the value of line index changed from old_end to new_end (data already holds the new
// bytes): the line classified anew, every later line shifted.
void shift_after(Doc &doc, std::uint32_t index, std::uint32_t new_end)
{
    doc.remembered.valid = false;
    Line &changed = doc.lines[index];
    // Unsigned wrap-around makes one addition serve for growing and shrinking alike.
    const std::uint32_t delta = new_end - changed.value_end;
    changed.end += delta;
    changed.next += delta;
    // Classified anew, so that the spans are exactly those a fresh parse finds (an empty value
    // sits after the blanks that follow it).
    classify(doc.data.data(), changed.begin, changed.end, changed.begin == 0, changed);
    for (std::size_t i = index + 1; i < doc.lines.size(); i++) {
        Line &l = doc.lines[i];
        l.begin += delta;
        l.end += delta;
        l.next += delta;
        if (l.kind != LineKind::other) {
            l.name_begin += delta;
            l.name_end += delta;
        }
        if (l.kind == LineKind::key) {
            l.value_begin += delta;
            l.value_end += delta;
        }
    }
}

} // namespace

void follow_edit(Doc &doc, std::string out, const Change &change)
{
    if (!change.in_place || change.line >= doc.lines.size()) {
        parse(doc, std::move(out));
        return;
    }
    const Line &line = doc.lines[change.line];
    const std::uint32_t new_end = line.value_begin + change.length;
    doc.data = std::move(out);
    shift_after(doc, change.line, new_end);
}

Refusal edit_in_place(Doc &doc, const char *section, const char *key, const char *value,
                      bool &done, bool &changed)
{
    done = changed = false;
    Refusal r = check_write(section, key, value);
    if (r != Refusal::ok)
        return r;
    if (doc.has_nul)
        return Refusal::not_text;
    const std::string_view key_name = trimmed(key);
    const Section *sec = find_section(doc, trimmed(section));
    const Line *found = sec ? find_in(doc, *sec, key_name) : nullptr;
    if (!found)
        return Refusal::ok;
    done = true;
    const std::uint32_t index = static_cast<std::uint32_t>(found - doc.lines.data());
    const Line line = *found;
    const std::string enc = encode(value);
    std::string_view old(doc.data.data() + line.value_begin, line.value_end - line.value_begin);
    if (old == enc)
        return Refusal::ok;
    std::string changed_line = doc.data.substr(line.begin, line.value_begin - line.begin) + enc +
                               doc.data.substr(line.value_end, line.end - line.value_end);
    if (!reads_back(changed_line, line.begin == 0, LineKind::key, key_name, value))
        return Refusal::bad_value;
    doc.data.replace(line.value_begin, line.value_end - line.value_begin, enc);
    shift_after(doc, index, line.value_begin + static_cast<std::uint32_t>(enc.size()));
    changed = true;
    return Refusal::ok;
}

} // namespace profile
