// The queue on disk: queue.json in the record's folder.
//
// One JSON object: {"kavsh-queue":1,"parallel":N,"next":ID,"generation":G,"items":[...]}, each
// item an object with the keys id, source, format, dest, command, folder, state ("waiting",
// "running", "done", "failed", "stopped", "interrupted"), exit, signal, code (numbers, or null)
// and pid; an item that runs the chain also has step (the step it is at, from 1; 0 before its
// first start) and steps (after the converter, each {"kind":"destination"|"parameter"|"result",
// "command","folder","file","passed"}); an item that has run has run_started and run_pid, its
// latest run as runs.jsonl names it ("started" and "pid"). The object's "chain":true says the
// items added run the chain. The keys of the chain and the run may be absent (a queue of before).
// Every write is one atomic replace (queue_disk.h) under queue.lock beside it, mode 0600, so
// the file is always one whole queue: the snapshot. The changes made since are in queue.journal
// beside it (queue_journal.h), which names the generation G of the snapshot it continues. A file
// that cannot be read as a queue of this version is never written over: it is renamed aside
// (queue.json.unreadable, or queue.json.unreadable-2 and on when that is taken) and the user is
// told.
#pragma once

#include "platform/loader/queue.h"

#include <string>
#include <vector>

constexpr int QUEUE_FILE_VERSION = 1;
constexpr int QUEUE_LOCK_WAIT_MS = 2000; // the longest wait for queue.lock beside the file

struct QueueFile {
    int parallel = 1;
    bool chain = false;     // the items added run the chain
    unsigned long next = 1; // the id the next item gets
    unsigned long generation = 0; // one up at every new snapshot; the journal names it
    std::vector<QueueItem> items;
};

// The file's text for q.
std::string queue_json(const QueueFile &q);
// One item's object as the file holds it (no line break in it), appended to out.
void queue_item_json(std::string &out, const QueueItem &item);
// Parses one item's object (the whole text): 1 when it is one, else 0 (item then unchanged).
int queue_item_parse(const std::string &text, QueueItem &item);
// Parses text into q: 1 when it is a queue of this version, else 0 (q then unchanged).
int queue_parse(const std::string &text, QueueFile &q);

// The outcome of reading the queue file.
enum class QueueRead {
    none,        // there is none: an empty queue
    read,        // read into q
    kept_aside,  // unreadable or of another version: renamed to *aside
    unusable,    // unreadable and could not be moved aside: it must not be written over
};
QueueRead queue_read(const std::string &path, QueueFile &q, std::string *aside);
// Reads the regular file at path (no link followed, never blocking, at most 64 MiB) into text: 1
// when read whole; 0 when it cannot be, *missing telling whether there is none.
int queue_read_text(const std::string &path, std::string &text, bool *missing);
// queue_read_text once what writers killed before their rename left beside path is gone (under
// queue.lock; only the kavsh that keeps the queue writes it, so none appear later but its own).
int queue_read_tidied(const std::string &path, std::string &text, bool *missing);
// Renames the file at path aside (NAME.unreadable, -2, ...): kept_aside with its new name in
// *aside, or unusable when it cannot be moved.
QueueRead queue_keep_aside(const std::string &path, std::string *aside);
