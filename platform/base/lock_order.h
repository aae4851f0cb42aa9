#pragma once
// Ranked locks: the platform's shared locks are taken in one order, lowest
// rank first (docs/ARCHITECTURE.md, "Lock order"). A thread that holds a lock
// may take only locks of a higher rank, or one it already holds again
// (recursive locks). Builds without NDEBUG keep a per-thread record of the
// ranked locks held and stop the program with a message naming both locks
// when a take breaks the order, so every test run checks it; release builds
// compile the record out and a ranked lock is the plain mutex.
#include <mutex>

namespace kestrova {

// Outermost first. Gaps leave room for locks added later.
enum class LockRank : int {
    gdi = 200,             // platform/gdi: the drawing layer's objects and the framework's handle maps over them
    ui_windows = 300,      // platform/ui: the window table, tree, classes, focus and input state
    ui_menus = 350,        // platform/ui/menu.cpp: the menus (a window's menus go with the window)
    display_backend = 450, // platform/backend: the SDL calls of the real window (presenting from any thread)
    screen_surface = 500,  // platform/backend: the screen's pixels (SurfaceLock)
};

#if !defined(NDEBUG)
#define KESTROVA_LOCK_ORDER_CHECK 1
#else
#define KESTROVA_LOCK_ORDER_CHECK 0
#endif

namespace lock_order {
// Whether this build checks the order (see above).
constexpr bool checked = KESTROVA_LOCK_ORDER_CHECK != 0;

// The record behind the check. `before_lock` refuses (reports and aborts)
// a take that breaks the order; `locked` and `unlocked` keep the record.
void before_lock(const void* lock, LockRank rank, const char* name);
void locked(const void* lock, LockRank rank, const char* name);
void unlocked(const void* lock);
// How many ranked locks the calling thread holds (each recursive level counts).
int held_count();
// Reports (as a violation) a ranked lock held where the calling thread is
// about to wait for another thread: that thread may need the lock to answer.
void expect_none_held(const char* what);

// What happens on a violation: by default the message goes to stderr with
// the thread's stack and the program aborts. Tests may install a reporter
// that is handed the message instead; when it returns, the lock is taken
// anyway. Null restores the default. Not for use while other threads lock.
using Reporter = void (*)(const char* message);
void set_reporter(Reporter reporter);
}  // namespace lock_order

// A mutex (std::mutex or std::recursive_mutex) with a place in the order.
// Meets the Lockable requirements, so std::lock_guard and std::unique_lock
// take it; condition variables need std::condition_variable_any.
template <class Mutex>
class RankedMutex {
public:
    RankedMutex(LockRank rank, const char* name) : rank_(rank), name_(name) {}
    RankedMutex(const RankedMutex&) = delete;
    RankedMutex& operator=(const RankedMutex&) = delete;

    void lock() {
        if constexpr (lock_order::checked) lock_order::before_lock(this, rank_, name_);
        mutex_.lock();
        if constexpr (lock_order::checked) lock_order::locked(this, rank_, name_);
    }
    // A try never waits, so it cannot close a cycle: it is recorded, not checked.
    bool try_lock() {
        if (!mutex_.try_lock()) return false;
        if constexpr (lock_order::checked) lock_order::locked(this, rank_, name_);
        return true;
    }
    void unlock() {
        if constexpr (lock_order::checked) lock_order::unlocked(this);
        mutex_.unlock();
    }

    LockRank rank() const { return rank_; }
    const char* name() const { return name_; }

private:
    Mutex mutex_;
    LockRank rank_;
    const char* name_;
};

using RankedRecursiveMutex = RankedMutex<std::recursive_mutex>;
using RankedPlainMutex = RankedMutex<std::mutex>;

}  // namespace kestrova
