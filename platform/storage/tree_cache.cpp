/*
 * Keeps parsed element trees in a list ordered by last use, found by path and given out only when
 * the stamp matches too. A newly kept tree goes to the front, and entries leave from the back
 * until both limits hold. One mutex guards the list and its byte total, which must change
 * together. Trees are shared pointers, so dropping an entry does not disturb those still using it.
 */
#include "platform/storage/tree_cache.h"

#include <atomic>
#include <ctime>
#include <list>
#include <mutex>

namespace kestrova::storage {

namespace {

constexpr size_t kMaxFiles = 8;
constexpr off_t kMaxBytes = 16 << 20;
// Younger times may not show a change made in the same tick (some file
// systems keep them to two seconds).
std::atomic<time_t> g_trusted_age{3};

struct Kept {
    std::string path;
    FileStamp stamp;
    std::shared_ptr<const Element> tree;
};

std::mutex g_mutex;
std::list<Kept> g_kept;  // most recently opened first
// The sum of the file sizes in the stamps, not of the memory the trees take.
off_t g_bytes = 0;

bool same_time(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

bool old_enough(const timespec& t) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const time_t age = g_trusted_age.load();
    if (age <= 0) return true;
    // Whole seconds, compared strictly: with an age of 3, a time at second 100 is accepted from
    // 104 on.
    return t.tv_sec + age < now.tv_sec;
}

void drop(std::list<Kept>::iterator it) {
    // Must come before the erase, which destroys the entry.
    g_bytes -= it->stamp.size;
    g_kept.erase(it);
}

}  // namespace

FileStamp FileStamp::of(const struct stat& st) {
    FileStamp s;
    s.device = st.st_dev;
    s.inode = st.st_ino;
    s.size = st.st_size;
    s.modified = st.st_mtim;
    s.changed = st.st_ctim;
    return s;
}

bool FileStamp::operator==(const FileStamp& o) const {
    return device == o.device && inode == o.inode && size == o.size && same_time(modified, o.modified) &&
           same_time(changed, o.changed);
}

std::shared_ptr<const Element> cached_tree(const std::string& native_path, const FileStamp& stamp) {
    std::lock_guard lock(g_mutex);
    for (auto it = g_kept.begin(); it != g_kept.end(); ++it) {
        if (it->path != native_path) continue;
        if (!(it->stamp == stamp)) {
            drop(it);  // the file changed: its old content is of no more use
            return nullptr;
        }
        // splice relinks the entry without copying it, so the iterator stays valid for the return.
        g_kept.splice(g_kept.begin(), g_kept, it);
        return it->tree;
    }
    return nullptr;
}

void keep_tree(const std::string& native_path, const FileStamp& stamp, std::shared_ptr<const Element> tree) {
    // Without the size check one oversized file would push out all the others and then itself.
    if (!tree || stamp.size > kMaxBytes || !old_enough(stamp.modified) || !old_enough(stamp.changed)) return;
    std::lock_guard lock(g_mutex);
    for (auto it = g_kept.begin(); it != g_kept.end(); ++it) {
        if (it->path == native_path) {
            drop(it);
            break;
        }
    }
    g_kept.push_front(Kept{native_path, stamp, std::move(tree)});
    g_bytes += stamp.size;
    while (g_kept.size() > kMaxFiles || g_bytes > kMaxBytes) drop(std::prev(g_kept.end()));
}

time_t set_trusted_file_age(time_t seconds) { return g_trusted_age.exchange(seconds); }

void forget_cached_trees() {
    std::lock_guard lock(g_mutex);
    g_kept.clear();
    g_bytes = 0;
}

}  // namespace kestrova::storage
