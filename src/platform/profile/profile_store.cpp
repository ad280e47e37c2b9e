// The profile store: the parse of each profile, the writes not yet on disk, and the flush. The
// same code on every system: the files are looked at, read and replaced through
// profile_files.h.
//
//   - A write is checked alone (profile_doc's check_write), then against the file: a file that
//     exists but cannot be read, is not a regular file, holds a NUL byte, may not be written by
//     the user (or, on POSIX, has no owner write bit), or a link that may not be followed,
//     refuses it (0).
//   - The accepted write edits the in-memory document at once and is remembered as pending.
//   - A flush takes the write lock beside the file, removes leftovers of crashed writers, reads
//     the file afresh when another program changed it since our read, applies the pending
//     writes to those bytes (so no update of another writer is lost), and replaces the file
//     once (files::Flush). A failed flush keeps the writes pending for the next one.
//
// Reading: the parse of a file is kept with the file's stamp (device, inode, size, modification
// and change times) and reused while a look at the name shows the same stamp.
// Timestamps only advance in clock ticks, so a rewrite of the same size soon after our read can
// carry the very same stamp; a parse taken within a short window of the file's modification
// time is therefore "racy" and checked against the file's bytes on its next use, until the
// window has passed. In a session the file is looked at once per message. A file of which no
// parse is at hand is read at once, without a look first: the read itself tells its type and
// the stamp of the bytes read.
#include "platform/profile/profile_store.h"

#include "platform/profile/profile_files.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex> // std::lock_guard
#include <thread>
#include <vector>

namespace profile {

namespace freshness {

namespace {

bool same_time(const timespec &a, const timespec &b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

} // namespace

timespec (*now_clock)() = nullptr;

bool same(const Stamp &a, const Stamp &b)
{
    return a.dev == b.dev && a.ino == b.ino && a.size == b.size && same_time(a.mtim, b.mtim) &&
           same_time(a.ctim, b.ctim);
}

bool is_racy(const Stamp &s, const timespec &read_at)
{
    long long window = s.mtim.tv_nsec == 0 ? 2000000000LL : 50000000LL;
    long long diff = (static_cast<long long>(read_at.tv_sec) - s.mtim.tv_sec) * 1000000000LL +
                     (read_at.tv_nsec - s.mtim.tv_nsec);
    return diff < window;
}

bool may_reuse(const Stamp &cached, bool racy, const Stamp &current)
{
    return !racy && same(cached, current);
}

timespec now() { return now_clock ? now_clock() : files::clock_now(); }

} // namespace freshness

namespace {

using freshness::Stamp;
using files::Read;

struct Pending {
    std::string section, key, value;
};

enum class OnDisk { missing, file, unusable };

struct Entry {
    std::string path;
    OnDisk state = OnDisk::missing;
    Stamp stamp{};             // of the bytes on disk the document starts from
    bool racy = false;
    bool has_base = false;     // the document holds the file's bytes (no pending write yet)
    std::uint64_t checked = 0; // the message in which the file was last looked at
    Doc doc;                   // the file's bytes with the pending writes applied
    std::vector<Pending> pending;
    bool make_folder = false;
    // A session's full saves (begin_full_save): each is made anew on base, after the session's
    // other writes, so the file keeps the order a single save gives. base is the document as
    // it stood before this session's writes, or as taken over from another writer.
    bool has_session_base = false;
    Doc base;
    std::vector<Pending> singles, saved; // the writes since base outside and in the last save
    bool saving = false;                 // writes now belong to the full save (until its end)
    std::string synced;                  // the bytes on disk as last read or written

    // Where a write goes and whether it may, as last looked at (in a session: once a message).
    std::uint64_t target_checked = 0;
    std::string target;
    bool may_write = false;
};

constexpr std::size_t cache_capacity = 8;

// The lock of the cache. The calls come from one thread in practice, so taking the lock must
// cost no more than one atomic exchange (a std::mutex took about a sixth of a whole read); a
// second thread waits by yielding, then by sleeping, while a flush holds it.
class CacheLock {
public:
    void lock()
    {
        for (int tries = 0; held_.exchange(true, std::memory_order_acquire); tries++) {
            if (tries < 64)
                std::this_thread::yield();
            else
                std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    }
    void unlock() { held_.store(false, std::memory_order_release); }

private:
    std::atomic<bool> held_{false};
};

CacheLock cache_lock;
std::vector<std::unique_ptr<Entry>> cache; // most recently used first

std::uint64_t epoch = 1;
std::uint64_t session_id = 0; // of the current session; 0 outside one
bool in_session = false;
bool base_pinned = false;
std::string pinned_base;

// The name the calls gave last in this session and the path it stands for: the program uses
// one profile, so its path is found once, and its cache entry is known by the path's address.
std::string fixed_name, fixed_path;
std::uint64_t fixed_session = 0;
Entry *fixed_entry = nullptr; // of fixed_path while it is cached and the most recently used

// Removes cache[i].
void erase_entry(std::size_t i)
{
    if (cache[i].get() == fixed_entry)
        fixed_entry = nullptr;
    cache.erase(cache.begin() + static_cast<long>(i));
}

// entry() for any path but the session's, whose entry is at hand.
Entry &find_entry(const std::string &path)
{
    Entry *found = nullptr;
    for (std::size_t i = 0; i < cache.size(); i++) {
        if (cache[i]->path == path) {
            if (i != 0)
                std::swap(cache[0], cache[i]);
            found = cache[0].get();
            break;
        }
    }
    if (!found) {
        // Room is made by forgetting the least recently used parse that holds no pending
        // write.
        if (cache.size() >= cache_capacity)
            for (std::size_t i = cache.size(); i-- > 0;)
                if (cache[i]->pending.empty()) {
                    erase_entry(i);
                    break;
                }
        auto e = std::make_unique<Entry>();
        e->path = path;
        cache.insert(cache.begin(), std::move(e));
        found = cache[0].get();
    }
    if (&path == &fixed_path)
        fixed_entry = found;
    return *found;
}

// The cache entry of path, made the most recently used; a new one when path has none.
Entry &entry(const std::string &path)
{
    if (&path == &fixed_path && fixed_entry && cache[0].get() == fixed_entry)
        return *fixed_entry;
    return find_entry(path);
}

void drop_entry(const std::string &path)
{
    for (std::size_t i = 0; i < cache.size(); i++)
        if (cache[i]->path == path) {
            erase_entry(i);
            return;
        }
}

// Applies the pending writes to doc in their order; false when one of them no longer fits the
// file (it became binary, say).
bool apply_pending(Doc &doc, const std::vector<Pending> &pending)
{
    std::string out;
    for (const Pending &p : pending) {
        bool done, changed;
        if (edit_in_place(doc, p.section.c_str(), p.key.c_str(), p.value.c_str(), done,
                          changed) != Refusal::ok)
            return false;
        if (done)
            continue;
        Change change;
        if (edit(doc, p.section.c_str(), p.key.c_str(), p.value.c_str(), out, &change) !=
            Refusal::ok)
            return false;
        follow_edit(doc, std::move(out), change);
    }
    return true;
}

// Another writer's bytes (or none) are the document now: the session's saves start from there,
// with what is still pending in it.
void take_over(Entry &e)
{
    if (!e.has_session_base)
        return;
    e.base = e.doc;
    e.singles.clear();
    e.saved.clear();
}

// The file is gone since we read it, or its name cannot be looked at: what remains is what we
// wrote.
void lose_file(Entry &e, bool missing)
{
    if (e.state != OnDisk::missing) {
        parse(e.doc, std::string());
        apply_pending(e.doc, e.pending);
    }
    e.state = missing ? OnDisk::missing : OnDisk::unusable;
    e.has_base = e.pending.empty();
    e.synced.clear();
    take_over(e);
}

// Makes e.doc the file's bytes as they are now with e's pending writes applied. In a session
// the file is looked at once per message: with one stat() while a parse of it is at hand,
// else by reading it at once (its open and fstat tell what a stat() would).
void refresh(Entry &e)
{
    if (in_session && e.checked == epoch)
        return;
    e.checked = epoch;
    if (e.state == OnDisk::file) {
        Stamp now{};
        switch (files::look(e.path, now)) {
        case files::Look::missing:
            lose_file(e, true);
            return;
        case files::Look::failed:
            lose_file(e, false);
            return;
        case files::Look::other:
            e.state = OnDisk::unusable;
            return;
        case files::Look::file:
            break;
        }
        if (freshness::may_reuse(e.stamp, e.racy, now))
            return;
    }
    std::string bytes;
    Stamp stamp{};
    timespec read_at{};
    switch (files::read(e.path, bytes, stamp, read_at)) {
    case Read::ok:
        break;
    case Read::missing:
        lose_file(e, true);
        return;
    case Read::not_opened:
        lose_file(e, false);
        return;
    case Read::unusable:
        e.state = OnDisk::unusable;
        return;
    }
    // The bytes we read or wrote last: the document (with what is pending) still answers.
    bool same_bytes = e.state == OnDisk::file && e.synced == bytes;
    if (!same_bytes) {
        e.synced = bytes;
        parse(e.doc, std::move(bytes));
        e.has_base = e.pending.empty();
        apply_pending(e.doc, e.pending);
        take_over(e);
    }
    e.state = OnDisk::file;
    e.stamp = stamp;
    e.racy = freshness::is_racy(stamp, read_at);
}

// Brings e's pending writes to the disk as one replace under the write lock; 1 when nothing of
// e is pending any more.
int flush_entry(Entry &e)
{
    if (e.pending.empty())
        return 1;
    files::Flush disk;
    if (!disk.begin(e.path, e.make_folder))
        return 0;
    const std::string &target = disk.target();
    const bool exists = disk.exists();
    // Another writer may have replaced the file since our read: merge into its bytes.
    Doc fresh;
    const Doc *merged = &e.doc;
    Stamp stamp = exists ? disk.stamp() : Stamp{};
    timespec read_at = freshness::now();
    bool fresh_read = false;
    if (!exists) {
        if (e.state == OnDisk::file) {
            parse(fresh, std::string());
            fresh_read = true;
        }
    } else if (e.state != OnDisk::file || !freshness::may_reuse(e.stamp, e.racy, stamp)) {
        std::string bytes;
        if (files::read(target, bytes, stamp, read_at) != Read::ok)
            return 0;
        // Our own bytes (a stamp too recent to trust) are no other writer's.
        if (e.state != OnDisk::file || bytes != e.synced) {
            parse(fresh, std::move(bytes));
            fresh_read = true;
        }
    }
    if (fresh_read) {
        if (!apply_pending(fresh, e.pending))
            return 0;
        merged = &fresh;
    }
    // A flush that changes nothing writes nothing.
    const bool unchanged = exists && !fresh_read && e.state == OnDisk::file &&
                           merged->data == e.synced;
    if (!unchanged && !disk.replace(merged->data))
        return 0;

    if (fresh_read) {
        e.doc = std::move(fresh);
        take_over(e);
    }
    e.synced = e.doc.data;
    if (unchanged) {
        e.pending.clear();
        e.has_base = true;
        return 1;
    }
    e.pending.clear();
    e.make_folder = false;
    e.has_base = true;
    Stamp now{};
    const files::Look after = files::look(e.path, now);
    if (after == files::Look::missing || after == files::Look::failed) {
        e.state = OnDisk::missing;
        e.checked = 0;
        return 1;
    }
    e.state = OnDisk::file;
    e.stamp = now;
    e.racy = freshness::is_racy(e.stamp, freshness::now());
    e.checked = epoch;
    return 1;
}

int flush_all_locked()
{
    int ok = 1;
    for (auto &e : cache)
        if (!flush_entry(*e))
            ok = 0;
    return ok;
}

void flush_at_exit()
{
    flush_all();
}

} // namespace

namespace {

// resolve_fixed for a name other than the last one, or outside a session.
[[gnu::noinline]] const std::string &fix_name(const char *name)
{
    std::string path = resolve(name);
    std::lock_guard<CacheLock> guard(cache_lock);
    fixed_path = std::move(path);
    fixed_name = name ? name : "";
    fixed_session = session_id;
    fixed_entry = nullptr;
    return fixed_path;
}

// The path of name when it is the name fixed last in this session; else null.
const std::string *fixed_path_of(const char *name)
{
    if (session_id != 0 && fixed_session == session_id && name &&
        std::strcmp(fixed_name.c_str(), name) == 0)
        return &fixed_path;
    return nullptr;
}

} // namespace

const std::string &resolve_fixed(const char *name)
{
    const std::string *path = fixed_path_of(name);
    return path ? *path : fix_name(name);
}

std::string resolve(const char *name)
{
    if (!name || !*name)
        return std::string();
    if (files::names_folder(name))
        return name;
    std::string base;
    {
        std::lock_guard<CacheLock> guard(cache_lock);
        base = base_pinned ? pinned_base : files::home_folder();
    }
    if (base.empty())
        return std::string();
    return files::in_folder(base, name);
}

std::string real_folder(const char *name)
{
    std::string path = resolve(name);
    if (path.empty())
        return std::string();
    return files::real_folder(path);
}

namespace {

// The entry of path, its document brought up to date as refresh() says, when there is one.
// Inlined: it lies on the path of every read.
[[gnu::always_inline]] inline Entry &fresh_entry(const std::string &path)
{
    Entry &e = entry(path);
    if (!in_session || e.checked != epoch)
        refresh(e);
    return e;
}

// True when e has a document to answer reads: the file's, or the pending writes of a file to
// be made.
bool has_doc(const Entry &e)
{
    return e.state == OnDisk::file || (e.state == OnDisk::missing && !e.pending.empty());
}

} // namespace

const Doc *load(const std::string &path)
{
    std::lock_guard<CacheLock> guard(cache_lock);
    Entry &e = fresh_entry(path);
    return has_doc(e) ? &e.doc : nullptr;
}

int copy_value(const char *name, const char *section, const char *key, char *out,
               std::size_t cap)
{
    const std::string &path = resolve_fixed(name);
    if (path.empty())
        return -1;
    std::lock_guard<CacheLock> guard(cache_lock);
    Entry &e = fresh_entry(path);
    const Line *line = has_doc(e) ? find_key(e.doc, section, key) : nullptr;
    if (!line)
        return -1;
    std::string_view v = value_of(e.doc, *line);
    std::size_t n = v.size() < cap - 1 ? v.size() : cap - 1;
    std::memcpy(out, v.data(), n);
    out[n] = '\0';
    return static_cast<int>(n);
}

int store(const std::string &path, const char *section, const char *key, const char *value,
          bool make_folder)
{
    if (check_write(section, key, value) != Refusal::ok)
        return 0;
    std::lock_guard<CacheLock> guard(cache_lock);
    Entry &e = entry(path);
    refresh(e);
    if (e.state == OnDisk::unusable)
        return 0;
    if (!in_session || e.target_checked != epoch) {
        e.target_checked = epoch;
        e.target = files::write_target(path);
        e.may_write = !e.target.empty() &&
                      (e.state != OnDisk::file || files::may_replace(e.target));
    }
    if (!e.may_write)
        return 0;
    if (in_session && !e.has_session_base) {
        e.base = e.doc;
        e.has_session_base = true;
    }
    bool done, changed;
    if (edit_in_place(e.doc, section, key, value, done, changed) != Refusal::ok)
        return 0;
    if (done && !changed) {
        // The value is there already (on disk, or in a pending write); a write of its own is
        // still kept, as the next full save may no longer make it.
        if (in_session && !e.saving)
            e.singles.push_back({section, key, value});
        return 1;
    }
    if (!done) {
        std::string out;
        Change change;
        if (edit(e.doc, section, key, value, out, &change) != Refusal::ok)
            return 0;
        follow_edit(e.doc, std::move(out), change);
    }
    e.pending.push_back({section, key, value});
    if (in_session)
        (e.saving ? e.saved : e.singles).push_back(e.pending.back());
    e.has_base = false;
    e.make_folder = e.make_folder || make_folder;
    if (in_session)
        return 1;
    if (flush_entry(e))
        return 1;
    // Outside a session a write is its own flush: one that failed leaves nothing behind.
    drop_entry(path);
    return 0;
}

int begin_full_save(const std::string &path)
{
    std::lock_guard<CacheLock> guard(cache_lock);
    if (!in_session)
        return 1;
    Entry &e = entry(path);
    refresh(e);
    if (e.state == OnDisk::unusable)
        return 0;
    if (!e.has_session_base) {
        e.base = e.doc;
        e.has_session_base = true;
    }
    Doc doc = e.base;
    if (!apply_pending(doc, e.singles))
        return 0;
    e.doc = std::move(doc);
    e.saved.clear();
    e.pending = e.singles;
    e.has_base = false;
    e.saving = true;
    return 1;
}

// Forgets what a session kept for its full saves.
void end_saves()
{
    for (auto &e : cache) {
        e->has_session_base = false;
        e->base = Doc();
        e->singles.clear();
        e->saved.clear();
        e->saving = false;
    }
}

void end_full_save(const std::string &path)
{
    std::lock_guard<CacheLock> guard(cache_lock);
    for (auto &e : cache)
        if (e->path == path)
            e->saving = false;
}

int flush(const std::string &path)
{
    std::lock_guard<CacheLock> guard(cache_lock);
    for (auto &e : cache)
        if (e->path == path)
            return flush_entry(*e);
    return 1;
}

int flush_all()
{
    std::lock_guard<CacheLock> guard(cache_lock);
    return flush_all_locked();
}

void begin_session()
{
    static bool exit_hook = false;
    if (!exit_hook) {
        exit_hook = true;
        std::atexit(flush_at_exit);
    }
    std::lock_guard<CacheLock> guard(cache_lock);
    end_saves();
    in_session = true;
    session_id = epoch + 1;
    pinned_base = files::home_folder();
    base_pinned = true;
    epoch++;
}

int end_session()
{
    std::lock_guard<CacheLock> guard(cache_lock);
    int ok = flush_all_locked();
    end_saves();
    in_session = false;
    base_pinned = false;
    session_id = 0;
    return ok;
}

void message_handled(bool flush)
{
    std::lock_guard<CacheLock> guard(cache_lock);
    if (flush)
        flush_all_locked();
    epoch++;
}

void clear_cache()
{
    std::lock_guard<CacheLock> guard(cache_lock);
    fixed_entry = nullptr;
    cache.clear();
}

} // namespace profile
