// queue.journal: its lines, applying them to the snapshot, reading it on disk, and its writer.
#include "platform/loader/queue_journal.h"

#include "platform/loader/queue_disk.h"

#include <algorithm>

namespace {

constexpr char HEADER[] = "kavsh-queue-journal ";
constexpr std::size_t COMPACT_FLOOR = 64u << 10; // a small queue's journal may grow to this

// Digits only, no sign, no blank; up to 4e9 as the snapshot's numbers.
bool whole_number(const std::string &s, unsigned long &v)
{
    if (s.empty() || s.size() > 10)
        return false;
    unsigned long long n = 0;
    for (const char c : s) {
        if (c < '0' || c > '9')
            return false;
        n = n * 10 + static_cast<unsigned>(c - '0');
    }
    if (n > 4000000000ull)
        return false;
    v = static_cast<unsigned long>(n);
    return true;
}

// The header's generation: "kavsh-queue-journal 1 G".
bool header_of(const std::string &line, unsigned long &generation)
{
    if (line.compare(0, sizeof HEADER - 1, HEADER) != 0)
        return false;
    const std::string rest = line.substr(sizeof HEADER - 1);
    const std::size_t blank = rest.find(' ');
    unsigned long version;
    return blank != std::string::npos && whole_number(rest.substr(0, blank), version) &&
           version == QUEUE_JOURNAL_VERSION && whole_number(rest.substr(blank + 1), generation);
}

// Applies one line to q: false when it is no line of a journal or does not fit the queue.
bool apply_line(const std::string &line, QueueFile &q)
{
    const std::size_t blank = line.find(' ');
    if (blank == std::string::npos)
        return false;
    const std::string word = line.substr(0, blank), rest = line.substr(blank + 1);
    const auto at = [&q](unsigned long id) {
        return std::find_if(q.items.begin(), q.items.end(),
                            [id](const QueueItem &it) { return it.id == id; });
    };
    unsigned long n;
    if (word == "item") {
        QueueItem item;
        if (!queue_item_parse(rest, item))
            return false;
        const auto it = at(item.id);
        if (it != q.items.end()) {
            *it = std::move(item);
        } else {
            if (item.id < q.next)
                return false; // an id given before and gone: no journal of this queue says so
            q.next = item.id + 1;
            q.items.push_back(std::move(item));
        }
        return true;
    }
    if (word == "remove") {
        if (!whole_number(rest, n) || at(n) == q.items.end())
            return false;
        q.items.erase(at(n));
        return true;
    }
    if (word == "parallel") {
        if (!whole_number(rest, n) || n < 1)
            return false;
        q.parallel = static_cast<int>(std::min(n, 1000ul));
        return true;
    }
    return false;
}

} // namespace

std::string queue_journal_path(const std::string &snapshot)
{
    return queue_disk_beside(snapshot, "queue.journal");
}

void queue_journal_item(std::string &out, const QueueItem &item)
{
    out += "item ";
    queue_item_json(out, item);
    out += '\n';
}

void queue_journal_remove(std::string &out, unsigned long id)
{
    out += "remove " + std::to_string(id) + '\n';
}

void queue_journal_parallel(std::string &out, int n)
{
    out += "parallel " + std::to_string(n) + '\n';
}

JournalApply queue_journal_apply(const std::string &text, QueueFile &q, bool *dropped)
{
    if (dropped)
        *dropped = false;
    if (text.empty())
        return JournalApply::applied; // nothing in it
    // The journal is made whole with its header (the atomic replace): no header is no journal.
    std::size_t end = text.find('\n');
    if (end == std::string::npos)
        return JournalApply::unreadable;
    unsigned long generation;
    if (!header_of(text.substr(0, end), generation))
        return JournalApply::unreadable;
    // Any earlier generation: each snapshot was made from the one before it and its journal, so
    // an older journal's changes are in it (compactions killed between their two replaces, one
    // start after another, leave the journal of a snapshot several generations back).
    if (generation < q.generation)
        return JournalApply::superseded;
    if (generation != q.generation || generation == 0)
        return JournalApply::foreign;
    QueueFile got = q;
    for (std::size_t start = end + 1; start < text.size(); start = end + 1) {
        end = text.find('\n', start);
        const bool last = end == std::string::npos || end + 1 == text.size();
        if (end == std::string::npos || !apply_line(text.substr(start, end - start), got)) {
            if (!last)
                return JournalApply::unreadable;
            if (dropped)
                *dropped = true;
            break;
        }
    }
    q = std::move(got);
    return JournalApply::applied;
}

JournalRead queue_journal_read(const std::string &path, QueueFile &q, std::string *aside)
{
    std::string text;
    bool missing = false;
    const bool readable = queue_read_tidied(path, text, &missing);
    if (missing)
        return JournalRead::none;
    if (readable) {
        switch (queue_journal_apply(text, q, nullptr)) {
        case JournalApply::applied: return JournalRead::applied;
        case JournalApply::superseded: return JournalRead::none;
        case JournalApply::foreign:
        case JournalApply::unreadable: break;
        }
    }
    return queue_keep_aside(path, aside) == QueueRead::kept_aside ? JournalRead::kept_aside
                                                                  : JournalRead::unusable;
}

int QueueJournal::compact(const std::string &path, QueueFile &q)
{
    close();
    const QueueDiskLock lock(path);
    if (!lock.held())
        return 0;
    ++q.generation;
    const std::string snapshot = queue_json(q);
    if (!queue_disk_replace(path, snapshot)) {
        --q.generation; // the old snapshot and its journal stand
        return 0;
    }
    // From here the new snapshot stands: the old journal is superseded, whatever follows.
    const std::string journal = queue_journal_path(path);
    const std::string header = HEADER + std::to_string(QUEUE_JOURNAL_VERSION) + " " +
                               std::to_string(q.generation) + "\n";
    if (!queue_disk_replace(journal, header))
        return 0;
    const std::intptr_t file = queue_disk_open_append(journal, header.size());
    if (file == -1)
        return 0;
    file_ = file;
    bytes_ = header.size();
    snapshot_ = snapshot.size();
    return 1;
}

int QueueJournal::append(const std::string &lines)
{
    if (file_ == -1)
        return 0;
    if (!queue_disk_append(file_, lines)) {
        // A part of the lines may be there: nothing may follow them.
        close();
        return 0;
    }
    bytes_ += lines.size();
    return 1;
}

bool QueueJournal::due() const { return bytes_ > std::max(snapshot_, COMPACT_FLOOR); }

void QueueJournal::close()
{
    queue_disk_close(file_);
    file_ = -1;
    bytes_ = snapshot_ = 0;
}
