// A run's kept output and its output file's format, the same on every platform.
//
// Of standard output and standard error together, in the order they arrived, the first and the
// last RUN_OUTPUT_PART bytes are kept, each piece marked with its stream (RunOutput). The output
// file holds those bytes as they are when they are all standard output, else framed piece by
// piece (run_output_encode). No system call here: the loaders on POSIX and on Windows both use it.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <vector>

constexpr std::size_t RUN_OUTPUT_PART = 64 * 1024;  // bytes kept of an output's start and of its end

// Where a piece of the kept output came from. Note: kavsh's own line saying how much was left out.
enum class OutputStream : unsigned char { Out, Err, Note };

// One piece of the kept output: length bytes from one stream.
struct OutputSpan {
    OutputStream stream = OutputStream::Out;
    std::size_t length = 0;
    bool operator==(const OutputSpan &) const = default;
};

// Kept output: the first RUN_OUTPUT_PART bytes whole, and the last RUN_OUTPUT_PART of the rest,
// of both streams in the order they arrived, with the spans saying which stream wrote what.
class RunOutput {
public:
    void add(OutputStream stream, const char *bytes, std::size_t n);
    // The kept bytes into text (with a note of what was left out between head and tail), their
    // spans into spans.
    void kept(std::string &text, std::vector<OutputSpan> &spans) const;
    unsigned long long total() const { return total_; }

private:
    std::string head_, tail_;
    std::vector<OutputSpan> headSpans_;
    std::deque<OutputSpan> tailSpans_;
    unsigned long long total_ = 0;
};

// The first line of an output file that marks each piece with its stream.
constexpr char RUN_OUTPUT_FRAMED[] = "#kavsh-output streams\n";

// The output file's bytes for text and its spans. Output of standard output only (and kavsh's
// note of what was left out) is the bytes as they are. Output with standard error in it is the
// line RUN_OUTPUT_FRAMED, then per piece in the order they arrived a line "out N", "err N" or
// "note N", the piece's N bytes and a line break.
std::string run_output_encode(const std::string &text, const std::vector<OutputSpan> &spans);
// The output and its spans back from an output file's bytes. A file without the first line, as
// earlier versions wrote every file, or one whose pieces do not add up, is all standard output.
void run_output_decode(const std::string &file, std::string &text, std::vector<OutputSpan> &spans);
