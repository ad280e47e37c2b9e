// The in-memory profile document: the section index at the sizes where its table fills up, and
// a chain of in-place edits checked line by line against a fresh parse of the same bytes.
#include "platform/profile/profile_doc.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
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

} // namespace
