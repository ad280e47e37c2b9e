// A profile file held in memory: the parse, the lookups, and the edit that one write makes.
//
// Nothing here touches the file system, so every rule can be checked on a byte string.
//
//   parse(bytes)            splits the bytes into lines and classifies each one; never fails
//   find_key(sec, key)      the first matching key of the first matching section, or null; given
//                           as C strings, the section found last is remembered for the next one
//   value_of(line)          a key's value: trimmed of blanks and tabs, one pair of quotes removed
//   edit(sec, key, value)   the whole new file for one write, or false when the write is refused
//
// Lines: "[name]" (up to the last ']' of the line, text after it ignored) opens a section; any
// other line holding '=' is a key; everything else is kept and ignored. Names match without
// regard to ASCII case and surrounding blanks and tabs. Keys before the first section belong to
// no section and are never found. LF and CRLF read alike.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace profile {

enum class LineKind : unsigned char { other, section, key };

struct Line {
    std::uint32_t begin;       // first byte of the line
    std::uint32_t end;         // end of its text, before the line break
    std::uint32_t next;        // first byte after the line break (== end at a last bare line)
    LineKind kind;
    std::uint32_t name_begin;  // section or key name, trimmed
    std::uint32_t name_end;
    std::uint32_t value_begin; // key value, trimmed, quotes still on
    std::uint32_t value_end;
};

struct Section {
    std::uint32_t line;       // index of the section line
    std::uint32_t hash;       // of the lower-cased name
    std::uint32_t key_begin;  // its keys: keys[key_begin .. key_end)
    std::uint32_t key_end;
};

struct KeyRef {
    std::uint32_t line;       // index into lines
    std::uint32_t hash;       // of the lower-cased name, to skip most comparisons
};

struct Doc {
    std::string data;
    std::vector<Line> lines;
    std::vector<Section> sections;
    std::vector<KeyRef> keys;
    // Open-addressing table of the first section of each name: index + 1, 0 for a free slot;
    // its size is a power of two at least twice the number of sections.
    std::vector<std::uint32_t> first_section;
    bool crlf = false;      // the first line break of the file is CRLF
    bool has_nul = false;   // the bytes hold a NUL: not a text file, never rewritten
    // What the lookups by C strings remember between calls: reads come in runs of one section,
    // mostly in the file's order of its keys. Every parse and every edit forgets it.
    struct Remembered {
        bool valid = false;
        char section[32] = {};      // the section asked for last, spelled as it was asked
        std::uint32_t found = 0;    // its index in sections + 1; 0: there is no such section
        std::uint32_t next_key = 0; // index in keys of the key after the one found there last
        std::uint64_t seen = 0;     // a bit (hash % 64) of every key of it before next_key
    };
    mutable Remembered remembered;
};

// The largest file this module takes (line offsets are 32-bit).
constexpr std::size_t max_size = std::size_t(1) << 30;

// Parses data (at most max_size bytes) into doc, replacing what doc held.
void parse(Doc &doc, std::string data);

// The first key named key in the first section named section, or null.
const Line *find_key(const Doc &doc, std::string_view section, std::string_view key);

// The body of find_key by C strings below, past its inline shortcut.
const Line *find_key_remembering(const Doc &doc, const char *section, const char *key);

// The same for names given as C strings, as the profile calls take them: each name is read
// once, and a section spelled as in the lookup before answers from what doc remembers of it
// (so one caller at a time per document, as with every other use of it).
inline const Line *find_key(const Doc &doc, const char *section, const char *key)
{
    // A run of reads in a section the file does not have ends here, without a call: the
    // program reads the section of every format, and most profiles hold only a few of them.
    const Doc::Remembered &r = doc.remembered;
    if (r.valid && r.found == 0 && std::strcmp(section, r.section) == 0)
        return nullptr;
    return find_key_remembering(doc, section, key);
}

// The answer a read gives for a trimmed value span: one pair of enclosing quotes removed.
inline std::string_view unquote(std::string_view v)
{
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"')
        return v.substr(1, v.size() - 2);
    return v;
}

// The value of a key line as a read answers it (inline: every read ends here).
inline std::string_view value_of(const Doc &doc, const Line &line)
{
    return unquote(std::string_view(doc.data.data() + line.value_begin,
                                    line.value_end - line.value_begin));
}

// Why a write cannot be made; ok when it can.
enum class Refusal { ok, bad_name, bad_value, not_text };

// The check of a write's names and value alone (no file needed): null, CR, LF, ']' in a section,
// '=' in a key, an empty key, a key that would read as a section line.
Refusal check_write(const char *section, const char *key, const char *value);

// Where an edit replaced a value in place, so that the parse can follow without a new parse.
struct Change {
    bool in_place = false;     // false: a line was added, parse the new bytes
    std::uint32_t line = 0;    // the key line whose value was replaced
    std::uint32_t length = 0;  // the new value's length in the file (quotes included)
};

// Builds in out the file that results from writing value to key in section of doc: the value of
// the first matching key replaced in place, else a new key after the last key of the first
// matching section, else a new section at the end. Every other byte stays as it was. Answers
// ok, or why the write is refused (out then holds nothing of use). change, when given, tells what
// kind of edit it was.
Refusal edit(const Doc &doc, const char *section, const char *key, const char *value,
             std::string &out, Change *change = nullptr);

// Makes doc the parse of out, the result of an edit of doc described by change: shifts the
// offsets after an in-place replacement, parses out anew otherwise.
void follow_edit(Doc &doc, std::string out, const Change &change);

// The write of value to an existing key made in doc itself, without a copy of the whole file:
// done tells whether the key was there (else nothing happened: use edit), changed whether the
// bytes changed. Answers ok, or why the write is refused (doc then is as it was).
Refusal edit_in_place(Doc &doc, const char *section, const char *key, const char *value,
                      bool &done, bool &changed);

// ASCII lower-case hash of a name, as stored in KeyRef.
std::uint32_t name_hash(std::string_view name);

} // namespace profile
