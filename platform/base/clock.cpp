#include "platform/base/clock.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <list>
#include <map>
#include <set>
#include <thread>

namespace kestrova::clock {

namespace {

struct ThreadMark;

struct Waiter {
    uint64_t deadline;
    ThreadMark* thread;
};

struct State {
    std::mutex mutex;
    bool manual = false;
    uint64_t manual_monotonic = 0;  // valid in manual mode
    int64_t manual_wall = 0;
    std::map<int, std::function<void()>> listeners;
    int next_listener = 1;
    std::list<Waiter> waiters;  // the threads inside wait_until
    // Threads an advance or another thread woke that have neither waited
    // again nor ended.
    std::set<ThreadMark*> due;
    // Threads started that have not yet waited, settled or ended.
    size_t starting = 0;
    // A step script drives the clock: how long its waits may take (0: none).
    std::chrono::milliseconds script_limit{0};
    std::condition_variable waiters_changed;
};

State& state() {
    static State s;
    return s;
}

const std::chrono::steady_clock::time_point& start_point() {
    static const auto start = std::chrono::steady_clock::now();
    return start;
}

uint64_t real_monotonic() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now() - start_point())
                                     .count());
}

int64_t real_wall() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Real-time slice used while a wait watches manual time move.
constexpr auto kManualPoll = std::chrono::milliseconds(2);
// Longest single real-time wait; longer waits go round the loop again.
constexpr uint64_t kRealSlice = 3600 * 1000;

// One per thread that ever waited: a thread ending answers its due wait.
struct ThreadMark {
    ThreadMark() = default;
    ThreadMark(const ThreadMark&) = delete;
    ThreadMark& operator=(const ThreadMark&) = delete;
    ~ThreadMark() { settle(); }
    void settle() {
        State& s = state();
        std::lock_guard g(s.mutex);
        if (settle_locked(s)) s.waiters_changed.notify_all();
    }
    // Whether anything changed.
    bool settle_locked(State& s) {
        bool changed = s.due.erase(this) > 0;
        if (starting) {
            starting = false;
            --s.starting;
            changed = true;
        }
        return changed;
    }
    bool starting = false;  // counted in State::starting
};

// Nothing woken or starting but, when given, the calling thread.
bool at_rest_locked(const State& s, const ThreadMark* self) {
    const size_t mine = self && s.due.count(const_cast<ThreadMark*>(self)) ? 1 : 0;
    return s.due.size() == mine && s.starting == (self && self->starting ? 1 : 0);
}

ThreadMark& this_thread_mark() {
    // The state outlives it: a function's static is made before a
    // thread's first wait and thread objects go before statics.
    state();
    thread_local ThreadMark mark;
    return mark;
}

void notify_listeners() {
    std::map<int, std::function<void()>> copy;
    {
        std::lock_guard g(state().mutex);
        copy = state().listeners;
    }
    for (auto& [id, fn] : copy) fn();
}

}  // namespace

uint64_t monotonic_ms() {
    State& s = state();
    std::lock_guard g(s.mutex);
    return s.manual ? s.manual_monotonic : real_monotonic();
}

int64_t wall_us() {
    State& s = state();
    std::lock_guard g(s.mutex);
    return s.manual ? s.manual_wall : real_wall();
}

void use_manual(int64_t wall_us_start) {
    State& s = state();
    std::lock_guard g(s.mutex);
    if (!s.manual) s.manual_monotonic = real_monotonic();
    s.manual = true;
    s.manual_wall = wall_us_start;
}

void use_real() {
    State& s = state();
    std::lock_guard g(s.mutex);
    s.manual = false;
}

bool is_manual() {
    State& s = state();
    std::lock_guard g(s.mutex);
    return s.manual;
}

void advance_ms(uint64_t ms) {
    {
        State& s = state();
        std::lock_guard g(s.mutex);
        if (!s.manual) return;
        s.manual_monotonic += ms;
        s.manual_wall += static_cast<int64_t>(ms) * 1000;
        for (const Waiter& w : s.waiters)
            if (w.deadline <= s.manual_monotonic) s.due.insert(w.thread);
    }
    notify_listeners();
}

namespace {
std::mutex g_turn_lock;
std::function<void()> g_sleep_turn;
}  // namespace

void set_sleep_turn(std::function<void()> turn) {
    std::lock_guard g(g_turn_lock);
    g_sleep_turn = std::move(turn);
}

void sleep_ms(uint32_t ms) {
    if (is_manual()) {
        std::chrono::milliseconds limit{0};
        {
            std::lock_guard g(state().mutex);
            limit = state().script_limit;
        }
        advance_ms(ms);
        if (limit.count() == 0) {
            std::this_thread::yield();
            return;
        }
        // As after a step's advance: every thread the sleep woke has done
        // its turn before the sleeper goes on, so what it finds then does
        // not depend on how soon the machine ran them.
        State& s = state();
        const ThreadMark* self = &this_thread_mark();
        {
            std::unique_lock lock(s.mutex);
            s.waiters_changed.wait_for(lock, limit, [&] { return !s.manual || at_rest_locked(s, self); });
        }
        std::function<void()> turn;
        {
            std::lock_guard g(g_turn_lock);
            turn = g_sleep_turn;
        }
        if (turn) turn();
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

namespace {
std::mutex g_sleepers_lock;
std::condition_variable g_sleepers_wake;
}  // namespace

bool sleep_ms_unless(uint32_t ms, const std::function<bool()>& stop) {
    if (stop()) return true;
    if (is_manual()) {
        sleep_ms(ms);
        return stop();
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    std::unique_lock lock(g_sleepers_lock);
    // Asked under the lock wake_sleepers takes: a change made before that
    // call is either seen here or wakes the wait below.
    while (!stop())
        if (g_sleepers_wake.wait_until(lock, end) == std::cv_status::timeout) return stop();
    return true;
}

void wake_sleepers() {
    { std::lock_guard g(g_sleepers_lock); }
    g_sleepers_wake.notify_all();
}

namespace {

// Lists a waiting thread's deadline for the test hooks while it waits.
class ListedWaiter {
public:
    explicit ListedWaiter(uint64_t deadline_ms) {
        ThreadMark* mark = &this_thread_mark();
        State& s = state();
        std::lock_guard g(s.mutex);
        it_ = s.waiters.insert(s.waiters.end(), Waiter{deadline_ms, mark});
        mark->settle_locked(s);
        s.waiters_changed.notify_all();
    }
    ~ListedWaiter() {
        State& s = state();
        std::lock_guard g(s.mutex);
        s.waiters.erase(it_);
        s.waiters_changed.notify_all();
    }
    ListedWaiter(const ListedWaiter&) = delete;
    ListedWaiter& operator=(const ListedWaiter&) = delete;

private:
    std::list<Waiter>::iterator it_;
};

}  // namespace

namespace {
std::mutex g_hook_lock;
std::function<void()> g_due_wake_hook;
}  // namespace

void set_due_wake_hook(std::function<void()> hook) {
    std::lock_guard g(g_hook_lock);
    g_due_wake_hook = std::move(hook);
}

bool wait_until(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                uint64_t deadline_ms, const std::function<bool()>& ready) {
    const ListedWaiter listed(deadline_ms);
    for (;;) {
        if (ready()) return true;
        uint64_t now = monotonic_ms();
        if (now >= deadline_ms) {
            std::function<void()> hook;
            {
                std::lock_guard g(g_hook_lock);
                hook = g_due_wake_hook;
            }
            if (hook) {
                lock.unlock();
                hook();
                lock.lock();
            }
            return false;
        }
        if (is_manual()) {
            // Woken by a change that another thread then took first: this
            // thread waits again, unless the clock has made it due meanwhile.
            {
                State& s = state();
                std::lock_guard g(s.mutex);
                if (s.manual_monotonic < deadline_ms && s.due.erase(&this_thread_mark()) > 0)
                    s.waiters_changed.notify_all();
            }
            // Manual time only moves when another thread advances it: look again soon.
            cv.wait_for(lock, kManualPoll);
        } else {
            // Sliced, so an INFINITE deadline (UINT64_MAX) cannot overflow the
            // steady clock's arithmetic.
            cv.wait_for(lock, std::chrono::milliseconds(std::min<uint64_t>(deadline_ms - now, kRealSlice)));
        }
    }
}

namespace {
std::vector<uint64_t> deadlines_of(const std::list<Waiter>& waiters) {
    std::vector<uint64_t> out;
    out.reserve(waiters.size());
    for (const Waiter& w : waiters) out.push_back(w.deadline);
    return out;
}
}  // namespace

std::vector<uint64_t> waiter_deadlines() {
    State& s = state();
    std::lock_guard g(s.mutex);
    return deadlines_of(s.waiters);
}

bool await_waiters(const std::function<bool(const std::vector<uint64_t>&)>& enough,
                   std::chrono::milliseconds limit) {
    State& s = state();
    std::unique_lock lock(s.mutex);
    return s.waiters_changed.wait_for(lock, limit, [&] { return enough(deadlines_of(s.waiters)); });
}

bool await_due_waiters(std::chrono::milliseconds limit) {
    State& s = state();
    std::unique_lock lock(s.mutex);
    return s.waiters_changed.wait_for(lock, limit, [&] { return at_rest_locked(s, nullptr); });
}

void settle_thread() { this_thread_mark().settle(); }

namespace {
thread_local int t_own_pace = 0;
}  // namespace

OwnPace::OwnPace() { ++t_own_pace; }
OwnPace::~OwnPace() { --t_own_pace; }
int own_pace_loops() { return t_own_pace; }
int hand_pace_to_script() {
    const int loops = t_own_pace;
    t_own_pace = 0;
    return loops;
}
void take_pace_back(int loops) { t_own_pace = loops; }

bool note_thread_starting() {
    State& s = state();
    std::lock_guard g(s.mutex);
    if (!s.manual) return false;
    ++s.starting;
    return true;
}

void thread_start_failed() {
    State& s = state();
    std::lock_guard g(s.mutex);
    if (s.starting > 0) --s.starting;
    s.waiters_changed.notify_all();
}

namespace {
std::mutex g_start_hook_lock;
std::function<void()> g_start_hook;
}  // namespace

void adopt_thread_start(bool counted) {
    ThreadMark& mark = this_thread_mark();
    if (counted) {
        std::lock_guard g(state().mutex);
        mark.starting = true;
    }
    std::function<void()> hook;
    {
        std::lock_guard g(g_start_hook_lock);
        hook = g_start_hook;
    }
    if (hook) hook();
}

void set_thread_start_hook(std::function<void()> hook) {
    std::lock_guard g(g_start_hook_lock);
    g_start_hook = std::move(hook);
}

const void* this_thread_token() { return &this_thread_mark(); }

void mark_woken(const void* token) {
    State& s = state();
    std::lock_guard g(s.mutex);
    if (!s.manual || !token) return;
    ThreadMark* mark = static_cast<ThreadMark*>(const_cast<void*>(token));
    // Only a thread still inside wait_until: one that has left it is
    // already running and answers nothing.
    for (const Waiter& w : s.waiters)
        if (w.thread == mark) {
            s.due.insert(mark);
            return;
        }
}

void set_driven_by_script(std::chrono::milliseconds limit) {
    std::lock_guard g(state().mutex);
    state().script_limit = limit;
}

std::chrono::milliseconds driven_by_script() {
    std::lock_guard g(state().mutex);
    return state().script_limit;
}

bool await_waiters(size_t count, std::chrono::milliseconds limit) {
    return await_waiters([count](const std::vector<uint64_t>& deadlines) { return deadlines.size() >= count; },
                         limit);
}

int add_advance_listener(std::function<void()> listener) {
    State& s = state();
    std::lock_guard g(s.mutex);
    int id = s.next_listener++;
    s.listeners[id] = std::move(listener);
    return id;
}

void remove_advance_listener(int id) {
    State& s = state();
    std::lock_guard g(s.mutex);
    s.listeners.erase(id);
}

}  // namespace kestrova::clock
