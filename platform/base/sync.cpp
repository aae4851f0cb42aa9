/*
 * Provides Windows-style events, mutexes, semaphores, handles and waits on top of one process-wide
 * lock and condition variable. A handle is a number in a table that holds a shared pointer to its
 * object. Calls that signal an object change it under the lock through change_wait_state, which
 * then wakes the waiters; each waiting thread tests and takes its objects itself under that same
 * lock. Names lead to objects through weak pointers, and a named mutex also holds a file lock that
 * tells other processes the name is in use. Critical sections stand apart on std::recursive_mutex,
 * and the classes at the end wrap all of these.
 */
#include "platform/base/sync.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <list>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base/clock.h"
#include "platform/base/last_error.h"
#include "platform/base/lock_order.h"
#include "platform/base/thread.h"

namespace kestrova {
namespace {

using ObjectPtr = std::shared_ptr<WaitableObject>;

// One thread blocked in wait_handles; PulseEvent releases it by index.
struct Waiter {
    // Points at a local vector of the waiting thread, so it may be followed only under the lock
    // and while the waiter is listed.
    const std::vector<ObjectPtr>* objects;
    bool wait_all;
    // Lets another thread test mutex ownership on behalf of the waiting one.
    DWORD tid;
    const void* clock_token;  // the waiting thread, for clock::mark_woken
    // Index in `objects` of the event that was pulsed, or -1. It carries the release across,
    // because the event itself is reset before the waiter gets to run.
    int pulsed = -1;
};

// One lock and one condition for every wait, so a wait for all objects tests
// and takes them atomically. Never destroyed: threads may still end (and
// abandon mutexes) while static objects are torn down at exit.
struct WaitState {
    // Guards the rest of this struct and the changing state of the objects as well.
    std::mutex lock;
    std::condition_variable changed;
    // Strong references: an object lives as long as a handle, a wait or some other holder keeps
    // it.
    std::map<uintptr_t, ObjectPtr> handles;
    // Starts above zero, so no handle equals null, and only goes up: 0x1000, 0x1004 and so on. A
    // closed number is not given out again, so a stale handle is not found instead of reaching a
    // newer object.
    uintptr_t next_handle = 0x1000;
    // Weak, so a name alone does not keep its object alive. A dead entry stays until the name is
    // created again.
    std::map<std::string, std::weak_ptr<WaitableObject>> names;
    std::list<Waiter*> waiters;
};

WaitState& ws() {
    static WaitState* state = new WaitState;
    return *state;
}

// The caller holds the lock. Each call makes a new number, even for an object that already has
// one.
HANDLE insert_handle_locked(ObjectPtr object) {
    WaitState& s = ws();
    const uintptr_t value = s.next_handle;
    s.next_handle += 4;
    s.handles.emplace(value, std::move(object));
    return reinterpret_cast<HANDLE>(value);
}

// Needs the lock held. The pointer returned keeps the object alive if another thread closes the
// handle afterwards.
ObjectPtr find_locked(HANDLE h) {
    auto it = ws().handles.find(reinterpret_cast<uintptr_t>(h));
    return it == ws().handles.end() ? nullptr : it->second;
}

// ------------------------------------------------------------ the objects

class EventObject : public WaitableObject {
public:
    EventObject(bool manual, bool signaled) : manual_(manual), signaled_(signaled) {}
    bool is_signaled_for(DWORD) const override { return signaled_; }
    // An auto-reset event is cleared by the first wait that takes it, so one SetEvent lets one
    // wait through; a manual one stays set until it is reset.
    void acquire(DWORD) override {
        if (!manual_) signaled_ = false;
    }
    bool manual_;
    bool signaled_;
};

class SemaphoreObject : public WaitableObject {
public:
    SemaphoreObject(LONG count, LONG maximum) : count_(count), maximum_(maximum) {}
    bool is_signaled_for(DWORD) const override { return count_ > 0; }
    // Called only after is_signaled_for held under the same lock, so the count does not fall below
    // zero.
    void acquire(DWORD) override { --count_; }
    LONG count_;
    LONG maximum_;
};

// Keeps a named mutex visible to other processes: a shared flock on its lock
// file for as long as the object lives.
class NameLock {
public:
    ~NameLock() {
        // Closing the descriptor drops the lock; the file itself stays on disk.
        if (fd_ >= 0) ::close(fd_);
    }
    int fd_ = -1;
};

// The shared_from_this base lets acquire put a weak reference to the mutex in the owner's list.
class MutexObject : public WaitableObject, public std::enable_shared_from_this<MutexObject> {
public:
    // Owner 0 means free. The owner itself passes again, which makes the mutex recursive.
    bool is_signaled_for(DWORD tid) const override { return owner_ == 0 || owner_ == tid; }
    void acquire(DWORD tid) override;
    // Clears the flag as it reports it, so only the first taker after an abandonment hears of it.
    bool take_abandoned() override {
        const bool was = abandoned_;
        abandoned_ = false;
        return was;
    }
    DWORD owner_ = 0;
    unsigned recursion_ = 0;
    bool abandoned_ = false;
    // Carries just the existence of the name to other processes; owner_ and recursion_ are known
    // in this process alone.
    NameLock name_lock_;
};

// The mutexes a thread owns, abandoned when it ends.
struct OwnedMutexes {
    // Weak, so the list does not keep a mutex alive once its handles are closed.
    std::vector<std::weak_ptr<MutexObject>> mutexes;
    ~OwnedMutexes() { detail::abandon_owned_mutexes(); }
};
thread_local OwnedMutexes t_owned;

// Must run on the thread that takes the mutex, with the wait lock held, because t_owned is the
// calling thread's own list.
void MutexObject::acquire(DWORD tid) {
    if (owner_ == 0) {
        owner_ = tid;
        recursion_ = 1;
        t_owned.mutexes.push_back(weak_from_this());
    } else {
        // Reached only by the owner. Two successful waits therefore need two ReleaseMutex calls.
        ++recursion_;
    }
}

// ------------------------------------------------------- named lock files

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v && *v ? v : "";
}

// Creates each missing folder of the path with mode 0700.
bool make_private_folders(const std::string& path) {
    // Starts at 1 to pass over a leading slash: /a/b makes /a at position 2 and /a/b at position
    // 4.
    for (size_t pos = 1; pos <= path.size(); ++pos) {
        if (pos != path.size() && path[pos] != '/') continue;
        const std::string part = path.substr(0, pos);
        // EEXIST may also mean a plain file; the stat below settles that for the last part, and a
        // file higher up makes the next mkdir fail.
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    struct stat st;
    // The last folder must also belong to the effective user, whoever created it.
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
}

// The first variable that is set decides; if its folder cannot be made, the next one is not tried.
// Processes see each other's mutex names only when they arrive at the same folder.
std::string runtime_folder() {
    std::string folder;
    if (!env("KESTROVA_HOME").empty()) {
        folder = env("KESTROVA_HOME") + "/run";
    } else if (!env("XDG_RUNTIME_DIR").empty()) {
        folder = env("XDG_RUNTIME_DIR") + "/kestrova";
    } else if (!env("XDG_DATA_HOME").empty()) {
        folder = env("XDG_DATA_HOME") + "/kestrova/run";
    } else if (!env("HOME").empty()) {
        folder = env("HOME") + "/.local/share/kestrova/run";
    } else {
        return "";
    }
    return make_private_folders(folder) ? folder : "";
}

// Object names may hold any byte but a file name may not: keep letters,
// digits and a few marks, escape the rest as %XX. Names are case-sensitive,
// as Windows object names are.
std::string encode_name(const std::string& name) {
    // Local\app becomes Local%5Capp. The percent sign is escaped too, so two different names
    // cannot end up with the same file, and an escaped slash cannot lead out of the folder.
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    // Unsigned, so that bytes from 0x80 up still give table indexes from 0 to 15.
    for (unsigned char c : name) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// Serialises the test-and-take of lock files among processes, because flock
// cannot turn an exclusive lock into a shared one atomically.
class GuardLock {
public:
    explicit GuardLock(const std::string& folder) {
        // No-follow and non-blocking: a link or FIFO in its place neither
        // redirects nor holds the open.
        fd_ = ::open((folder + "/names.guard").c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        // Blocks until any other process has left its own guarded section.
        if (fd_ >= 0 && ::flock(fd_, LOCK_EX) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~GuardLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool ok() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// `existed` means that somebody holds the name now, not merely that the file is there. `missing`
// arises only when `create` is false.
enum class NameResult { created, existed, missing, failed };

// Takes a shared lock on the name's lock file. `create`: make the file when
// missing. `existed` tells whether another process held the name already.
NameResult lock_name(const std::string& name, bool create, NameLock& out, DWORD& error) {
    const std::string folder = runtime_folder();
    if (folder.empty()) {
        error = ERROR_PATH_NOT_FOUND;
        return NameResult::failed;
    }
    // Has to live until the function returns, so that the exclusive probe and the shared lock
    // below look like one step to other processes.
    GuardLock guard(folder);
    if (!guard.ok()) {
        error = win32_error_from_errno(errno);
        return NameResult::failed;
    }
    const std::string path = folder + "/mutex-" + encode_name(name) + ".lock";
    const int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (create ? O_CREAT : 0), 0600);
    if (fd < 0) {
        if (errno == ENOENT && !create) return NameResult::missing;
        error = win32_error_from_errno(errno);
        return NameResult::failed;
    }
    bool held_elsewhere = false;
    // The exclusive attempt is a probe: holders of the name keep shared locks, so it succeeds only
    // when there are none. An flock belongs to the opened file, so a holder inside this process
    // makes it fail too.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK) {
            error = win32_error_from_errno(errno);
            ::close(fd);
            return NameResult::failed;
        }
        held_elsewhere = true;
    }
    if (!held_elsewhere && !create) {  // a file left by a process that is gone
        ::close(fd);
        return NameResult::missing;
    }
    // Turns the probe's exclusive lock into a shared one, or joins the present holders. Exclusive
    // locks on these files are taken only under the guard, so the wait here is not against another
    // probe.
    if (::flock(fd, LOCK_SH) != 0) {
        error = win32_error_from_errno(errno);
        ::close(fd);
        return NameResult::failed;
    }
    // From here the descriptor belongs to the mutex object and stays open as long as it does.
    out.fd_ = fd;
    return held_elsewhere ? NameResult::existed : NameResult::created;
}

// ------------------------------------------------------------- the waits

// Tests the objects for the calling thread and takes them when the wait is
// satisfied; returns the wait result or WAIT_TIMEOUT when not yet.
DWORD try_take(const std::vector<ObjectPtr>& objects, bool wait_all, DWORD tid,
               const std::function<bool()>& extra, Waiter& waiter) {
    const DWORD count = static_cast<DWORD>(objects.size());
    // Comes before the objects are looked at, because a pulsed event is already unsignalled again.
    // Nothing is acquired for it.
    if (waiter.pulsed >= 0) return WAIT_OBJECT_0 + static_cast<DWORD>(waiter.pulsed);
    if (wait_all) {
        // All are tested before any is taken, so a wait that is not yet satisfied leaves every
        // object as it was.
        for (const auto& o : objects)
            if (!o->is_signaled_for(tid)) return WAIT_TIMEOUT;
        // Asked only once all objects are ready, and before the first is taken.
        if (extra && !extra()) return WAIT_TIMEOUT;
        DWORD result = WAIT_OBJECT_0;
        for (DWORD i = 0; i < count; ++i) {
            objects[i]->acquire(tid);
            // take_abandoned stands first in the test so that it runs for each object and clears
            // its flag, while the result keeps the first index: mutexes 1 and 2 both abandoned
            // give WAIT_ABANDONED_0 + 1.
            if (objects[i]->take_abandoned() && result == WAIT_OBJECT_0) result = WAIT_ABANDONED_0 + i;
        }
        return result;
    }
    // The lowest ready index wins and the others stay untouched: with 1 and 2 both set, the result
    // is WAIT_OBJECT_0 + 1 and object 2 remains signalled.
    for (DWORD i = 0; i < count; ++i) {
        if (objects[i]->is_signaled_for(tid)) {
            objects[i]->acquire(tid);
            return (objects[i]->take_abandoned() ? WAIT_ABANDONED_0 : WAIT_OBJECT_0) + i;
        }
    }
    // The extra condition counts as one more object after the last: with two handles it gives
    // WAIT_OBJECT_0 + 2.
    if (extra && extra()) return WAIT_OBJECT_0 + count;
    return WAIT_TIMEOUT;
}

BOOL fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

HANDLE fail_handle(DWORD error) {
    SetLastError(error);
    return nullptr;
}

// The caller holds the lock. An unknown handle and an object of another type both give null.
template <class T>
std::shared_ptr<T> typed_locked(HANDLE h) {
    return std::dynamic_pointer_cast<T>(find_locked(h));
}

// Finds or makes a named object of this process. Returns the handle; sets
// `existed` when the name was already there.
template <class T, class Make>
HANDLE create_object(LPCSTR name, Make make, bool& existed) {
    WaitState& s = ws();
    // Held over the lookup, `make` and the insertion, so two threads creating one name get one
    // object. `make` must therefore not call anything that takes this lock, which is not
    // recursive.
    std::lock_guard g(s.lock);
    existed = false;
    if (name && *name) {
        auto it = s.names.find(name);
        if (it != s.names.end()) {
            // An expired entry counts as absent and is replaced further down.
            if (auto current = it->second.lock()) {
                // All kinds of object share one set of names: asking for an event under the name
                // of a live mutex fails.
                if (!std::dynamic_pointer_cast<T>(current)) return fail_handle(ERROR_INVALID_HANDLE);
                existed = true;
                return insert_handle_locked(current);
            }
        }
    }
    std::shared_ptr<T> object = make();
    // Nothing has been stored yet, and reporting the reason is left to whoever supplied `make`.
    if (!object) return nullptr;
    if (name && *name) s.names[name] = object;
    return insert_handle_locked(object);
}

}  // namespace

// Takes the lock itself, so it must not be called from inside a change_wait_state change.
HANDLE make_handle(std::shared_ptr<WaitableObject> object) {
    if (!object) return nullptr;
    std::lock_guard g(ws().lock);
    return insert_handle_locked(std::move(object));
}

std::shared_ptr<WaitableObject> object_from_handle(HANDLE handle) {
    std::lock_guard g(ws().lock);
    return find_locked(handle);
}

namespace {
// Whether the objects alone would end this wait now (a wait that also needs
// its extra condition is left to its thread).
bool would_end_locked(const Waiter& w) {
    // Looks at the same conditions as try_take but takes nothing; the taking stays with the
    // waiting thread.
    if (w.pulsed >= 0) return true;
    if (w.wait_all)
        return std::all_of(w.objects->begin(), w.objects->end(), [&](const ObjectPtr& o) { return o->is_signaled_for(w.tid); });
    return std::any_of(w.objects->begin(), w.objects->end(), [&](const ObjectPtr& o) { return o->is_signaled_for(w.tid); });
}
}  // namespace

// `change` runs with the lock held, so it must not call SetEvent, a wait or any other function
// that takes it.
void change_wait_state(const std::function<void()>& change) {
    {
        std::lock_guard g(ws().lock);
        change();
        // On a manual clock each thread the change lets go answers it before
        // the clock moves on, as one the clock woke does.
        if (clock::is_manual())
            for (const Waiter* w : ws().waiters)
                if (would_end_locked(*w)) clock::mark_woken(w->clock_token);
    }
    // All are woken because they share one condition while waiting for different objects; those
    // not satisfied go back to sleep. Done after the unlock, so that woken threads do not run
    // straight into a held lock.
    ws().changed.notify_all();
}

// For a change in something that an `extra` condition reads, which no object would announce.
void wake_waiters() { change_wait_state([] {}); }

DWORD wait_handles(DWORD count, const HANDLE* handles, bool wait_all, DWORD timeout_ms,
                   const std::function<bool()>& extra) {
    // A wait without handles is allowed only with an extra condition, as otherwise nothing but the
    // timeout could end it.
    if (count > MAXIMUM_WAIT_OBJECTS || (count == 0 && !extra) || (count > 0 && !handles)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    // The thread that would signal may need a lock this one holds.
    if (timeout_ms != 0) lock_order::expect_none_held("a wait on kernel objects");
    WaitState& s = ws();
    const DWORD tid = GetCurrentThreadId();
    std::unique_lock lock(s.lock);
    // Strong references, so closing a handle during the wait does not destroy the object under it.
    std::vector<ObjectPtr> objects;
    objects.reserve(count);
    for (DWORD i = 0; i < count; ++i) {
        ObjectPtr o = find_locked(handles[i]);
        if (!o) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
        // Waiting for all of one object twice cannot be satisfied sensibly.
        if (wait_all && std::find(objects.begin(), objects.end(), o) != objects.end()) {
            // Objects are compared, not handle numbers, so two handles to one object are caught as
            // well.
            SetLastError(ERROR_INVALID_PARAMETER);
            return WAIT_FAILED;
        }
        objects.push_back(std::move(o));
    }
    Waiter waiter{&objects, wait_all, tid, clock::this_thread_token()};
    // From here PulseEvent and a manual clock can find this wait, so no path may leave the
    // function before the entry is removed.
    s.waiters.push_back(&waiter);
    const uint64_t deadline = timeout_ms == INFINITE ? UINT64_MAX : clock::monotonic_ms() + timeout_ms;
    DWORD result = WAIT_TIMEOUT;
    clock::wait_until(lock, s.changed, deadline, [&] {
        // This test also takes the objects, so it must not run again once it has returned true;
        // the result is kept outside for that reason.
        result = try_take(objects, wait_all, tid, extra, waiter);
        return result != WAIT_TIMEOUT;
    });
    // Must happen while the lock is still held and before the locals go, since the list holds a
    // plain pointer to `waiter`.
    s.waiters.remove(&waiter);
    return result;
}

namespace detail {
void abandon_owned_mutexes() {
    std::vector<std::weak_ptr<MutexObject>> owned;
    // Emptied first, so a second call on this thread finds nothing left to do.
    owned.swap(t_owned.mutexes);
    if (owned.empty()) return;
    const DWORD tid = GetCurrentThreadId();
    change_wait_state([&] {
        for (auto& weak : owned) {
            auto m = weak.lock();
            // A listed mutex may since have been released, or taken by another thread; only those
            // this thread still owns are given up.
            if (m && m->owner_ == tid) {
                m->owner_ = 0;
                m->recursion_ = 0;
                // Tells the next taker, through WAIT_ABANDONED_0, that the former owner ended
                // without releasing. The recursion depth no longer counts.
                m->abandoned_ = true;
            }
        }
    });
}
}  // namespace detail

}  // namespace kestrova

using kestrova::ws;

// ------------------------------------------------------------------ events

HANDLE CreateEventA(LPSECURITY_ATTRIBUTES, BOOL manual_reset, BOOL initial_state, LPCSTR name) {
    bool existed;
    HANDLE h = kestrova::create_object<kestrova::EventObject>(
        name, [&] { return std::make_shared<kestrova::EventObject>(manual_reset != 0, initial_state != 0); },
        existed);
    // Set on success too, as this is how a caller tells a new event from an existing one. For an
    // existing one, manual_reset and initial_state have no effect.
    if (h) SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return h;
}

namespace {
template <class F>
BOOL with_event(HANDLE h, F f) {
    bool found = false;
    // The handle is looked up and `f` is run under one hold of the lock, so the event cannot be
    // taken in between.
    kestrova::change_wait_state([&] {
        if (auto e = kestrova::typed_locked<kestrova::EventObject>(h)) {
            found = true;
            f(*e);
        }
    });
    return found ? TRUE : kestrova::fail(ERROR_INVALID_HANDLE);
}
}  // namespace

BOOL SetEvent(HANDLE event) {
    // Setting an event that is already set adds nothing: two calls before any wait let one
    // auto-reset wait through.
    return with_event(event, [](kestrova::EventObject& e) { e.signaled_ = true; });
}

BOOL ResetEvent(HANDLE event) {
    return with_event(event, [](kestrova::EventObject& e) { e.signaled_ = false; });
}

BOOL PulseEvent(HANDLE event) {
    // Fetched before with_event, because object_from_handle takes the lock that with_event holds
    // during the change.
    auto target = kestrova::object_from_handle(event);
    return with_event(event, [&](kestrova::EventObject& e) {
        for (kestrova::Waiter* w : ws().waiters) {
            // Waits for all objects are passed over, and a waiter that was already pulsed keeps
            // its first release.
            if (w->wait_all || w->pulsed >= 0) continue;
            auto it = std::find(w->objects->begin(), w->objects->end(), target);
            if (it == w->objects->end()) continue;
            w->pulsed = static_cast<int>(it - w->objects->begin());
            // New waiters join at the end of the list, so an auto-reset event releases the one
            // that has waited longest among those eligible.
            if (!e.manual_) break;
        }
        // Ends unsignalled even when nobody was waiting, so a pulse is not kept for later waits.
        e.signaled_ = false;
    });
}

// ----------------------------------------------------------------- mutexes

HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES, BOOL initial_owner, LPCSTR name) {
    // Set when the name is live in this process; existed_elsewhere comes from the lock file, which
    // is tried only if it is not.
    bool existed_here;
    bool existed_elsewhere = false;
    DWORD error = ERROR_SUCCESS;
    bool failed = false;
    HANDLE h = kestrova::create_object<kestrova::MutexObject>(
        name,
        [&]() -> std::shared_ptr<kestrova::MutexObject> {
            auto m = std::make_shared<kestrova::MutexObject>();
            if (name && *name) {
                const auto r = kestrova::lock_name(name, true, m->name_lock_, error);
                if (r == kestrova::NameResult::failed) {
                    failed = true;
                    return nullptr;
                }
                existed_elsewhere = r == kestrova::NameResult::existed;
            }
            return m;
        },
        existed_here);
    if (!h) {
        // `failed` marks an error from the lock file. Otherwise create_object has already set the
        // last error.
        if (failed) SetLastError(error);
        return nullptr;
    }
    // A new mutex starts without an owner and is taken below by an ordinary wait with no timeout,
    // so acquire also lists it for abandonment.
    const bool existed = existed_here || existed_elsewhere;
    // Windows ignores the initial ownership of a mutex that already existed.
    if (initial_owner && !existed) WaitForSingleObject(h, 0);
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return h;
}

HANDLE OpenMutexA(DWORD, BOOL, LPCSTR name) {
    if (!name || !*name) return kestrova::fail_handle(ERROR_INVALID_PARAMETER);
    {
        std::lock_guard g(ws().lock);
        auto it = ws().names.find(name);
        if (it != ws().names.end()) {
            if (auto current = it->second.lock()) {
                if (!std::dynamic_pointer_cast<kestrova::MutexObject>(current))
                    return kestrova::fail_handle(ERROR_INVALID_HANDLE);
                return kestrova::insert_handle_locked(current);
            }
        }
    }
    auto m = std::make_shared<kestrova::MutexObject>();
    DWORD error = ERROR_SUCCESS;
    // With `create` false, a file that nobody holds counts as missing, so a name left by an ended
    // process is not opened.
    const auto r = kestrova::lock_name(name, false, m->name_lock_, error);
    if (r == kestrova::NameResult::missing) return kestrova::fail_handle(ERROR_FILE_NOT_FOUND);
    if (r == kestrova::NameResult::failed) return kestrova::fail_handle(error);
    // If another thread wins, `m` is dropped on return and its file lock goes with it.
    bool existed;
    // Another thread may have created it meanwhile: create_object keeps one.
    return kestrova::create_object<kestrova::MutexObject>(name, [&] { return m; }, existed);
}

BOOL ReleaseMutex(HANDLE mutex) {
    DWORD error = ERROR_SUCCESS;
    const DWORD tid = GetCurrentThreadId();
    kestrova::change_wait_state([&] {
        auto m = kestrova::typed_locked<kestrova::MutexObject>(mutex);
        if (!m) {
            error = ERROR_INVALID_HANDLE;
        } else if (m->owner_ != tid) {
            error = ERROR_NOT_OWNER;
        } else if (--m->recursion_ == 0) {
            // Free only at depth zero: after two takings the first release goes from 2 to 1 and
            // the mutex stays owned.
            m->owner_ = 0;
        }
    });
    return error == ERROR_SUCCESS ? TRUE : kestrova::fail(error);
}

// -------------------------------------------------------------- semaphores

HANDLE CreateSemaphoreA(LPSECURITY_ATTRIBUTES, LONG initial_count, LONG maximum_count, LPCSTR name) {
    // These limits also keep maximum_ - count_ from going negative in ReleaseSemaphore.
    if (maximum_count <= 0 || initial_count < 0 || initial_count > maximum_count)
        return kestrova::fail_handle(ERROR_INVALID_PARAMETER);
    bool existed;
    HANDLE h = kestrova::create_object<kestrova::SemaphoreObject>(
        name, [&] { return std::make_shared<kestrova::SemaphoreObject>(initial_count, maximum_count); }, existed);
    if (h) SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return h;
}

BOOL ReleaseSemaphore(HANDLE semaphore, LONG release_count, LPLONG previous_count) {
    if (release_count <= 0) return kestrova::fail(ERROR_INVALID_PARAMETER);
    DWORD error = ERROR_SUCCESS;
    kestrova::change_wait_state([&] {
        auto s = kestrova::typed_locked<kestrova::SemaphoreObject>(semaphore);
        if (!s) {
            error = ERROR_INVALID_HANDLE;
        } else if (release_count > s->maximum_ - s->count_) {
            // Refused as a whole: at 3 of 5, releasing 3 adds nothing. Comparing with the room
            // left avoids a sum that could overflow.
            error = ERROR_TOO_MANY_POSTS;
        } else {
            if (previous_count) *previous_count = s->count_;
            s->count_ += release_count;
        }
    });
    return error == ERROR_SUCCESS ? TRUE : kestrova::fail(error);
}

// ----------------------------------------------------------------- handles

BOOL CloseHandle(HANDLE object) {
    kestrova::ObjectPtr dropped;  // destroyed outside the lock
    {
        std::lock_guard g(ws().lock);
        auto it = ws().handles.find(reinterpret_cast<uintptr_t>(object));
        if (it == ws().handles.end()) return kestrova::fail(ERROR_INVALID_HANDLE);
        // The object ends only if this was its last reference; other handles and running waits
        // keep theirs.
        dropped = std::move(it->second);
        ws().handles.erase(it);
    }
    return TRUE;
}

// A fixed marker and not an entry in the handle table; DuplicateHandle compares against it.
HANDLE GetCurrentProcess() { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)); }

BOOL DuplicateHandle(HANDLE source_process, HANDLE source, HANDLE target_process, LPHANDLE target, DWORD,
                     BOOL, DWORD options) {
    if (source_process != GetCurrentProcess() || target_process != GetCurrentProcess() || !target)
        return kestrova::fail(ERROR_INVALID_PARAMETER);
    // The new handle is a second number for the same object: the state is shared, but each handle
    // has to be closed.
    auto object = kestrova::object_from_handle(source);
    if (!object) return kestrova::fail(ERROR_INVALID_HANDLE);
    *target = kestrova::make_handle(object);
    if (options & DUPLICATE_CLOSE_SOURCE) CloseHandle(source);
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE object, DWORD timeout_ms) {
    return kestrova::wait_handles(1, &object, false, timeout_ms, {});
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* objects, BOOL wait_all, DWORD timeout_ms) {
    if (count == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    return kestrova::wait_handles(count, objects, wait_all != 0, timeout_ms, {});
}

// -------------------------------------------------------- critical sections

void InitializeCriticalSection(LPCRITICAL_SECTION cs) { cs->impl = new std::recursive_mutex; }
// Nobody may hold the section now, and it needs InitializeCriticalSection before it can be entered
// again.
void DeleteCriticalSection(LPCRITICAL_SECTION cs) {
    delete static_cast<std::recursive_mutex*>(cs->impl);
    cs->impl = nullptr;
}
// The same thread may enter again and must then leave as many times. The wait lock plays no part
// here.
void EnterCriticalSection(LPCRITICAL_SECTION cs) { static_cast<std::recursive_mutex*>(cs->impl)->lock(); }
void LeaveCriticalSection(LPCRITICAL_SECTION cs) { static_cast<std::recursive_mutex*>(cs->impl)->unlock(); }
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION cs) {
    return static_cast<std::recursive_mutex*>(cs->impl)->try_lock() ? TRUE : FALSE;
}

// -------------------------------------------------- the framework's classes

CSyncObject::CSyncObject(LPCSTR) {}
CSyncObject::~CSyncObject() {
    if (m_hObject) CloseHandle(m_hObject);
}

BOOL CSyncObject::Lock(DWORD timeout_ms) {
    const DWORD r = WaitForSingleObject(m_hObject, timeout_ms);
    // An abandoned mutex is owned by the caller now: it must count as taken,
    // or it could never be released.
    return r == WAIT_OBJECT_0 || r == WAIT_ABANDONED_0 ? TRUE : FALSE;
}

// Reports success without touching the object; kinds with something to give back supply their own.
BOOL CSyncObject::Unlock(LONG, LPLONG) { return TRUE; }

CSemaphore::CSemaphore(LONG initial_count, LONG maximum_count, LPCSTR name, LPSECURITY_ATTRIBUTES sa)
    : CSyncObject(name) {
    m_hObject = CreateSemaphoreA(sa, initial_count, maximum_count, name);
}
BOOL CSemaphore::Unlock() { return Unlock(1, nullptr); }
BOOL CSemaphore::Unlock(LONG count, LPLONG previous) { return ReleaseSemaphore(m_hObject, count, previous); }

CMutex::CMutex(BOOL initially_own, LPCSTR name, LPSECURITY_ATTRIBUTES sa) : CSyncObject(name) {
    m_hObject = CreateMutexA(sa, initially_own, name);
}
BOOL CMutex::Unlock() { return ReleaseMutex(m_hObject); }

CEvent::CEvent(BOOL initially_own, BOOL manual_reset, LPCSTR name, LPSECURITY_ATTRIBUTES sa) : CSyncObject(name) {
    // The flags change places: initially_own becomes the event's initial state.
    m_hObject = CreateEventA(sa, manual_reset, initially_own, name);
}
BOOL CEvent::SetEvent() { return ::SetEvent(m_hObject); }
BOOL CEvent::PulseEvent() { return ::PulseEvent(m_hObject); }
BOOL CEvent::ResetEvent() { return ::ResetEvent(m_hObject); }
// An event has no owner, so its state is left alone, and a CSingleLock on it simply counts as
// released.
BOOL CEvent::Unlock() { return TRUE; }

CCriticalSection::CCriticalSection() : CSyncObject(nullptr) { InitializeCriticalSection(&m_sect); }
CCriticalSection::~CCriticalSection() { DeleteCriticalSection(&m_sect); }
BOOL CCriticalSection::Lock() {
    EnterCriticalSection(&m_sect);
    return TRUE;
}
// The timeout is ignored: the call blocks until the section is free.
BOOL CCriticalSection::Lock(DWORD) { return Lock(); }
BOOL CCriticalSection::Unlock() {
    LeaveCriticalSection(&m_sect);
    return TRUE;
}

CSingleLock::CSingleLock(CSyncObject* object, BOOL initial_lock)
    : m_pObject(object), m_hObject(object ? object->m_hObject : nullptr) {
    if (initial_lock) Lock();
}
// Harmless when nothing was acquired, as Unlock looks at m_bAcquired first. The object must
// outlive this lock.
CSingleLock::~CSingleLock() { Unlock(); }

BOOL CSingleLock::Lock(DWORD timeout_ms) {
    if (!m_pObject) return FALSE;
    // Locking again does not take the object twice, so one Unlock is enough.
    if (m_bAcquired) return TRUE;
    m_bAcquired = m_pObject->Lock(timeout_ms);
    return m_bAcquired;
}

BOOL CSingleLock::Unlock() {
    // A failed release leaves the flag set, and the function then returns FALSE.
    if (m_bAcquired && m_pObject) m_bAcquired = !m_pObject->Unlock();
    return !m_bAcquired;
}

BOOL CSingleLock::Unlock(LONG count, LPLONG previous) {
    if (m_bAcquired && m_pObject) m_bAcquired = !m_pObject->Unlock(count, previous);
    return !m_bAcquired;
}

// Pointers and handles are copied, so the caller's array may go away, but the objects themselves
// must stay.
CMultiLock::CMultiLock(CSyncObject* objects[], DWORD count, BOOL initial_lock)
    : objects_(new CSyncObject*[count]), handles_(new HANDLE[count]), locked_(new BOOL[count]), count_(count) {
    for (DWORD i = 0; i < count; ++i) {
        objects_[i] = objects[i];
        handles_[i] = objects[i] ? objects[i]->m_hObject : nullptr;
        locked_[i] = FALSE;
    }
    if (initial_lock) Lock();
}

CMultiLock::~CMultiLock() { Unlock(); }

DWORD CMultiLock::Lock(DWORD timeout_ms, BOOL wait_for_all, DWORD) {
    const DWORD r = WaitForMultipleObjects(count_, handles_.get(), wait_for_all, timeout_ms);
    // Timeouts and failures match neither range and mark nothing. With three objects and a wait
    // for any, result 1 marks only locked_[1].
    if (r < WAIT_OBJECT_0 + count_) {
        if (wait_for_all) {
            for (DWORD i = 0; i < count_; ++i) locked_[i] = TRUE;
        } else {
            locked_[r - WAIT_OBJECT_0] = TRUE;
        }
    } else if (r >= WAIT_ABANDONED_0 && r < WAIT_ABANDONED_0 + count_) {
        // Abandoned mutexes have been taken as well, so they must be marked or Unlock would leave
        // them owned.
        if (wait_for_all) {
            for (DWORD i = 0; i < count_; ++i) locked_[i] = TRUE;
        } else {
            locked_[r - WAIT_ABANDONED_0] = TRUE;
        }
    }
    return r;
}

BOOL CMultiLock::Unlock() {
    // An object that fails to release keeps its mark, which IsLocked shows; the return value does
    // not tell.
    for (DWORD i = 0; i < count_; ++i)
        if (locked_[i] && objects_[i]) locked_[i] = !objects_[i]->Unlock();
    return TRUE;
}

BOOL CMultiLock::Unlock(LONG count, LPLONG previous) {
    BOOL all = TRUE;
    for (DWORD i = 0; i < count_; ++i) {
        if (locked_[i] && objects_[i]) {
            locked_[i] = !objects_[i]->Unlock(count, previous);
            // One failure makes the result FALSE, yet the remaining objects are still released.
            if (locked_[i]) all = FALSE;
        }
    }
    return all;
}

BOOL CMultiLock::IsLocked(DWORD index) const { return index < count_ && locked_[index]; }
