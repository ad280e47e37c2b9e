// The status line's portable parts on Windows: the middle elision that keeps the hint whole, and
// the words for a run, a failed start and a chain, in both languages.
#include "platform/win32/elide.h"
#include "platform/win32/status_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One unit of width a UTF-16 unit, a pair of them counting once, as glyphs would.
int units(const wchar_t *text, int length, void *)
{
    int n = 0;
    // A low surrogate adds nothing, so a pair counts through its first half: "a\U0001F600c" is 4
    // units long but 3 wide.
    for (int i = 0; i < length; ++i)
        n += !(text[i] >= 0xDC00 && text[i] <= 0xDFFF);
    return n;
}

// room is the width for the whole shown line, ellipsis and tail included, measured by units().
struct ElideCase {
    const char *name;
    std::wstring head, tail;
    int room;
    std::wstring shown;
};

TEST(ElideLine, CutsTheHeadInItsMiddleAndKeepsTheTailWhole)
{
    const ElideCase cases[] = {
        {"fits", L"conv: doc", L" - hint", 16, L"conv: doc - hint"},
        {"head cut, tail whole", L"abcdefghij", L"-HINT", 12, L"abc\u2026hij-HINT"},
        {"no tail: the middle", L"abcdefghij", L"", 5, L"ab\u2026ij"},
        {"odd room keeps one more in front", L"abcdefghij", L"", 6, L"abc\u2026ij"},
        // Fewer than six ellipses' room beside the tail: the whole line is cut in its middle.
        {"tail too wide", L"abcdefghij", L"-HINT", 9, L"abcd\u2026HINT"},
        {"nothing fits", L"abcdefghij", L"-HINT", 0, L"\u2026"},
        // A pair of units (an emoji) is kept or dropped whole, never split.
        {"pair at the cut", L"ab\U0001F600cdefgh", L"", 5, L"ab\u2026gh"},
        {"pair kept", L"a\U0001F600cdefgh", L"", 5, L"a\U0001F600\u2026gh"},
    };
    for (const ElideCase &c : cases) {
        const std::wstring shown = win32::elide_line(c.head, c.tail, c.room, units, nullptr);
        EXPECT_EQ(shown, c.shown) << c.name;
        // With no room at all the ellipsis is still returned, 1 wide, so the width limit can't
        // hold for that case.
        if (c.room > 0) {
            EXPECT_LE(units(shown.c_str(), static_cast<int>(shown.size()), nullptr), c.room) << c.name;
        }
    }
}

// Builds the view of a single run with no chain. how is packed as MAKELONG(code, kind), or 0 while
// the run is live.
win32::StatusView run_view(const char *program, const char *args, LPARAM how, double seconds,
                           bool live = false)
{
    win32::StatusView v;
    v.any = true;
    // The chain test relies on this number: it sets chain.last_run to the same 4, then moves the
    // run on to 5.
    v.run.id = 4;
    v.run.program = program;
    v.run.args = args;
    v.run.how = how;
    v.run.seconds = seconds;
    v.run.live = live;
    // Set for every run, yet only the failed start expects it in its tail, so the other cases also
    // check that the hint stays away.
    v.hint = "choose another";
    return v;
}

// head may be shortened when drawn and tail is kept whole, so the cases state on which side each
// piece of text belongs.
struct TextCase {
    const char *name;
    win32::StatusView view;
    bool german;
    std::string head, tail;
    bool failed;
};

// The head names the program and the document without their folders: "-o x.txt doc.k" gives doc.k,
// and a quoted path with blanks gives "a b.k". Running time is cut to whole seconds (3.7 shows 3),
// while a finished run has one decimal (2.14 shows 2,1 in German).
TEST(StatusText, SaysTheLatestRunAsLinuxDoes)
{
    // The UTF-8 bytes of an em dash between blanks, spelled out so that the source file's encoding
    // doesn't matter.
    const std::string dash = " \xE2\x80\x94 ";
    const TextCase cases[] = {
        {"nothing run yet", win32::StatusView{}, false, "", "", false},
        {"running", run_view("C:\\kav\\conv.exe", "-o x.txt doc.k", 0, 3.7, true), false,
         "conv.exe: doc.k" + dash + "running 3 s", "", false},
        {"finished, German decimal comma", run_view("conv.exe", "doc.k", MAKELONG(0, RUN_END_EXITED), 2.14),
         true, "conv.exe: doc.k" + dash + "fertig nach 2,1 s", "", false},
        {"exit code", run_view("conv.exe", "\"C:\\my docs\\a b.k\"", MAKELONG(3, RUN_END_EXITED), 1),
         false, "conv.exe: a b.k" + dash + "failed: exit code 3", "", true},
        {"exit code, German", run_view("conv.exe", "doc.k", MAKELONG(3, RUN_END_EXITED), 1), true,
         "conv.exe: doc.k" + dash + "fehlgeschlagen: Exit-Code 3", "", true},
        {"not started: the hint after it", run_view("gone.exe", "doc.k", MAKELONG(2, RUN_END_NOT_STARTED), 0),
         false, "gone.exe: doc.k" + dash + "could not start: file not found", dash + "choose another", true},
        {"no words after the program", run_view("conv.exe", "", MAKELONG(0, RUN_END_EXITED), 0), false,
         "conv.exe" + dash + "finished in 0.0 s", "", false},
    };
    for (const TextCase &c : cases) {
        const win32::StatusText t = win32::status_text(c.view, c.german);
        EXPECT_EQ(t.head, c.head) << c.name;
        EXPECT_EQ(t.tail, c.tail) << c.name;
        EXPECT_EQ(t.failed, c.failed) << c.name;
        // The tip repeats the full line and adds the command with its folders and all arguments on
        // a second line. A view without a run has no command, so it is left out here.
        if (c.view.any) {
            EXPECT_EQ(t.tip, c.head + c.tail + "\n" + c.view.run.program +
                                 (c.view.run.args.empty() ? "" : " " + c.view.run.args))
                << c.name;
        }
    }
}

TEST(StatusText, TheChainsNoteStandsForItsStepsUntilAnotherRunStarts)
{
    win32::StatusView v = run_view("conv.exe", "doc.k", MAKELONG(3, RUN_END_EXITED), 1);
    v.chain.id = 2;
    v.chain.note = "chain doc.k stopped: step 1 (converter) failed: exit code 3\nstep 2 passed over";
    v.chain.failed = true;
    v.chain.ended = true;
    // Equal to the run's id, so the chain's note is still the latest news and replaces the run's
    // own text.
    v.chain.last_run = 4;
    win32::StatusText t = win32::status_text(v, false);
    // Only the note's first line fits the status line; the tip carries both.
    EXPECT_EQ(t.head, "chain doc.k stopped: step 1 (converter) failed: exit code 3");
    EXPECT_EQ(t.tip, v.chain.note);
    EXPECT_TRUE(t.failed);
    // A chain that ended well is not in the error colour.
    v.chain.failed = false;
    // The run in v still has exit code 3, so this also shows that the chain's flag decides and not
    // the run's.
    EXPECT_FALSE(win32::status_text(v, false).failed);
    // A run started after the note: the run again.
    v.run.id = 5;
    // The chain is still in the view; the higher run id alone brings the run's text back.
    t = win32::status_text(v, false);
    EXPECT_EQ(t.head, "conv.exe: doc.k \xE2\x80\x94 failed: exit code 3");
}

// The watch words go to the very end of the line: into the head when there is no tail, otherwise
// after the hint in the tail. The tip gets them as a last line of its own.
TEST(StatusText, WatchingIsSaidAfterTheLineAndItsHint)
{
    const std::string dash = " \xE2\x80\x94 ", dot = " \xC2\xB7 ";
    // The second flag marks a document that is not there, which turns "watching" into "waiting
    // for".
    const win32::WatchView on{true, false, "C:\\docs\\doc.k"}, gone{true, true, "C:\\docs\\doc.k"};
    const win32::StatusView ran = run_view("conv.exe", "doc.k", MAKELONG(0, RUN_END_EXITED), 2);
    const win32::StatusView not_started = run_view("gone.exe", "doc.k", MAKELONG(2, RUN_END_NOT_STARTED), 0);
    const struct {
        const char *name;
        win32::StatusView view;
        win32::WatchView watch;
        bool german;
        // Only the end of the tip is compared. A leading \n demands that the watch words start a
        // new line, and with watching off the tip must end in the command.
        std::string head, tail, tip_end;
    } cases[] = {
        {"off: the line alone", ran, win32::WatchView{}, false,
         "conv.exe: doc.k" + dash + "finished in 2.0 s", "", "conv.exe doc.k"},
        {"nothing run yet", win32::StatusView{}, on, false, "watching doc.k", "", "watching doc.k"},
        {"after the run", ran, on, false,
         "conv.exe: doc.k" + dash + "finished in 2.0 s" + dot + "watching doc.k", "", "\nwatching doc.k"},
        {"German", ran, on, true,
         "conv.exe: doc.k" + dash + "fertig nach 2,0 s" + dot + "beobachtet doc.k", "", "\nbeobachtet doc.k"},
        {"the document not there", win32::StatusView{}, gone, true, "wartet auf doc.k", "", "wartet auf doc.k"},
        {"after the hint", not_started, gone, false,
         "gone.exe: doc.k" + dash + "could not start: file not found",
         dash + "choose another" + dot + "waiting for doc.k", "\nwaiting for doc.k"},
    };
    for (const auto &c : cases) {
        const win32::StatusText t = win32::status_text(c.view, c.watch, c.german);
        EXPECT_EQ(t.head, c.head) << c.name;
        EXPECT_EQ(t.tail, c.tail) << c.name;
        // The size comes first because a tip shorter than tip_end would make the subtraction wrap,
        // and compare would throw std::out_of_range instead of reporting a failed check.
        EXPECT_TRUE(t.tip.size() >= c.tip_end.size() &&
                    t.tip.compare(t.tip.size() - c.tip_end.size(), c.tip_end.size(), c.tip_end) == 0)
            << c.name << ": " << t.tip;
    }
}

} // namespace
