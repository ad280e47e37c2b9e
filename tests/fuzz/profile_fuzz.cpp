// Profile files under random contents and random calls.
//
// In memory, for every write: a refusal comes only from the write's own names or value (or a
// file holding a NUL byte); an accepted write changes one stretch within one line or inserts
// whole lines, so no line it did not touch is lost; the key then reads back as written; every
// other key still reads as before; and the parse that follows the edit equals a fresh parse.
// On disk (for some inputs), the same calls through the profile functions leave exactly the
// bytes of the in-memory model and answer its reads.
#include "platform/profile/profile_doc.h"
#include "platform/profile/profile_store.h"
#include "platform/win.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "fuzz_check.h"

namespace {

const char *const sections[] = {"S", "s", " S ", "Shell", "T", "[x", "a]b", "", "Größe", "KAV"};
const char *const keys[] = {"k", "K", " k\t", ";k", "a=b", "", "[k", "x y", "Source", "App"};
const char *const values[] = {"v", "", " v ", "\"q\"", "a\nb", "a\rb", "]", "=", "Größe", "\""};

std::string pick(FuzzedDataProvider &in, const char *const (&list)[10])
{
    if (in.ConsumeBool()) {
        // The calls take C strings: nothing after a NUL reaches them.
        std::string s = in.ConsumeRandomLengthString(12);
        return s.substr(0, s.find('\0'));
    }
    return list[in.ConsumeIntegralInRange<int>(0, 9)];
}

// A file made of profile-like lines, odd lines and raw bytes.
std::string make_file(FuzzedDataProvider &in)
{
    std::string f;
    const char *eol = in.ConsumeBool() ? "\r\n" : "\n";
    int lines = in.ConsumeIntegralInRange<int>(0, 24);
    for (int i = 0; i < lines; i++) {
        switch (in.ConsumeIntegralInRange<int>(0, 6)) {
        case 0: f += "[" + pick(in, sections) + "]"; break;
        case 1: f += pick(in, keys) + "=" + pick(in, values); break;
        case 2: f += pick(in, keys) + " = \"" + pick(in, values) + "\" "; break;
        case 3: f += "; " + pick(in, values); break;
        case 4: break;
        case 5: f += in.ConsumeRandomLengthString(16); break;
        case 6: f += in.ConsumeBool() ? "\n" : "\r"; break;
        }
        if (i + 1 < lines || in.ConsumeBool())
            f += in.ConsumeIntegralInRange<int>(0, 7) == 0 ? (eol[1] ? "\n" : "\r\n") : eol;
    }
    return f;
}

bool same_name(const std::string &a, const char *b)
{
    auto trim = [](std::string s) {
        while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
            s.pop_back();
        std::size_t i = 0;
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
            i++;
        return s.substr(i);
    };
    std::string x = trim(a), y = trim(b);
    if (x.size() != y.size())
        return false;
    for (std::size_t i = 0; i < x.size(); i++) {
        auto lo = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lo(x[i]) != lo(y[i]))
            return false;
    }
    return true;
}

// Every (section, key) a read can reach, with its answer.
struct Reachable {
    std::string section, key, value;
};

std::vector<Reachable> reachable(const profile::Doc &doc)
{
    std::vector<Reachable> out;
    std::vector<std::string> seen;
    for (const profile::Section &sec : doc.sections) {
        const profile::Line &sl = doc.lines[sec.line];
        std::string sname = doc.data.substr(sl.name_begin, sl.name_end - sl.name_begin);
        bool later = false; // a later section of a name already seen is never read
        for (const std::string &n : seen)
            later = later || same_name(n, sname.c_str());
        if (later)
            continue;
        seen.push_back(sname);
        for (std::uint32_t i = sec.key_begin; i < sec.key_end; i++) {
            const profile::Line &kl = doc.lines[doc.keys[i].line];
            std::string kname = doc.data.substr(kl.name_begin, kl.name_end - kl.name_begin);
            const profile::Line *found = profile::find_key(doc, sname, kname);
            check(found != nullptr);
            out.push_back({sname, kname, std::string(profile::value_of(doc, *found))});
        }
    }
    return out;
}

bool same_doc(const profile::Doc &a, const profile::Doc &b)
{
    if (a.data != b.data || a.lines.size() != b.lines.size() || a.keys.size() != b.keys.size() ||
        a.sections.size() != b.sections.size() || a.crlf != b.crlf || a.has_nul != b.has_nul)
        return false;
    for (std::size_t i = 0; i < a.lines.size(); i++) {
        const profile::Line &x = a.lines[i], &y = b.lines[i];
        if (x.begin != y.begin || x.end != y.end || x.next != y.next || x.kind != y.kind)
            return false;
        if (x.kind != profile::LineKind::other &&
            (x.name_begin != y.name_begin || x.name_end != y.name_end))
            return false;
        if (x.kind == profile::LineKind::key &&
            (x.value_begin != y.value_begin || x.value_end != y.value_end))
            return false;
    }
    return true;
}

// One write on the model; answers whether it was accepted.
bool model_write(profile::Doc &doc, const std::string &s, const std::string &k,
                 const std::string &v)
{
    std::string out;
    profile::Change change;
    profile::Refusal r = profile::edit(doc, s.c_str(), k.c_str(), v.c_str(), out, &change);
    if (r != profile::Refusal::ok) {
        check(profile::check_write(s.c_str(), k.c_str(), v.c_str()) != profile::Refusal::ok ||
              doc.has_nul);
        return false;
    }
    const std::string &old = doc.data;
    // The change is one window: old[p, old.size() - q) became out[p, out.size() - q).
    std::size_t p = 0;
    while (p < old.size() && p < out.size() && old[p] == out[p])
        p++;
    std::size_t q = 0;
    while (q < old.size() - p && q < out.size() - p &&
           old[old.size() - 1 - q] == out[out.size() - 1 - q])
        q++;
    std::string removed = old.substr(p, old.size() - q - p);
    check(removed.find('\n') == std::string::npos); // no line lost
    check(out.size() >= old.size() || !removed.empty());

    std::vector<Reachable> before = reachable(doc);
    profile::Doc fresh;
    profile::parse(fresh, out);
    const profile::Line *line = profile::find_key(fresh, s, k);
    if (!line && std::getenv("PROFILE_FUZZ_DEBUG"))
        std::fprintf(stderr, "before [%s]\nafter [%s]\nsection [%s] key [%s] value [%s]\n",
                     old.c_str(), fresh.data.c_str(), s.c_str(), k.c_str(), v.c_str());
    check(line != nullptr);
    check(profile::value_of(fresh, *line) == v);
    for (const Reachable &r : before) {
        if (same_name(r.section, s.c_str()) && same_name(r.key, k.c_str()))
            continue;
        const profile::Line *l = profile::find_key(fresh, r.section, r.key);
        check(l != nullptr);
        check(profile::value_of(fresh, *l) == r.value);
    }
    profile::follow_edit(doc, std::move(out), change);
    check(same_doc(doc, fresh));
    return true;
}

std::string slurp(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string folder()
{
    static std::string dir;
    if (dir.empty()) {
        char tmpl[] = "/tmp/kavsh-fuzz-profile-XXXXXX";
        check(mkdtemp(tmpl) != nullptr);
        dir = tmpl;
        // The profile, its locks and temporaries go with the folder when the fuzzer ends.
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(dir, ignored);
        });
    }
    return dir;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    bool on_disk = in.ConsumeIntegralInRange<int>(0, 7) == 0;
    profile::Doc model;
    profile::parse(model, make_file(in));

    std::string path = folder() + "/p.ini";
    if (on_disk) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << model.data;
    }
    int ops = in.ConsumeIntegralInRange<int>(0, on_disk ? 4 : 12);
    for (int i = 0; i < ops; i++) {
        std::string s = pick(in, sections), k = pick(in, keys), v = pick(in, values);
        if (in.ConsumeBool()) {
            bool accepted = model_write(model, s, k, v);
            if (on_disk) {
                BOOL ok = WritePrivateProfileString(s.c_str(), k.c_str(), v.c_str(), path.c_str());
                check((ok != 0) == accepted);
                check(slurp(path) == model.data);
            }
        } else if (on_disk) {
            char buf[64];
            int size = in.ConsumeIntegralInRange<int>(1, 64);
            int n = GetPrivateProfileString(s.c_str(), k.c_str(), "dflt", buf, size, path.c_str());
            const profile::Line *l = profile::find_key(model, s, k);
            std::string want = l ? std::string(profile::value_of(model, *l)) : "dflt";
            want = want.substr(0, static_cast<std::size_t>(size - 1));
            check(std::string(buf, static_cast<std::size_t>(n)) == want);
        }
    }
    return 0;
}
