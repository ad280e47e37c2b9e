// The in-memory profile document: the section index at the sizes where its table fills up, a
// chain of in-place edits checked line by line against a fresh parse of the same bytes, and the
// lookups by C strings, which remember the last section, against the plain lookup.
#include "platform/profile/profile_doc.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string sections(int n)
{
    std::string out;
    for (int i = 0; i < n; i++)
        out += "[Sec" + std::to_string(i) + "]\nk=" + std::to_string(i) + "\n";
    return out;
}

// Every section is found, and so is the absence of one: a lookup that misses walks the index
// until a free slot, so a table without one would never end. Run in a child with an alarm so
// that a hang fails the test instead of stopping the suite.
TEST(ProfileDocIndex, EverySectionAndAMissingOneAreFoundAtEveryTableSize)
{
    for (int n : {1, 7, 8, 9, 16, 17, 32, 33}) {
        std::fflush(nullptr);
        pid_t pid = fork();
        if (pid == 0) {
            alarm(5);
            profile::Doc doc;
            profile::parse(doc, sections(n));
            if (doc.first_section.size() < 2 * doc.sections.size())
                _exit(3);
            for (int i = 0; i < n; i++) {
                const profile::Line *line = profile::find_key(doc, "sec" + std::to_string(i), "K");
                if (!line || profile::value_of(doc, *line) != std::to_string(i))
                    _exit(1);
            }
            _exit(profile::find_key(doc, "Missing", "k") == nullptr ? 0 : 2);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status)) << n << " sections: the lookup did not end";
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0)
            << n << " sections (1: a section not found, 2: a missing one found, 3: table too "
                     "small)";
    }
}

// The lines of doc equal those of a fresh parse of its bytes.
void expect_same_as_fresh_parse(const profile::Doc &doc, const std::string &step)
{
    profile::Doc fresh;
    profile::parse(fresh, doc.data);
    ASSERT_EQ(doc.lines.size(), fresh.lines.size()) << step;
    for (std::size_t i = 0; i < doc.lines.size(); i++) {
        const profile::Line &a = doc.lines[i], &b = fresh.lines[i];
        EXPECT_TRUE(a.begin == b.begin && a.end == b.end && a.next == b.next && a.kind == b.kind)
            << step << ": line " << i;
        if (a.kind != profile::LineKind::other) {
            EXPECT_TRUE(a.name_begin == b.name_begin && a.name_end == b.name_end)
                << step << ": line " << i;
        }
        if (a.kind == profile::LineKind::key) {
            EXPECT_TRUE(a.value_begin == b.value_begin && a.value_end == b.value_end)
                << step << ": line " << i;
        }
    }
}

// Applies one write to doc as the store does: in place where the key is there, else through a
// new file. The answer of the edit.
profile::Refusal apply(profile::Doc &doc, const char *section, const char *key, const char *value)
{
    bool done, changed;
    profile::Refusal r = profile::edit_in_place(doc, section, key, value, done, changed);
    if (r != profile::Refusal::ok || done)
        return r;
    std::string out;
    profile::Change change;
    r = profile::edit(doc, section, key, value, out, &change);
    if (r == profile::Refusal::ok)
        profile::follow_edit(doc, std::move(out), change);
    return r;
}

// The same through edit and follow_edit alone, as a replace in place without edit_in_place.
profile::Refusal apply_by_copy(profile::Doc &doc, const char *section, const char *key,
                               const char *value)
{
    std::string out;
    profile::Change change;
    profile::Refusal r = profile::edit(doc, section, key, value, out, &change);
    if (r == profile::Refusal::ok)
        profile::follow_edit(doc, std::move(out), change);
    return r;
}

TEST(ProfileDocEdit, AValueThatGrowsOrShrinksInPlaceLeavesEveryLaterSectionFindable)
{
    const char *names[] = {"Shell", "KAV", "HTML", "LaTeX", "Pascal"};
    for (auto write : {apply, apply_by_copy}) {
        for (const char *grown : {"a much longer value than before", ""}) {
            profile::Doc doc;
            profile::parse(doc, "[Shell]\nSource=x\n[KAV]\nApp=k\n; note\n[HTML]\nDestApp=h\n\n"
                                "[LaTeX]\nParamSuf=.idx\n[Pascal]\n");
            ASSERT_EQ(write(doc, "Shell", "Source", grown), profile::Refusal::ok);
            expect_same_as_fresh_parse(doc, "after the first edit");
            // Each later section read and written: in place where the key is there, added
            // where not.
            for (const char *name : names) {
                std::string step =
                    std::string(name) + " after " + (*grown ? "growing" : "shrinking");
                ASSERT_EQ(write(doc, name, "New", "n"), profile::Refusal::ok) << step;
                const profile::Line *line = profile::find_key(doc, name, "New");
                ASSERT_NE(line, nullptr) << step;
                EXPECT_EQ(profile::value_of(doc, *line), "n") << step;
                ASSERT_EQ(write(doc, name, "New", "longer n"), profile::Refusal::ok) << step;
                expect_same_as_fresh_parse(doc, step);
                // One section of each name: a write never adds a second one.
                std::string header = "[" + std::string(name) + "]";
                EXPECT_EQ(doc.data.find(header), doc.data.rfind(header))
                    << step << "\n" << doc.data;
            }
            const profile::Line *source = profile::find_key(doc, "Shell", "Source");
            ASSERT_NE(source, nullptr);
            EXPECT_EQ(profile::value_of(doc, *source), grown);
        }
    }
}

// Lookups by C strings remember the section and the next key between calls. Each case is a run
// of steps on one document; every read is answered as the plain lookup answers it, so nothing
// remembered may outlive a parse, an edit or an assignment of the document.
struct MemoStep {
    char op; // 'r' read a/b, expecting c (null: none); 'w' write c to a/b; 'p' parse a; '=' assign
             // a fresh parse of a
    const char *a, *b = nullptr, *c = nullptr;
};

struct MemoCase {
    const char *name;
    const char *bytes;
    std::vector<MemoStep> steps;
};

const std::string long_section(40, 'L');
const std::string long_section_file = "[" + long_section + "]\nk=1\n";

const MemoCase memo_cases[] = {
    {"a parse moves the section", "[S]\nk=1\n",
     {{'r', "S", "k", "1"}, {'p', "[T]\nx=0\n[S]\nk=2\n"}, {'r', "S", "k", "2"}}},
    {"a parse removes the section", "[S]\nk=1\n",
     {{'r', "S", "k", "1"}, {'p', "[T]\nk=1\n"}, {'r', "S", "k", nullptr}}},
    {"a missing section that a write adds", "[A]\na=1\n",
     {{'r', "S", "k", nullptr}, {'w', "S", "k", "v"}, {'r', "S", "k", "v"}}},
    {"a key that a write adds to the section", "[S]\na=1\n",
     {{'r', "S", "a", "1"}, {'r', "S", "b", nullptr}, {'w', "S", "b", "2"}, {'r', "S", "b", "2"},
      {'r', "S", "a", "1"}}},
    {"an in-place write that shifts the later keys", "[S]\na=1\nb=2\nc=3\n",
     {{'r', "S", "a", "1"}, {'w', "S", "a", "a much longer value"}, {'r', "S", "b", "2"},
      {'r', "S", "c", "3"}, {'w', "S", "b", ""}, {'r', "S", "c", "3"},
      {'r', "S", "a", "a much longer value"}}},
    {"an assignment of another document", "[S]\nk=1\n",
     {{'r', "S", "k", "1"}, {'=', "[S]\nj=0\nk=9\n"}, {'r', "S", "k", "9"}}},
    {"a repeated key after the guessed next one: the first wins", "[S]\na=1\nb=2\na=3\nB=4\n",
     {{'r', "S", "a", "1"}, {'r', "S", "b", "2"}, {'r', "S", "a", "1"}, {'r', "S", "B", "2"},
      {'r', "S", "A", "1"}}},
    {"other spellings of the section", "[Shell]\nk=1\nj=2\n",
     {{'r', "Shell", "k", "1"}, {'r', " shell\t", "j", "2"}, {'r', "SHELL", " K ", "1"}}},
    {"a section name too long to remember", long_section_file.c_str(),
     {{'r', long_section.c_str(), "k", "1"}, {'r', long_section.c_str(), "k", "1"}}},
    {"runs of two sections in turn", "[S]\nk=1\n[T]\nk=2\n",
     {{'r', "S", "k", "1"}, {'r', "T", "k", "2"}, {'r', "S", "k", "1"}, {'r', "T", "x", nullptr}}},
    {"a second section of the same name is never read", "[S]\na=1\n[S]\nb=2\n",
     {{'r', "S", "a", "1"}, {'r', "S", "b", nullptr}}},
};

TEST(ProfileDocLookup, WhatALookupRemembersNeverOutlivesTheDocumentItWasFoundIn)
{
    for (const MemoCase &c : memo_cases) {
        profile::Doc doc;
        profile::parse(doc, c.bytes);
        for (std::size_t i = 0; i < c.steps.size(); i++) {
            const MemoStep &st = c.steps[i];
            const std::string where = std::string(c.name) + ", step " + std::to_string(i + 1);
            if (st.op == 'p') {
                profile::parse(doc, st.a);
            } else if (st.op == '=') {
                profile::Doc other;
                profile::parse(other, st.a);
                doc = other;
            } else if (st.op == 'w') {
                ASSERT_EQ(apply(doc, st.a, st.b, st.c), profile::Refusal::ok) << where;
            } else {
                const profile::Line *got = profile::find_key(doc, st.a, st.b);
                const profile::Line *plain =
                    profile::find_key(doc, std::string_view(st.a), std::string_view(st.b));
                EXPECT_EQ(got, plain) << where;
                if (!st.c)
                    EXPECT_EQ(got, nullptr) << where;
                else if (!got)
                    ADD_FAILURE() << where << ": not found";
                else
                    EXPECT_EQ(profile::value_of(doc, *got), st.c) << where;
            }
        }
    }
}

} // namespace
