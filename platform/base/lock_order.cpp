// The per-thread record of ranked locks held (lock_order.h).
#include "platform/base/lock_order.h"

#include <execinfo.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

// Present in sanitiser builds: a symbolised stack.
extern "C" void __sanitizer_print_stack_trace() __attribute__((weak));

namespace kestrova::lock_order {

namespace {

// The address identifies the lock. The name is kept as a pointer, so its text must outlive the
// entry.
struct Held {
    const void* lock;
    LockRank rank;
    const char* name;
    int depth;  // recursive takes of the same lock
};

// A thread holds a handful of ranked locks at most. A fixed array, so that
// the record outlives every destructor that runs when the thread ends.
constexpr int kMaxHeld = 16;
// Only the first `count` entries are live, in the order they were first taken; begin and end keep
// loops within them.
struct Record {
    Held held[kMaxHeld];
    int count;
    Held* begin() { return held; }
    Held* end() { return held + count; }
    bool empty() const { return count == 0; }
};
thread_local Record t_held{};

// Shared by all threads, unlike the record; null selects the report that aborts.
std::atomic<Reporter> g_reporter{nullptr};

std::string describe_held() {
    std::string s;
    for (const Held& h : t_held) {
        if (!s.empty()) s += ", ";
        s += "'";
        s += h.name;
        s += "' (rank " + std::to_string(static_cast<int>(h.rank)) + ")";
    }
    return s.empty() ? "none" : s;
}

// Returns only when a reporter is installed, so callers must be ready to carry on afterwards.
void report(const std::string& message) {
    if (Reporter r = g_reporter.load()) {
        r(message.c_str());
        return;
    }
    std::string text = "lock order violated: " + message +
                       "\n(the order is written in docs/ARCHITECTURE.md, \"Lock order\"; this thread's stack follows)\n";
    // Written directly, so nothing is left in a buffer when abort ends the process.
    ssize_t ignored = ::write(STDERR_FILENO, text.data(), text.size());
    (void)ignored;
    // A weak symbol has a null address when no sanitiser runtime is linked in.
    if (__sanitizer_print_stack_trace) {
        __sanitizer_print_stack_trace();
    } else {
        void* frames[64];
        int n = ::backtrace(frames, 64);
        ::backtrace_symbols_fd(frames, n, STDERR_FILENO);
    }
    std::abort();
}

// The pointer goes into the array and holds only until `unlocked` shifts the entries.
Held* find(const void* lock) {
    for (Held& h : t_held)
        if (h.lock == lock) return &h;
    return nullptr;
}

}  // namespace

void before_lock(const void* lock, LockRank rank, const char* name) {
    if (find(lock)) return;  // held already: a recursive take never waits
    for (const Held& h : t_held) {
        // The new rank must be strictly higher: while holding rank 300, a take of rank 350 passes,
        // but a different lock of rank 300 is reported.
        if (static_cast<int>(h.rank) < static_cast<int>(rank)) continue;
        report(std::string("taking '") + name + "' (rank " + std::to_string(static_cast<int>(rank)) +
               ") while holding '" + h.name + "' (rank " + std::to_string(static_cast<int>(h.rank)) +
               "); held: " + describe_held());
        return;
    }
}

void locked(const void* lock, LockRank rank, const char* name) {
    if (Held* h = find(lock)) {
        ++h->depth;
        return;
    }
    // If a reporter returns, this lock goes unrecorded; its later `unlocked` finds no entry and
    // changes nothing.
    if (t_held.count == kMaxHeld) {
        report(std::string("taking '") + name + "' with " + std::to_string(kMaxHeld) +
               " ranked locks held already: " + describe_held());
        return;
    }
    t_held.held[t_held.count++] = Held{lock, rank, name, 1};
}

void unlocked(const void* lock) {
    for (int i = t_held.count - 1; i >= 0; --i) {
        if (t_held.held[i].lock != lock) continue;
        if (--t_held.held[i].depth == 0) {
            // Locks may be released in any order, so the gap is closed: A, B, C without B leaves
            // A, C.
            for (int j = i + 1; j < t_held.count; ++j) t_held.held[j - 1] = t_held.held[j];
            --t_held.count;
        }
        return;
    }
}

int held_count() {
    int n = 0;
    // A taken twice and B once count as 3, though the record has two entries.
    for (const Held& h : t_held) n += h.depth;
    return n;
}

void expect_none_held(const char* what) {
    if constexpr (!checked) return;
    if (t_held.empty()) return;
    report(std::string(what) + " while holding " + describe_held());
}

void set_reporter(Reporter reporter) { g_reporter.store(reporter); }

}  // namespace kestrova::lock_order
