/*
 * Keeps the start and end of a run's output in bounded memory and converts it to and from the
 * output file's bytes. RunOutput::add fills the head first and then a rolling tail; kept joins
 * them, with a note for any gap. Each stretch of bytes has a span naming its stream, and the span
 * lengths must add up to the text they describe, because trimming, encoding and decoding all walk
 * the two in step.
 */
#include "platform/loader/run_output.h"

#include <algorithm>

namespace {

// Appends n bytes of stream to spans, joined to the last span when it is of the same stream.
template <class Spans> void mark(Spans &spans, OutputStream stream, std::size_t n)
{
    if (n == 0)
        return;
    if (!spans.empty() && spans.back().stream == stream)
        spans.back().length += n;
    else
        spans.push_back(OutputSpan{stream, n});
}

// Indexed by OutputStream's value when encoding and cast back when decoding, so the order must
// match the enum.
const char *const STREAM_WORDS[] = {"out", "err", "note"};

} // namespace

void RunOutput::add(OutputStream stream, const char *bytes, std::size_t n)
{
    total_ += n;
    // The room left in the head, at most n. With 65000 bytes already there, a piece of 1000 gives
    // 536 to the head and 464 to the tail.
    std::size_t toHead = std::min(n, RUN_OUTPUT_PART - std::min(head_.size(), RUN_OUTPUT_PART));
    head_.append(bytes, toHead);
    mark(headSpans_, stream, toHead);
    tail_.append(bytes + toHead, n - toHead);
    mark(tailSpans_, stream, n - toHead);
    // The tail may grow to twice its share before it is cut back to one, so the costly erase at
    // the front does not run on every add.
    if (tail_.size() > 2 * RUN_OUTPUT_PART) {
        std::size_t cut = tail_.size() - RUN_OUTPUT_PART;
        tail_.erase(0, cut);
        while (cut > 0) {
            std::size_t d = std::min(cut, tailSpans_.front().length);
            cut -= d;
            // The spans lose the same number of bytes from the front as the text did, and a span
            // used up is removed.
            if ((tailSpans_.front().length -= d) == 0)
                tailSpans_.pop_front();
        }
    }
}

void RunOutput::kept(std::string &text, std::vector<OutputSpan> &spans) const
{
    std::size_t t = std::min(tail_.size(), RUN_OUTPUT_PART);
    // For 200000 bytes in total, head and tail take 65536 each and 68928 are reported as left out.
    unsigned long long left = total_ - head_.size() - t;
    text = head_;
    spans = headSpans_;
    if (left > 0) {
        const std::string note = "\n[... " + std::to_string(left) + " bytes left out ...]\n";
        text += note;
        mark(spans, OutputStream::Note, note.size());
    }
    // The tail can hold more than its share between cuts; the surplus at its front is skipped in
    // text and spans alike.
    std::size_t skip = tail_.size() - t;
    text.append(tail_, skip, t);
    for (const OutputSpan &span : tailSpans_) {
        std::size_t d = std::min(skip, span.length);
        skip -= d;
        mark(spans, span.stream, span.length - d);
    }
}

std::string run_output_encode(const std::string &text, const std::vector<OutputSpan> &spans)
{
    bool anyError = false;
    std::size_t covered = 0;
    for (const OutputSpan &span : spans) {
        anyError = anyError || span.stream == OutputStream::Err;
        covered += span.length;
    }
    if (!anyError || covered != text.size())
        return text;
    std::string file = RUN_OUTPUT_FRAMED;
    std::size_t at = 0;
    for (const OutputSpan &span : spans) {
        file += STREAM_WORDS[static_cast<int>(span.stream)];
        file += " " + std::to_string(span.length) + "\n";
        file.append(text, at, span.length);
        file += '\n';
        at += span.length;
    }
    return file;
}

void run_output_decode(const std::string &file, std::string &text, std::vector<OutputSpan> &spans)
{
    const std::string framed = RUN_OUTPUT_FRAMED;
    text.clear();
    spans.clear();
    bool ok = file.compare(0, framed.size(), framed) == 0;
    for (std::size_t at = framed.size(); ok && at < file.size();) {
        std::size_t nl = file.find('\n', at);
        std::size_t blank = file.find(' ', at);
        ok = nl != std::string::npos && blank < nl;
        if (!ok)
            break;
        const std::string word = file.substr(at, blank - at);
        const std::string digits = file.substr(blank + 1, nl - blank - 1);
        int kind = 0;
        while (kind < 3 && word != STREAM_WORDS[kind])
            ++kind;
        // The limit of 12 digits keeps the sum below from overflowing a 64-bit size.
        ok = kind < 3 && !digits.empty() && digits.size() <= 12 &&
             digits.find_first_not_of("0123456789") == std::string::npos;
        std::size_t n = 0;
        for (char c : ok ? digits : std::string())
            n = n * 10 + static_cast<std::size_t>(c - '0');
        // The piece and the line break after it.
        ok = ok && n <= file.size() - nl - 1 && file.size() - nl - 1 - n >= 1 &&
             file[nl + 1 + n] == '\n';
        if (!ok)
            break;
        text.append(file, nl + 1, n);
        if (n > 0)
            spans.push_back(OutputSpan{static_cast<OutputStream>(kind), n});
        // Past the piece and its line break: for "out 5", a break, "hello" and a break, starting
        // at offset 0, nl is 5 and the next header is at 12.
        at = nl + 1 + n + 1;
    }
    // One bad piece discards those already decoded, and the whole file, first line included,
    // becomes standard output. An empty file ends here too, with no spans.
    if (!ok) {
        text = file;
        spans.clear();
        if (!file.empty())
            spans.push_back(OutputSpan{OutputStream::Out, file.size()});
    }
}
