/*
 * Keeps two tables keyed by folder, one of errno values and one of free byte counts, and answers a
 * path from the deepest folder at or above it. Setters, clearers and lookups share one mutex, so a
 * change holds for the next lookup on any thread. Without a matching entry the answer is 0 or
 * nullopt.
 */
#include "platform/fs/write_fault.h"

#include <cerrno>
#include <map>
#include <mutex>

namespace kestrova::fs {
namespace {

std::mutex g_mutex;
std::map<std::string, int> g_faults;
std::map<std::string, ULONGLONG> g_free;

// "/a//" and "/a" become one key, while the size test keeps a lone "/".
std::string trimmed(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

bool at_or_below(const std::string& path, const std::string& folder) {
    if (path.compare(0, folder.size(), folder) != 0) return false;
    // "/a/b" covers "/a/b" and "/a/b/c" but not "/a/bc", whose next character is no slash. The
    // root ends in its own slash and so needs its own test.
    return path.size() == folder.size() || path[folder.size()] == '/' || folder == "/";
}

// The entry of the deepest folder holding the path.
template <class Map>
typename Map::const_iterator deepest(const Map& map, const std::string& path) {
    auto best = map.end();
    for (auto it = map.begin(); it != map.end(); ++it) {
        if (at_or_below(path, it->first) && (best == map.end() || it->first.size() > best->first.size())) best = it;
    }
    return best;
}

}  // namespace

void set_write_fault(const std::string& native_folder, int err) {
    if (err == ERROR_DISK_FULL) err = ENOSPC;
    else if (err == ERROR_ACCESS_DENIED) err = EACCES;
    std::lock_guard lock(g_mutex);
    if (native_folder.empty()) g_faults.clear();
    else if (err == 0) g_faults.erase(trimmed(native_folder));
    else g_faults[trimmed(native_folder)] = err;
}

void clear_write_faults() {
    std::lock_guard lock(g_mutex);
    g_faults.clear();
}

int write_fault_for(const std::string& native_path, bool deleting) {
    std::lock_guard lock(g_mutex);
    if (g_faults.empty()) return 0;
    auto it = deepest(g_faults, native_path);
    if (it == g_faults.end()) return 0;
    // The deepest entry decides alone: ENOSPC on "/a/b" lets a deletion there pass even when "/a"
    // has EACCES.
    if (deleting && it->second != EACCES) return 0;
    return it->second;
}

DWORD write_fault_error(const std::string& native_path, bool deleting) {
    switch (write_fault_for(native_path, deleting)) {
    case 0: return 0;
    case ENOSPC: return ERROR_DISK_FULL;
    default: return ERROR_ACCESS_DENIED;
    }
}

void set_free_space_answer(const std::string& native_folder, ULONGLONG free_bytes) {
    std::lock_guard lock(g_mutex);
    g_free[trimmed(native_folder)] = free_bytes;
}

void clear_free_space_answers() {
    std::lock_guard lock(g_mutex);
    g_free.clear();
}

std::optional<ULONGLONG> free_space_answer_for(const std::string& native_path) {
    std::lock_guard lock(g_mutex);
    if (g_free.empty()) return std::nullopt;
    auto it = deepest(g_free, native_path);
    if (it == g_free.end()) return std::nullopt;
    return it->second;
}

}  // namespace kestrova::fs
