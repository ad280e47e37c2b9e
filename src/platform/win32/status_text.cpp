/*
 * Turns a snapshot of the latest run, chain and watch into the words of the status line. The
 * two-argument status_text picks a wording by how the run stands, builds the tooltip from it, then
 * lets a chain's note replace both; the three-argument one calls it and appends what watching
 * does. Wordings come from the string table through said, and nothing is kept between calls, so
 * each call builds the line afresh.
 */
#include "platform/win32/status_text.h"

#include "platform/kavsh.h"
#include "resource.h"
#include "string_table.h"

#include <cstdio>

namespace {

const char DASH[] = " \xE2\x80\x94 "; // " — "

// The name after its last folder.
std::string base_name(const std::string &path)
{
    const std::size_t sep = path.find_last_of("\\/");
    return sep == std::string::npos ? path : path.substr(sep + 1);
}

// The last word of a command line's rest (a pair of double quotes keeps blanks inside it).
std::string last_word(const std::string &args)
{
    std::string word, last;
    bool quoted = false;
    // The blank added to args ends the final word, so nothing is left over after the loop. For /q
    // "C:\a b\doc.k" the quotes are dropped and C:\a b\doc.k is returned; repeated blanks find
    // word empty and leave last alone.
    for (char c : args + ' ') {
        if (c == '"')
            quoted = !quoted;
        else if (!quoted && (c == ' ' || c == '\t')) {
            if (!word.empty())
                last = word;
            word.clear();
        } else
            word += c;
    }
    return last;
}

// The string table's text with %1 replaced by what.
std::string said(unsigned id, bool german, const std::string &what = "")
{
    std::string text = string_in_language(id, german);
    const std::size_t at = text.find("%1");
    if (at != std::string::npos)
        text.replace(at, 2, what);
    return text;
}

std::string end_text(LPARAM how, bool german)
{
    char text[256];
    GetRunEndText(how, german, text, sizeof text);
    return text;
}

} // namespace

namespace win32 {

StatusText status_text(const StatusView &view, bool german)
{
    StatusText out;
    if (!view.any)
        return out;
    const RunView &run = view.run;
    out.head = base_name(run.program);
    const std::string file = base_name(last_word(run.args));
    if (!file.empty())
        out.head += ": " + file;
    out.head += DASH;
    const bool started = HIWORD(run.how) != RUN_END_NOT_STARTED;
    // live is tested first, so how decides the wording only once the run is over.
    if (run.live) {
        // The cast drops the fraction: 3.9 shows as 3.
        out.head += said(IDS_RUN_RUNNING, german, std::to_string(static_cast<long>(run.seconds)));
    } else if (!started) {
        out.head += said(IDS_RUN_NOT_STARTED, german, end_text(run.how, german));
        out.failed = true;
        if (!view.hint.empty())
            out.tail = DASH + view.hint;
    } else if (HIWORD(run.how) == RUN_END_EXITED && LOWORD(run.how) == 0) {
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.1f", run.seconds);
        std::string s = seconds;
        if (german && s.find('.') != std::string::npos)
            s[s.find('.')] = ',';
        out.head += said(IDS_RUN_FINISHED, german, s);
    } else {
        out.head += said(IDS_RUN_FAILED, german, end_text(run.how, german));
        out.failed = true;
    }
    out.tip = out.head + out.tail + "\n" + run.program + (run.args.empty() ? "" : " " + run.args);
    // The chain's note tells more than its latest step, until another run starts.
    const ChainView &chain = view.chain;
    // With last_run 7 the note stands in for run 7; run 8 brings the run's own words back.
    if (chain.id && chain.last_run >= run.id && !chain.note.empty()) {
        out.head = chain.note.substr(0, chain.note.find('\n'));
        // The tail may hold a failed start's hint, which would otherwise trail the note.
        out.tail.clear();
        out.tip = chain.note;
        out.failed = chain.failed;
    }
    return out;
}

StatusText status_text(const StatusView &view, const WatchView &watch, bool german)
{
    StatusText out = status_text(view, german);
    if (!watch.on)
        return out;
    const std::string watching =
        said(watch.waiting ? IDS_WATCH_WAITING : IDS_WATCH_EVENTS, german, base_name(watch.doc));
    // A reference to the piece drawn last, so the assignment below changes out itself. With no run
    // both pieces are empty and watching stands alone, without the separator.
    std::string &end = out.tail.empty() ? out.head : out.tail;
    end = end.empty() ? watching : end + " \xC2\xB7 " + watching; // " · "
    out.tip = out.tip.empty() ? watching : out.tip + "\n" + watching;
    return out;
}

} // namespace win32
