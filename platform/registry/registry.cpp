/*
 * Implements the ANSI Win32 registry calls on a hive kept in memory and stored in one file,
 * registry.hive, in the user's config folder. A handle leads to a Location, a root and a path,
 * which is walked through the tree again on each use. Reads go through read_key, which first
 * reloads the hive if the file has changed; edits go through change_key, which works under a lock
 * shared with other processes and saves or rolls back. One State holds everything behind one
 * non-recursive mutex, so code run by these helpers must not call back into the registry
 * functions. Callers of change_key lock the mutex and run ensure_current first, because that sets
 * hive_path.
 */
#include "platform/registry/registry.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/base/clock.h"
#include "platform/registry/hive.h"
#include "platform/registry/hive_file.h"
#include "platform/base/trusted_folder.h"
#include "platform/fs/user_folders.h"

namespace kestrova::registry {
namespace {

enum Root { kCurrentUser, kLocalMachine };

// An open key is remembered by its path, not by a pointer into the tree, so
// that re-reading the hive after another process saved it keeps every handle.
struct Location {
    Root root = kCurrentUser;
    // Subkey names from the root down; empty means the root itself. A handle whose key is deleted
    // gives ERROR_KEY_DELETED, and works again if a key of the same path is created later.
    std::vector<std::string> path;
    // HKEY_CLASSES_ROOT itself: reads see an empty key until something
    // creates HKEY_LOCAL_MACHINE\Software\Classes.
    bool classes_root = false;
};

constexpr uintptr_t kClassesRoot = 0x80000000u;
constexpr uintptr_t kCurrentUserHandle = 0x80000001u;
constexpr uintptr_t kLocalMachineHandle = 0x80000002u;
constexpr uintptr_t kFirstHandle = 0x1000;

// Everything the calls share. The mutex must be held for any access, including the handle table.
struct State {
    std::mutex mutex;
    bool loaded = false;
    bool writable = true;  // false when saving would overwrite a hive we could not read
    std::string hive_path;
    Hive hive;
    // Identity of the file that the hive in memory came from. ensure_current compares it with the
    // file's present identity to decide on a reload.
    FileIdentity on_disk;
    std::string problem;
    bool distrusted = false;  // the config folder is not private: the hive there is never read
    std::unordered_map<uintptr_t, Location> handles;
    uintptr_t next_handle = kFirstHandle;
    // A count, not a flag, because these objects may overlap; only the end of the last one saves.
    int deferring = 0;     // DeferredSaves alive
    bool pending = false;  // changes in memory not saved yet
};

State& state() {
    static State s;
    return s;
}

// FILETIME counts units of 100 ns from 1601, so microseconds are multiplied by 10 and shifted. A
// wall_us() of 1000000 gives 10000000 + 116444736000000000 = 116444736010000000.
uint64_t now_filetime() {
    constexpr uint64_t kFrom1601To1970 = 116444736000000000ull;
    return static_cast<uint64_t>(clock::wall_us()) * 10 + kFrom1601To1970;
}

// Keeps only the latest problem for registry_load_problem; earlier ones remain only on stderr.
void report(State& s, const std::string& problem) {
    s.problem = problem;
    std::fprintf(stderr, "kestrova: registry: %s\n", problem.c_str());
}

// `locked`: the caller already holds the writers' lock (a second flock from
// this process would wait for itself).
void load_from_disk(State& s, bool locked) {
    // A file that another process replaces while we look at it is read again.
    for (int attempt = 0; attempt < 5; ++attempt) {
        // Read into a local first, so that s.hive is replaced only once the outcome is known.
        Hive hive;
        FileIdentity id;
        std::string why;
        switch (read_hive_file(s.hive_path, hive, id, why)) {
        case ReadStatus::ok:
            s.hive = std::move(hive);
            s.on_disk = id;
            return;
        case ReadStatus::missing:
            s.hive = Hive{};
            s.on_disk = {};
            return;
        case ReadStatus::unreadable:
            report(s, why + "; the registry starts empty and will not be saved");
            s.hive = Hive{};
            s.on_disk = id;
            // The file may still hold the user's settings, so change_key must refuse with
            // ERROR_CANTWRITE rather than replace it with an almost empty hive.
            s.writable = false;
            return;
        case ReadStatus::damaged: {
            std::optional<WriterLock> lock;
            if (!locked) lock.emplace(s.hive_path);
            // The file was read before the lock was taken here, so another process may have put a
            // good one in its place meanwhile. Only the very file found damaged may be moved away;
            // otherwise the loop reads again, and leaving this scope releases the lock.
            if (!(identify(s.hive_path) == id)) continue;
            std::string moved = set_aside(s.hive_path);
            s.hive = Hive{};
            // An empty name means the move failed. The damaged file is then still in place, and
            // saving would destroy what could be recovered from it.
            if (moved.empty()) {
                report(s, why + "; it could not be set aside, so the registry starts empty and will not be saved");
                s.writable = false;
                s.on_disk = id;
            } else {
                report(s, why + "; set aside as " + moved + ", the registry starts empty");
                // The damaged file is gone from this path, so its old identity would make the next
                // call reload for nothing.
                s.on_disk = identify(s.hive_path);
            }
            return;
        }
        }
    }
}

// Loads the hive at first use, and again whenever another process has saved it.
void ensure_current(State& s, bool locked = false) {
    if (!s.loaded) {
        const std::string folder = user_config_folder();
        // Set before the folder is checked, because change_key builds its WriterLock from this
        // path even when the hive turns out not to be writable.
        s.hive_path = folder + "/registry.hive";
        s.problem.clear();
        s.writable = true;
        s.loaded = true;
        // Whoever else can change the folder could put a hive of their own
        // there (and remap the drives): such a folder is not used at all.
        s.distrusted = false;
        if (const std::string why = folder_distrust(folder); !why.empty()) {
            s.distrusted = true;
            s.hive = Hive{};
            s.on_disk = {};
            s.writable = false;
            report(s, folder + " is " + why + "; the registry starts empty and will not be saved");
            return;
        }
        load_from_disk(s, locked);
    } else if (!s.distrusted && !s.pending && !(identify(s.hive_path) == s.on_disk)) {
        // Not done while changes are pending, since loading replaces s.hive and would drop them,
        // nor for a distrusted folder, whose file must stay unread.
        load_from_disk(s, locked);
    }
}

// Turns a handle into a root and path without looking at the hive, so success does not mean that
// the key still exists. The predefined handles are not in the table and need no opening;
// HKEY_CLASSES_ROOT becomes Software\Classes under the local machine root.
LONG locate(const State& s, HKEY handle, Location& loc) {
    auto v = reinterpret_cast<uintptr_t>(handle);
    switch (v) {
    case kCurrentUserHandle: loc = {kCurrentUser, {}, false}; return ERROR_SUCCESS;
    case kLocalMachineHandle: loc = {kLocalMachine, {}, false}; return ERROR_SUCCESS;
    case kClassesRoot: loc = {kLocalMachine, {"Software", "Classes"}, true}; return ERROR_SUCCESS;
    }
    auto it = s.handles.find(v);
    if (it == s.handles.end()) return ERROR_INVALID_HANDLE;
    loc = it->second;
    return ERROR_SUCCESS;
}

// Walks only the first `depth` names: 0 gives the root, and path.size() - 1 gives the parent, as
// RegDeleteKeyA needs. Returns null as soon as a name is missing. The pointer goes into the tree,
// so a reload or an insertion beside the key makes it invalid.
Key* resolve(Hive& hive, const Location& loc, size_t depth) {
    Key* k = loc.root == kCurrentUser ? &hive.current_user : &hive.local_machine;
    for (size_t i = 0; i < depth && k; ++i) k = find_subkey(*k, loc.path[i]);
    return k;
}

Key* resolve(Hive& hive, const Location& loc) { return resolve(hive, loc, loc.path.size()); }

// The caller must have checked that the name is not there yet. Inserting at subkey_position keeps
// the order by which RegDeleteKeyA finds the key again. The insertion may move the parent's other
// subkeys in memory, so pointers to them are no longer valid, while the parent itself stays where
// it is.
Key& insert_subkey(Key& parent, const std::string& name) {
    size_t at = subkey_position(parent, name);
    Key fresh;
    fresh.name = name;
    fresh.last_write = parent.last_write = now_filetime();
    return *parent.subkeys.insert(parent.subkeys.begin() + static_cast<ptrdiff_t>(at), std::move(fresh));
}

// Values go up in steps of 4 (0x1000, 0x1004, ...) and a closed one is not put back in use, so a
// stale handle is reported as invalid instead of reaching some other key.
HKEY new_handle(State& s, Location loc) {
    uintptr_t v = s.next_handle;
    s.next_handle += 4;
    // Never hand out a value of the predefined keys.
    if (s.next_handle >= kClassesRoot && s.next_handle <= kLocalMachineHandle) s.next_handle = kLocalMachineHandle + 2;
    s.handles[v] = std::move(loc);
    return reinterpret_cast<HKEY>(v);
}

// Empty parts are dropped, so leading, doubled and trailing backslashes do not matter: "\A\\B\"
// gives "A" and "B". A null or empty path gives no parts, which callers take as the key itself. A
// name longer than kMaxKeyName fails the whole path, though earlier parts may already be in
// `parts`.
LONG split_path(LPCSTR sub_key, std::vector<std::string>& parts) {
    if (!sub_key) return ERROR_SUCCESS;
    std::string_view s(sub_key);
    size_t start = 0;
    while (start <= s.size()) {
        size_t end = s.find('\\', start);
        if (end == std::string_view::npos) end = s.size();
        std::string_view part = s.substr(start, end - start);
        if (part.size() > kMaxKeyName) return ERROR_INVALID_PARAMETER;
        if (!part.empty()) parts.emplace_back(part);
        start = end + 1;
    }
    return ERROR_SUCCESS;
}

// Runs `read(key)` on the key of `handle`, with the hive current.
template <class Read>
LONG read_key(HKEY handle, Read read) {
    State& s = state();
    std::lock_guard guard(s.mutex);
    ensure_current(s);
    Location loc;
    // Any nonzero result is an error, since ERROR_SUCCESS is 0; the same form is used throughout.
    if (LONG r = locate(s, handle, loc)) return r;
    Key* key = resolve(s.hive, loc);
    // Stands in for a Software\Classes that does not exist yet, so that reading HKEY_CLASSES_ROOT
    // finds no subkeys or values instead of failing, and the tree is left unchanged.
    Key empty;
    if (!key && loc.classes_root) key = &empty;
    if (!key) return ERROR_KEY_DELETED;
    return read(*key, s, loc);
}

// Runs `op(key, modified)` on the key of `handle` under the writers' lock and
// saves the hive when op reports a change. A failed op or a failed save
// leaves the hive as it was.
template <class Op>
LONG change_key(State& s, HKEY handle, Op op) {
    Location loc;
    if (LONG r = locate(s, handle, loc)) return r;
    // Taken before the hive is brought up to date, and kept until after the write. In the other
    // order another process could save in between, and its changes would be overwritten.
    WriterLock lock(s.hive_path);
    ensure_current(s, true);
    if (!lock.held() || !s.writable) return ERROR_CANTWRITE;
    // A full copy, because op may have changed several levels of the tree before it fails. It
    // includes changes still held back by DeferredSaves, so a rollback undoes this call alone.
    Hive backup = s.hive;
    bool modified = false;
    Key* key = resolve(s.hive, loc);
    if (!key && loc.classes_root) {
        // Creates the missing levels of Software\Classes before op runs. If op then fails, as when
        // RegDeleteValueA finds no such value, the backup removes them again.
        key = loc.root == kCurrentUser ? &s.hive.current_user : &s.hive.local_machine;
        for (const std::string& name : loc.path) {
            Key* next = find_subkey(*key, name);
            key = next ? next : &insert_subkey(*key, name);
        }
        modified = true;
    }
    if (!key) return ERROR_KEY_DELETED;
    LONG r = op(*key, loc, modified);
    if (r == ERROR_SUCCESS && modified) {
        // While saves are deferred the call succeeds with the change in memory only; a failure to
        // write shows up later, through report in save_pending.
        if (s.deferring > 0)
            s.pending = true;
        else if (!write_hive_file(s.hive_path, s.hive, s.on_disk))
            r = ERROR_CANTWRITE;
    }
    if (r != ERROR_SUCCESS) s.hive = std::move(backup);
    return r;
}

// Writes the changes DeferredSaves held back, under the writers' lock.
void save_pending(State& s) {
    if (!s.pending) return;
    // Cleared before the attempt, so a failed save is reported once and not tried again until
    // another change is made.
    s.pending = false;
    WriterLock lock(s.hive_path);
    if (!lock.held() || !s.writable || !write_hive_file(s.hive_path, s.hive, s.on_disk))
        report(s, "the settings changed since start-up could not be saved to " + s.hive_path);
}

// Follows the Win32 size protocol. Without a buffer, *size receives the size needed and the call
// succeeds. With a buffer that is too small, nothing is copied: for 4 bytes of data and *size of
// 2, *size becomes 4 and the result is ERROR_MORE_DATA.
LONG copy_data(const std::vector<BYTE>& data, LPBYTE out, LPDWORD size) {
    if (out && !size) return ERROR_INVALID_PARAMETER;
    if (!size) return ERROR_SUCCESS;
    auto needed = static_cast<DWORD>(data.size());
    if (out && *size < needed) {
        *size = needed;
        return ERROR_MORE_DATA;
    }
    // Empty data is skipped because data() of an empty vector may be null, which memcpy does not
    // allow even for 0 bytes.
    if (out && needed) std::memcpy(out, data.data(), needed);
    *size = needed;
    return ERROR_SUCCESS;
}

// Copies a name into a buffer of *chars characters (NUL included); on
// success *chars is the name's length without the NUL.
LONG copy_name(const std::string& name, LPSTR out, LPDWORD chars) {
    if (!out || !chars) return ERROR_INVALID_PARAMETER;
    // The name "ab" needs *chars of at least 3 and leaves 2 there. Unlike in copy_data, a buffer
    // that is too small leaves *chars as it was, so the caller does not learn the size needed.
    if (name.size() + 1 > *chars) return ERROR_MORE_DATA;
    std::memcpy(out, name.c_str(), name.size() + 1);
    *chars = static_cast<DWORD>(name.size());
    return ERROR_SUCCESS;
}

// The types whose data RegSetValueExA ends with a NUL; all others are stored exactly as given.
bool is_string_type(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ; }

}  // namespace
}  // namespace kestrova::registry

using namespace kestrova::registry;

// The options and the requested access are ignored, so a handle opened for reading can also write.
// The result is set to null first and stays null on every later error.
LONG RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD, REGSAM, PHKEY phkResult) {
    if (!phkResult) return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    std::vector<std::string> parts;
    if (LONG r = split_path(lpSubKey, parts)) return r;
    return read_key(hKey, [&](Key& base, State& s, const Location& loc) -> LONG {
        Location target = loc;
        // Only HKEY_CLASSES_ROOT itself may be missing and still be read. A subkey opened below it
        // is an ordinary key, reported as deleted once it is gone.
        target.classes_root = loc.classes_root && parts.empty();
        Key* key = &base;
        for (const std::string& part : parts) {
            key = find_subkey(*key, part);
            if (!key) return ERROR_FILE_NOT_FOUND;
            // The stored spelling is kept in the path, not the caller's.
            target.path.push_back(key->name);
        }
        *phkResult = new_handle(s, std::move(target));
        return ERROR_SUCCESS;
    });
}

LONG RegOpenKeyA(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult) {
    if (phkResult && (!lpSubKey || !*lpSubKey)) {
        // The old call hands back the very handle it was given.
        Location loc;
        // No second handle is made, so one RegCloseKey ends the use of both copies. Only the
        // handle is checked here, not whether its key still exists.
        State& s = state();
        std::lock_guard guard(s.mutex);
        if (LONG r = locate(s, hKey, loc)) return r;
        *phkResult = hKey;
        return ERROR_SUCCESS;
    }
    return RegOpenKeyExA(hKey, lpSubKey, 0, KEY_ALL_ACCESS, phkResult);
}

LONG RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD, LPSTR, DWORD, REGSAM, const SECURITY_ATTRIBUTES*,
                     PHKEY phkResult, LPDWORD lpdwDisposition) {
    if (!phkResult) return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    std::vector<std::string> parts;
    if (LONG r = split_path(lpSubKey, parts)) return r;
    State& s = state();
    std::lock_guard guard(s.mutex);
    // Needed although change_key does this again under the writers' lock: at first use hive_path
    // is still empty, and that lock is made from it.
    ensure_current(s);
    Location target;
    bool created = false;
    LONG r = change_key(s, hKey, [&](Key& base, const Location& loc, bool& modified) -> LONG {
        target = loc;
        target.classes_root = loc.classes_root && parts.empty();
        // Checked before anything is inserted, and counted from the root: "a\b" under
        // HKEY_CLASSES_ROOT is 4 levels, with Software and Classes.
        if (loc.path.size() + parts.size() > kMaxDepth) return ERROR_INVALID_PARAMETER;
        Key* key = &base;
        for (const std::string& part : parts) {
            Key* next = find_subkey(*key, part);
            if (!next) {
                // Inserting goes into the subkeys of `key`, one level further down each time, so
                // the pointers on the way stay valid.
                next = &insert_subkey(*key, part);
                created = modified = true;
            }
            key = next;
            target.path.push_back(key->name);
        }
        return ERROR_SUCCESS;
    });
    // The handle is made only after change_key has succeeded; after a failed save the new keys
    // have been rolled back, and a handle would point at nothing.
    if (r != ERROR_SUCCESS) return r;
    *phkResult = new_handle(s, std::move(target));
    if (lpdwDisposition) *lpdwDisposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return ERROR_SUCCESS;
}

LONG RegCreateKeyA(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult) {
    if (phkResult && (!lpSubKey || !*lpSubKey)) return RegOpenKeyA(hKey, lpSubKey, phkResult);
    return RegCreateKeyExA(hKey, lpSubKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, phkResult,
                           nullptr);
}

// Closing a predefined handle does nothing and succeeds, as on Windows. Other handles just leave
// the table; the hive is not touched, since closing is not what saves it.
LONG RegCloseKey(HKEY hKey) {
    auto v = reinterpret_cast<uintptr_t>(hKey);
    if (v == kClassesRoot || v == kCurrentUserHandle || v == kLocalMachineHandle) return ERROR_SUCCESS;
    State& s = state();
    std::lock_guard guard(s.mutex);
    return s.handles.erase(v) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LONG RegFlushKey(HKEY hKey) {
    // Every change is already on disk when its call returns, but for those
    // DeferredSaves holds back.
    return read_key(hKey, [](Key&, State& s, const Location&) -> LONG {
        save_pending(s);
        return ERROR_SUCCESS;
    });
}

// A null name means the key's default value, stored under the empty name. The type is filled in
// before the data is copied, so the caller gets it even with ERROR_MORE_DATA.
LONG RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
    return read_key(hKey, [&](Key& key, State&, const Location&) -> LONG {
        const Value* value = find_value(key, lpValueName ? lpValueName : "");
        if (!value) return ERROR_FILE_NOT_FOUND;
        if (lpType) *lpType = value->type;
        return copy_data(value->data, lpData, lpcbData);
    });
}

LONG RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD, DWORD dwType, const BYTE* lpData, DWORD cbData) {
    std::string name = lpValueName ? lpValueName : "";
    if (name.size() > kMaxValueName || (!lpData && cbData)) return ERROR_INVALID_PARAMETER;
    std::vector<BYTE> data(lpData, lpData + cbData);
    // A string value always reads back with its terminating NUL counted, even
    // when the caller's size left it out.
    if (is_string_type(dwType) && (data.empty() || data.back() != 0)) data.push_back(0);
    State& s = state();
    std::lock_guard guard(s.mutex);
    ensure_current(s);
    return change_key(s, hKey, [&](Key& key, const Location&, bool& modified) -> LONG {
        if (Value* existing = find_value(key, name)) {
            // The same value again changes nothing: the hive is not rewritten.
            if (existing->type == dwType && existing->data == data) return ERROR_SUCCESS;
            // The name keeps the spelling it was first stored with.
            existing->type = dwType;
            existing->data = std::move(data);
        } else {
            key.values.push_back(Value{name, dwType, std::move(data)});
        }
        key.last_write = now_filetime();
        modified = true;
        return ERROR_SUCCESS;
    });
}

LONG RegDeleteValueA(HKEY hKey, LPCSTR lpValueName) {
    std::string name = lpValueName ? lpValueName : "";
    State& s = state();
    std::lock_guard guard(s.mutex);
    ensure_current(s);
    return change_key(s, hKey, [&](Key& key, const Location&, bool& modified) -> LONG {
        // The loop returns right after the erase, which invalidates the iterator. Later values
        // move down by one, so a caller that deletes while enumerating must not advance its index.
        for (auto it = key.values.begin(); it != key.values.end(); ++it) {
            if (same_name(it->name, name)) {
                key.values.erase(it);
                key.last_write = now_filetime();
                modified = true;
                return ERROR_SUCCESS;
            }
        }
        return ERROR_FILE_NOT_FOUND;
    });
}

LONG RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey) {
    if (!lpSubKey) return ERROR_INVALID_PARAMETER;
    std::vector<std::string> parts;
    if (LONG r = split_path(lpSubKey, parts)) return r;
    State& s = state();
    std::lock_guard guard(s.mutex);
    ensure_current(s);
    return change_key(s, hKey, [&](Key&, const Location& loc, bool& modified) -> LONG {
        Location target = loc;
        // The full path is needed because a key is erased from its parent. An empty sub-key
        // therefore deletes the key of the handle itself; handles to it stay in the table and then
        // report ERROR_KEY_DELETED.
        target.path.insert(target.path.end(), parts.begin(), parts.end());
        // A root has no parent to be erased from, and this check also keeps size() - 1 below from
        // wrapping around.
        if (target.path.empty() || (loc.classes_root && parts.empty())) return ERROR_ACCESS_DENIED;
        Key* parent = resolve(s.hive, target, target.path.size() - 1);
        if (!parent) return ERROR_FILE_NOT_FOUND;
        size_t at = subkey_position(*parent, target.path.back());
        // subkey_position gives a place even for a name that is absent, so the key found there
        // must be compared before it is erased.
        if (at >= parent->subkeys.size() || !same_name(parent->subkeys[at].name, target.path.back()))
            return ERROR_FILE_NOT_FOUND;
        // As on Windows NT: a key that still has sub-keys is not deleted.
        if (!parent->subkeys[at].subkeys.empty()) return ERROR_ACCESS_DENIED;
        parent->subkeys.erase(parent->subkeys.begin() + static_cast<ptrdiff_t>(at));
        parent->last_write = now_filetime();
        modified = true;
        return ERROR_SUCCESS;
    });
}

LONG RegEnumKeyExA(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName, LPDWORD, LPSTR lpClass,
                   LPDWORD lpcchClass, PFILETIME lpftLastWriteTime) {
    return read_key(hKey, [&](Key& key, State&, const Location&) -> LONG {
        if (!lpName || !lpcchName) return ERROR_INVALID_PARAMETER;
        if (dwIndex >= key.subkeys.size()) return ERROR_NO_MORE_ITEMS;
        const Key& sub = key.subkeys[dwIndex];
        if (LONG r = copy_name(sub.name, lpName, lpcchName)) return r;
        // Keys here have no class, so the caller gets an empty string of length 0.
        if (lpClass && lpcchClass && *lpcchClass > 0) lpClass[0] = '\0';
        if (lpcchClass) *lpcchClass = 0;
        if (lpftLastWriteTime) {
            lpftLastWriteTime->dwLowDateTime = static_cast<DWORD>(sub.last_write);
            lpftLastWriteTime->dwHighDateTime = static_cast<DWORD>(sub.last_write >> 32);
        }
        return ERROR_SUCCESS;
    });
}

LONG RegEnumKeyA(HKEY hKey, DWORD dwIndex, LPSTR lpName, DWORD cchName) {
    // cchName is this function's own copy, so the length written back through its address is
    // dropped and the caller has only the NUL to go by.
    return RegEnumKeyExA(hKey, dwIndex, lpName, &cchName, nullptr, nullptr, nullptr, nullptr);
}

LONG RegEnumValueA(HKEY hKey, DWORD dwIndex, LPSTR lpValueName, LPDWORD lpcchValueName, LPDWORD, LPDWORD lpType,
                   LPBYTE lpData, LPDWORD lpcbData) {
    return read_key(hKey, [&](Key& key, State&, const Location&) -> LONG {
        if (!lpValueName || !lpcchValueName) return ERROR_INVALID_PARAMETER;
        if (dwIndex >= key.values.size()) return ERROR_NO_MORE_ITEMS;
        const Value& value = key.values[dwIndex];
        // On success the count now holds the length without the NUL, even if the data then fails
        // with ERROR_MORE_DATA. The caller must set it again before a retry: after "Path" it is 4,
        // while the name needs 5.
        if (LONG r = copy_name(value.name, lpValueName, lpcchValueName)) return r;
        if (lpType) *lpType = value.type;
        return copy_data(value.data, lpData, lpcbData);
    });
}

LONG RegQueryInfoKeyA(HKEY hKey, LPSTR lpClass, LPDWORD lpcchClass, LPDWORD, LPDWORD lpcSubKeys,
                      LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen, LPDWORD lpcValues,
                      LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen, LPDWORD lpcbSecurityDescriptor,
                      PFILETIME lpftLastWriteTime) {
    return read_key(hKey, [&](Key& key, State&, const Location&) -> LONG {
        size_t max_sub = 0, max_name = 0, max_data = 0;
        for (const Key& sub : key.subkeys) max_sub = std::max(max_sub, sub.name.size());
        for (const Value& v : key.values) {
            // Name lengths leave out the NUL, so a caller must add 1 for its buffer. Data sizes
            // are in bytes and already count the NUL of a string value.
            max_name = std::max(max_name, v.name.size());
            max_data = std::max(max_data, v.data.size());
        }
        if (lpClass && lpcchClass && *lpcchClass > 0) lpClass[0] = '\0';
        if (lpcchClass) *lpcchClass = 0;
        if (lpcSubKeys) *lpcSubKeys = static_cast<DWORD>(key.subkeys.size());
        if (lpcbMaxSubKeyLen) *lpcbMaxSubKeyLen = static_cast<DWORD>(max_sub);
        if (lpcbMaxClassLen) *lpcbMaxClassLen = 0;
        if (lpcValues) *lpcValues = static_cast<DWORD>(key.values.size());
        if (lpcbMaxValueNameLen) *lpcbMaxValueNameLen = static_cast<DWORD>(max_name);
        if (lpcbMaxValueLen) *lpcbMaxValueLen = static_cast<DWORD>(max_data);
        if (lpcbSecurityDescriptor) *lpcbSecurityDescriptor = 0;
        if (lpftLastWriteTime) {
            lpftLastWriteTime->dwLowDateTime = static_cast<DWORD>(key.last_write);
            lpftLastWriteTime->dwHighDateTime = static_cast<DWORD>(key.last_write >> 32);
        }
        return ERROR_SUCCESS;
    });
}

namespace kestrova {

// Loads the hive if no call has done so yet, so the answer is meaningful right at start-up. An
// empty string means that nothing has been reported.
std::string registry_load_problem() {
    State& s = state();
    std::lock_guard guard(s.mutex);
    ensure_current(s);
    return s.problem;
}

// Holds back saves for the whole process, including changes made by other threads meanwhile.
DeferredSaves::DeferredSaves() {
    State& s = state();
    std::lock_guard guard(s.mutex);
    ++s.deferring;
}

DeferredSaves::~DeferredSaves() {
    State& s = state();
    std::lock_guard guard(s.mutex);
    if (--s.deferring == 0) save_pending(s);
}

// Forgets the hive and all handles without saving, so that the next call loads afresh. `deferring`
// is kept because living DeferredSaves objects will still count it down, and next_handle goes on,
// so handles from before the reset stay invalid.
void registry_reset_for_tests() {
    State& s = state();
    std::lock_guard guard(s.mutex);
    s.pending = false;
    s.loaded = false;
    s.writable = true;
    s.hive = Hive{};
    s.on_disk = {};
    s.problem.clear();
    s.hive_path.clear();
    s.handles.clear();
}

}  // namespace kestrova
