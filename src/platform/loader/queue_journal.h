// The queue's journal: the changes made since queue.json (the snapshot, queue_file.h) was written,
// one line each, in queue.journal beside it, so that a change costs one short append instead of
// the whole file.
//
// The journal's text, every line ending in a line break:
//
//   kavsh-queue-journal 1 G      first: the format's version and the generation G of the snapshot
//                                it continues
//   item {...}                   an item as it is now, the snapshot's object of it; a new id is
//                                added at the end of the list (and the next id follows it)
//   remove ID                    the item ID is off the list
//   parallel N                   how many items run at once
//
// Reading = the snapshot, then the journal's lines in order. A last line that is cut short (no
// line break) or cannot be read is a change that never took effect, since nothing acts on a
// change before its line is on disk: it is dropped. Any other line that cannot be applied makes
// the journal unreadable. A journal of the snapshot's generation is applied; one of an earlier
// generation was replaced by a snapshot made from it (compactions killed before they emptied it,
// maybe several starts in a row) and holds nothing the snapshot lacks; one of a later generation
// belongs to another snapshot and is never applied.
//
// Compacting writes the queue as a new snapshot of the next generation (the atomic replace),
// then an empty journal of that generation (the same replace), both under queue.lock: a kill
// between the two leaves a new snapshot and an old journal, which is then not applied. The
// journal is mode 0600, the user's, opened without following links, and appended to with one
// write and an fdatasync (on Windows FlushFileBuffers) per flush (queue_disk.h).
#pragma once

#include "platform/loader/queue_file.h"

#include <cstddef>
#include <cstdint>
#include <string>

constexpr int QUEUE_JOURNAL_VERSION = 1;

// The journal's name beside the snapshot at path.
std::string queue_journal_path(const std::string &snapshot);

// Appends one line to out.
void queue_journal_item(std::string &out, const QueueItem &item);
void queue_journal_remove(std::string &out, unsigned long id);
void queue_journal_parallel(std::string &out, int n);

// What a journal came to against its snapshot.
enum class JournalApply {
    applied,    // its lines applied to q (none, for an empty journal)
    superseded, // of a generation before the snapshot's: nothing to apply
    foreign,    // of another snapshot: not applied
    unreadable, // not a journal, or a line that cannot be applied: not applied
};
// Applies the journal's text to q, the snapshot it was read with; q changes only when applied.
// *dropped (may be null) tells whether a torn last line was left out.
JournalApply queue_journal_apply(const std::string &text, QueueFile &q, bool *dropped);

// The outcome of reading the journal beside a snapshot.
enum class JournalRead {
    none,       // there is none, or nothing in it to apply
    applied,    // its changes are in q
    kept_aside, // unreadable or another snapshot's: renamed to *aside, not applied
    unusable,   // unreadable and could not be moved aside: it must not be written over
};
// Reads the journal at path and applies it to q, the snapshot just read (its generation). The
// temporaries of killed compactions go first.
JournalRead queue_journal_read(const std::string &path, QueueFile &q, std::string *aside);

// The writer of one queue's snapshot and journal.
class QueueJournal {
public:
    QueueJournal() = default;
    ~QueueJournal() { close(); }
    QueueJournal(const QueueJournal &) = delete;
    QueueJournal &operator=(const QueueJournal &) = delete;

    // Writes q as the snapshot at path with the next generation, then the empty journal of that
    // generation beside it, opened for appending. 1 when both are on disk. When the snapshot could
    // not be written, q keeps its generation; on any failure the journal is closed.
    int compact(const std::string &path, QueueFile &q);
    // Appends whole lines, on disk before it answers 1. 0 when they may not all be there: the
    // journal is closed, and only a compact writes again.
    int append(const std::string &lines);
    // Open for appending (a compact succeeded and no append failed since).
    bool is_open() const { return file_ != -1; }
    // The journal has grown past the snapshot (or past a floor, for a small queue): the next
    // change is best written as a compact.
    bool due() const;
    void close();

private:
    std::intptr_t file_ = -1; // the journal open for appending (queue_disk.h)
    std::size_t bytes_ = 0;    // the journal's length
    std::size_t snapshot_ = 0; // the snapshot's length
};
