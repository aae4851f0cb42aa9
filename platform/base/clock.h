#pragma once
// The one clock of the whole program. Every time the system reads (tick
// counts, local time, sleeps, timed waits, window timers) comes from here, so
// tests can freeze it and move it forward instead of waiting in real time.
//
// Real mode (the default): monotonic time from the steady clock, wall time
// from the system clock.
// Manual mode (tests): time stands still until advance() moves it; sleep_ms()
// moves it by the time slept, so polling loops finish at once.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace kestrova::clock {

// Milliseconds since the program's clock started (the base of GetTickCount).
uint64_t monotonic_ms();
// Wall-clock time in microseconds since 1970-01-01 00:00 UTC.
int64_t wall_us();

// Switches to manual mode with the given wall time; monotonic time carries on
// from where it is.
void use_manual(int64_t wall_us_start);
void use_real();
bool is_manual();
// Moves manual time forward and wakes every timed wait; ignored in real mode.
void advance_ms(uint64_t ms);

// Sleeps ms on the program clock (in manual mode: advances by ms at once).
void sleep_ms(uint32_t ms);
// The same, ending early once `stop` holds: a retry's pause that a request
// from another thread cuts short. `stop` is asked before the sleep, after
// it, and (real mode) whenever wake_sleepers() is called meanwhile; it must
// be quick and take no lock of the caller's. Whether it held.
bool sleep_ms_unless(uint32_t ms, const std::function<bool()>& stop);
// From any thread, once what a `stop` reads has changed.
void wake_sleepers();

// Waits until ready() holds or the program clock reaches deadline_ms
// (monotonic). `lock` guards what ready() reads and `cv` is the caller's
// condition variable, which other threads notify when ready() may have
// changed. Returns ready()'s last value. In manual mode the wait ends when
// another thread advances the clock past the deadline.
bool wait_until(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                uint64_t deadline_ms, const std::function<bool()>& ready);

// Test hook: the deadlines (monotonic ms; UINT64_MAX for a wait without one)
// of the waits now inside wait_until, oldest first. A thread is listed once
// it has armed its deadline, so moving the clock past it then ends its wait.
std::vector<uint64_t> waiter_deadlines();
// Test hook: blocks, up to `limit` of real time, until the waits inside
// wait_until satisfy `enough`; returns whether they did.
bool await_waiters(const std::function<bool(const std::vector<uint64_t>& deadlines)>& enough,
                   std::chrono::milliseconds limit = std::chrono::minutes(2));
// ...until at least `count` threads wait.
bool await_waiters(size_t count, std::chrono::milliseconds limit = std::chrono::minutes(2));

// Test hook: blocks, up to `limit` of real time, until every thread whose
// wait inside wait_until an advance made due (or another thread woke:
// mark_woken), and every thread starting, has answered it: it has gone
// into a wait again (wait_until, or its message queue: settle_thread) or
// ended. Whatever such a thread does on waking (a post, a value stored) is
// then done, so the caller sees the program as it stands at the new time.
// Whether they all did.
bool await_due_waiters(std::chrono::milliseconds limit);
// Test hook: run by a thread whose wait inside wait_until came to its
// deadline, before it returns and with the caller's lock let go (to stand
// for a thread that a busy machine gives its turn late). Empty: none.
void set_due_wake_hook(std::function<void()> hook);
// Called by a thread that blocks on its own primitive (its message queue)
// with nothing left to do: a due wait of its own has been answered.
void settle_thread();

// Threads the program starts on a manual clock: from its start until it
// first waits inside wait_until, settles or ends, a thread counts as due (so
// a step's advance waits for it to arm its first timed wait, which would
// otherwise come at a time that depends on how soon the machine ran it).
// The starter calls note_thread_starting before the thread can run (whether
// it was counted: manual mode only) and thread_start_failed when none came;
// the new thread calls adopt_thread_start(counted) before its body.
bool note_thread_starting();
void thread_start_failed();
void adopt_thread_start(bool counted);
// Test hook: run by each new thread in adopt_thread_start, before its body
// (to stand for a thread that a busy machine starts late). Empty: none.
void set_thread_start_hook(std::function<void()> hook);

// A thread that makes another's wait ready (an event set, a thread resumed
// or ended) marks the waiter, named by its token, due until it waits again,
// settles or ends: its answer to the change is then done before the clock
// moves on. Manual mode only; a token of a thread not inside wait_until is
// ignored.
const void* this_thread_token();
void mark_woken(const void* token);

// While a step script drives the clock (non-zero limit): after sleep_ms has
// moved it, the sleeper waits, up to `limit` of real time, until every
// thread due or starting but itself has answered, as after a step's own
// advance; other layers whose workers run in real time make the program
// wait for them as long (driven_by_script). 0: off.
void set_driven_by_script(std::chrono::milliseconds limit);
std::chrono::milliseconds driven_by_script();
// Run by a sleeper on a script's clock once the threads its sleep woke have
// answered: the turn the script gives workers that run in real time (the
// speech engine's) after each move of the clock. Empty: none.
void set_sleep_turn(std::function<void()> turn);

// A local loop that pumps messages while it waits by sleeping on the program
// clock (the speech engine wrapper's): while one runs on a thread, the
// thread's time is the loop's own, and a step script asking that thread
// whether it is idle is told no until the loop is over, so the clock the
// loop ends at does not depend on how the script's advances fell between
// its sleeps. A modal loop inside one (a box waiting for the student) gives
// the thread back to the script until it ends (hand_pace_to_script).
class OwnPace {
public:
    OwnPace();
    ~OwnPace();
    OwnPace(const OwnPace&) = delete;
    OwnPace& operator=(const OwnPace&) = delete;
};
// How many such loops run on the calling thread.
int own_pace_loops();
// Zeroes the calling thread's count and returns it, for take_pace_back.
int hand_pace_to_script();
void take_pace_back(int loops);

// Registers a callback run (outside any clock lock) after each advance; used
// by loops that sleep on their own primitives (message queues). Returns an id
// for remove_advance_listener.
int add_advance_listener(std::function<void()> listener);
void remove_advance_listener(int id);

}  // namespace kestrova::clock
