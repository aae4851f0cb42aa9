/*
 * Gives a thread its own queue of sent, posted and input messages, quit state and timers, made the
 * first time current_queue is called there. Other threads add work under the queue's mutex and
 * then call notify, which moves seq and wakes the owner. The owner takes work out through
 * peek_one, which serves sent messages before it looks for one to return. GetMessageA and
 * WaitMessage read seq before that look and hand it to wait_for_change, so work arriving between
 * the look and the sleep is not slept through. Window procedures run through call_proc, after the
 * locks taken here are released.
 */
#include <algorithm>
#include <atomic>
#include <chrono>

#include "platform/base/clock.h"
#include "platform/base/last_error.h"
#include "platform/base/sync.h"
#include "platform/base/thread.h"
#include "platform/ui/wm_internal.h"

namespace kestrova::ui::detail {

// One message on its way to another thread. Sender and receiver share it by shared_ptr, so it
// outlives a sender that gave up waiting, and its own pointer to the sender's queue keeps that
// queue valid for the answer.
struct SentMessage {
    HWND hwnd;
    UINT msg;
    WPARAM wparam;
    LPARAM lparam;
    LRESULT result = 0;
    bool done = false;     // guarded by the sender's queue mutex
    bool replied = false;  // ReplyMessage answered early (receiver only)
    bool notify = false;   // SendNotifyMessage: nobody waits
    std::shared_ptr<ThreadQueue> sender;
};

// The pair of hwnd and id identifies a timer; a null hwnd marks a thread timer. The due field is
// an absolute time in milliseconds on the program clock, not a remaining time.
struct Timer {
    HWND hwnd;
    UINT_PTR id;
    UINT period;
    uint64_t due;
    TIMERPROC proc;
};

// The mutex guards what other threads touch: the message lists, seq, quit state, timers and alive.
// The serving stack is used without it, because only the owning thread reads or changes it.
struct ThreadQueue {
    DWORD thread = 0;
    std::mutex m;
    std::condition_variable cv;
    uint64_t seq = 0;  // counts every change a waiter must look at
    std::deque<std::shared_ptr<SentMessage>> sent;
    std::deque<MSG> posted;
    std::deque<InputEvent> input;
    bool quit = false;
    int quit_code = 0;
    std::vector<Timer> timers;
    UINT_PTR next_thread_timer = 0x7FF0;
    // Cleared under the mutex when the thread ends. post_to and send_across test it under the same
    // mutex, so neither can add to a queue that has already been emptied for the last time.
    bool alive = true;
    // True while the thread blocks on kernel handles instead of cv. It is atomic because notifiers
    // read it after they have let go of the mutex.
    std::atomic<bool> in_msg_wait{false};
    // Messages this thread is serving for waiting senders, innermost last.
    std::vector<std::shared_ptr<SentMessage>> serving;
};

namespace {

// Finds a thread's queue by thread id. Its mutex guards both the map and the listener handle.
struct Registry {
    std::mutex m;
    std::unordered_map<DWORD, std::shared_ptr<ThreadQueue>> queues;
    int listener = 0;
};

Registry& registry() {
    // Allocated once and never deleted, so a thread that ends late, while statics are being
    // destroyed, can still take its queue out of the map.
    static Registry* r = new Registry;
    return *r;
}

// Must be called without q.m held, since it locks that mutex itself. A change made before the call
// is therefore visible to a waiter that sees the new seq.
void notify(ThreadQueue& q) {
    {
        std::lock_guard g(q.m);
        ++q.seq;
    }
    q.cv.notify_all();
    // A thread inside MsgWaitForMultipleObjectsEx with handles is not sleeping on cv, so it needs
    // this second kind of wake.
    if (q.in_msg_wait.load()) kestrova::wake_waiters();
}

// Hands the result to the waiting sender, once. After an early ReplyMessage the later call from
// serve_sent stops at the first test, so the procedure's own return value cannot overwrite the
// reply.
void complete(const std::shared_ptr<SentMessage>& m, LRESULT result) {
    if (m->replied || m->notify) return;
    m->replied = true;
    if (!m->sender) return;
    {
        // The sender polls done under its own queue's mutex, so result and done must be written
        // under that one and not the receiver's.
        std::lock_guard g(m->sender->m);
        m->result = result;
        m->done = true;
        ++m->sender->seq;
    }
    m->sender->cv.notify_all();
    if (m->sender->in_msg_wait.load()) kestrova::wake_waiters();
}

// The top-level windows of a thread's queue go (their children with them).
void destroy_thread_windows(const std::shared_ptr<ThreadQueue>& q) {
    std::vector<HWND> mine;
    {
        Guard g(wm().mutex);
        for (auto& [h, w] : wm().windows)
            if (w->thread == q->thread && is_top_level(w.get())) mine.push_back(w->hwnd);
    }
    // Handles are collected first and destroyed after the lock is released, because DestroyWindow
    // sends messages to window procedures and changes the window map being walked.
    for (HWND h : mine) DestroyWindow(h);
}

// When a thread ends its windows go and whoever waits on it is answered.
struct QueueOwner {
    std::shared_ptr<ThreadQueue> q;
    // The order matters: windows go while the queue still works, then alive is cleared and the
    // unserved messages are taken in one locked step, so none can slip in between. Their senders
    // get 0 instead of waiting for a thread that is gone.
    ~QueueOwner() {
        if (!q) return;
        destroy_thread_windows(q);
        std::deque<std::shared_ptr<SentMessage>> pending;
        {
            std::lock_guard g(q->m);
            q->alive = false;
            pending.swap(q->sent);
        }
        for (auto& m : pending) complete(m, 0);
        std::lock_guard g(registry().m);
        registry().queues.erase(q->thread);
    }
};
thread_local QueueOwner t_queue;

uint64_t program_now() { return kestrova::clock::monotonic_ms(); }

POINT cursor_now() {
    Guard g(wm().mutex);
    return wm().cursor;
}

// A range of 0 to 0 means no filter; otherwise both ends are included.
bool in_range(UINT msg, UINT lo, UINT hi) { return (lo == 0 && hi == 0) || (msg >= lo && msg <= hi); }

// hwnd filter: null any, (HWND)-1 thread messages only, else that window.
bool matches_window(HWND msg_hwnd, HWND filter) {
    if (!filter) return true;
    if (filter == reinterpret_cast<HWND>(static_cast<intptr_t>(-1))) return msg_hwnd == nullptr;
    return msg_hwnd == filter;
}

// Keeps the message on the serving stack while its procedure runs, which is what InSendMessage and
// ReplyMessage look at. If the procedure itself waits on a send, a message served during that wait
// is pushed on top and popped before this one.
LRESULT serve_one(const std::shared_ptr<SentMessage>& m, ThreadQueue& q) {
    q.serving.push_back(m);
    LRESULT r = call_proc(m->hwnd, m->msg, m->wparam, m->lparam);
    q.serving.pop_back();
    return r;
}

// Sent messages are served, not returned, whenever the thread looks at its queue.
void serve_sent(ThreadQueue& q) {
    // Takes one message per round and drops the lock before running it: the procedure may post to
    // this same queue, and the mutex is not recursive. Messages that arrive meanwhile are served
    // by later rounds.
    for (;;) {
        std::shared_ptr<SentMessage> m;
        {
            std::lock_guard g(q.m);
            if (q.sent.empty()) return;
            m = q.sent.front();
            q.sent.pop_front();
        }
        complete(m, serve_one(m, q));
    }
}

// Call with the registry mutex held, as current_queue does; that makes the registration happen
// once. When the program clock is advanced, seq moves in each registered queue, so sleeping
// threads check their timers and deadlines again.
void listen_to_clock() {
    Registry& r = registry();
    if (r.listener) return;
    r.listener = kestrova::clock::add_advance_listener([] {
        // The queues are copied out first so that the registry mutex is free while each one is
        // notified; the shared pointers keep a queue valid if its thread ends in between.
        std::vector<std::shared_ptr<ThreadQueue>> all;
        {
            std::lock_guard g(registry().m);
            for (auto& [t, q] : registry().queues) all.push_back(q);
        }
        for (auto& q : all) notify(*q);
    });
}

}  // namespace

// Returns the calling thread's queue and creates and registers it on first use. Until then
// queue_of finds nothing for the thread, and others cannot post to it.
std::shared_ptr<ThreadQueue> current_queue() {
    if (t_queue.q) return t_queue.q;
    auto q = std::make_shared<ThreadQueue>();
    q->thread = current_thread();
    {
        std::lock_guard g(registry().m);
        registry().queues[q->thread] = q;
        listen_to_clock();
    }
    t_queue.q = q;
    // A started thread's windows go before its end is seen: whoever waits
    // for it may then free the objects its windows stand for.
    kestrova::at_thread_end([] {
        if (t_queue.q) destroy_thread_windows(t_queue.q);
    });
    return q;
}

// Null when the thread has not made a queue yet or has already removed it at its end. The returned
// pointer stays usable after the thread ends, which is why callers go on to check alive.
std::shared_ptr<ThreadQueue> queue_of(DWORD thread_id) {
    std::lock_guard g(registry().m);
    auto it = registry().queues.find(thread_id);
    return it == registry().queues.end() ? nullptr : it->second;
}

// Makes the thread look at its queue again without giving it a message, for a change that is kept
// elsewhere.
void wake_thread(DWORD thread_id) {
    if (auto q = queue_of(thread_id)) notify(*q);
}

// Files the event with the thread that owns the window, and drops it if the window is gone or that
// thread has no queue.
void queue_input(const InputEvent& ev) {
    DWORD thread;
    {
        Guard g(wm().mutex);
        Window* w = win(ev.hwnd);
        if (!w) return;
        thread = w->thread;
    }
    auto q = queue_of(thread);
    if (!q) return;
    {
        std::lock_guard g(q->m);
        // Moves that nobody has taken yet collapse into the latest one.
        if (ev.message == WM_MOUSEMOVE && !q->input.empty() && q->input.back().message == WM_MOUSEMOVE &&
            q->input.back().hwnd == ev.hwnd)
            q->input.back() = ev;
        else
            q->input.push_back(ev);
    }
    notify(*q);
}

// Runs the procedure on the calling thread only. An unknown window, the desktop or another
// thread's window gives 0 without a call. The procedure pointer is copied under the lock and
// called after it is released.
LRESULT call_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    WNDPROC proc;
    {
        Guard g(wm().mutex);
        Window* w = win(hwnd);
        if (!w || w->hwnd == wm().desktop || w->thread != current_thread()) return 0;
        proc = w->proc;
    }
    // A procedure may do anything, a send to another thread among it.
    kestrova::lock_order::expect_none_held("running a window procedure");
    return proc ? proc(hwnd, msg, wparam, lparam) : DefWindowProcA(hwnd, msg, wparam, lparam);
}

namespace {

// One look at the queue in the Windows order. Returns false when nothing is there.
bool peek_one(ThreadQueue& q, MSG& out, HWND filter, UINT lo, UINT hi, UINT flags) {
    bool remove = flags & PM_REMOVE;
    // The high word of the flags picks the kinds of message, and 0 there means all. PM_REMOVE |
    // (QS_PAINT << 16) skips posted messages, input and timers, yet sent messages are still served
    // and a pending quit is still returned.
    UINT types = flags >> 16;
    if (!types) types = QS_ALLINPUT;
    pump_display_if_owner();
    serve_sent(q);

    if (types & QS_POSTMESSAGE) {
        std::lock_guard g(q.m);
        for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
            if (!in_range(it->message, lo, hi) || !matches_window(it->hwnd, filter)) continue;
            out = *it;
            if (remove) q.posted.erase(it);
            return true;
        }
    }

    // Input and paint messages belong to windows, so the filter for thread messages passes over
    // both steps.
    bool thread_only = filter == reinterpret_cast<HWND>(static_cast<intptr_t>(-1));
    if ((types & QS_INPUT) && !thread_only) {
        // Each event is copied out so that cook_input runs without the queue lock. The first call,
        // with false, shows which message the event would become; the second, with true, comes
        // only once the event matched and has left the queue.
        for (size_t i = 0;; ++i) {
            InputEvent ev;
            {
                std::lock_guard g(q.m);
                if (i >= q.input.size()) break;
                ev = q.input[i];
            }
            MSG m{};
            bool eaten = false;
            bool keep = cook_input(ev, m, false, eaten);
            // The filter is applied to the cooked message, not to the raw event. An event that
            // does not match stays queued, and the search goes on behind it.
            if (keep && !(in_range(m.message, lo, hi) && matches_window(m.hwnd, filter))) continue;
            // An event that cook_input rejects is dropped even when the caller only peeks.
            if (!keep || remove) {
                std::lock_guard g(q.m);
                if (i < q.input.size()) q.input.erase(q.input.begin() + static_cast<std::ptrdiff_t>(i));
                // Cancels the loop's increment so that the event which moved into this slot is
                // looked at next. At index 0 the unsigned value wraps to its maximum and the
                // increment brings it back to 0.
                --i;
            }
            if (!keep) continue;
            if (remove) {
                keep = cook_input(ev, m, true, eaten);
                // The event is already off the queue here, so one swallowed at this stage is gone
                // and the search moves to the next.
                if (!keep || eaten) continue;
            }
            out = m;
            return true;
        }
    }

    {
        std::lock_guard g(q.m);
        // Quit is a flag rather than a queued message, so WM_QUIT comes after matching posted
        // messages and input. The window filter is not applied to it.
        if (q.quit && in_range(WM_QUIT, lo, hi)) {
            out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(q.quit_code), 0, now_ms(), cursor_now()};
            if (remove) q.quit = false;
            return true;
        }
    }

    // Built from window state, not stored in the queue, so PM_REMOVE takes nothing away: the
    // message comes back for as long as find_paint_window names a window. Timers are not reached
    // until then.
    if ((types & QS_PAINT) && !thread_only && in_range(WM_PAINT, lo, hi)) {
        HWND h;
        {
            Guard g(wm().mutex);
            h = find_paint_window(q.thread, filter);
        }
        if (h) {
            out = MSG{h, WM_PAINT, 0, 0, now_ms(), cursor_now()};
            return true;
        }
    }

    if ((types & QS_TIMER) && in_range(WM_TIMER, lo, hi)) {
        uint64_t now = program_now();
        std::lock_guard g(q.m);
        Timer* best = nullptr;
        for (Timer& t : q.timers) {
            if (t.due > now || !matches_window(t.hwnd, thread_only ? nullptr : filter)) continue;
            if (thread_only && t.hwnd) continue;
            // The timer that has been due longest wins. With now at 1000 and timers due at 980 and
            // 940, the one due at 940 is returned first.
            if (!best || t.due < best->due) best = &t;
        }
        if (best) {
            // The callback travels in lParam, where DispatchMessageA picks it up. When the message
            // is removed, a timer with period 50 that was due at 940 and is read at 1000 is next
            // due at 1050, not at 990.
            out = MSG{best->hwnd, WM_TIMER, best->id, reinterpret_cast<LPARAM>(best->proc), static_cast<DWORD>(now),
                      POINT{}};
            // However late, a timer gives one message and starts a new period.
            if (remove) best->due = now + best->period;
            out.pt = POINT{};
            return true;
        }
    }
    return false;
}

// The next timer's due time on the program clock, or UINT64_MAX.
uint64_t next_timer_due(ThreadQueue& q) {
    // The caller must hold q.m, as the timer list is read without locking here.
    uint64_t due = UINT64_MAX;
    for (const Timer& t : q.timers) due = std::min(due, t.due);
    return due;
}

// Sleeps until something may have arrived (seq moved), a timer is due, or
// `limit_ms` of program time passed. Returns false on the limit.
bool wait_for_change(ThreadQueue& q, uint64_t seen, uint64_t limit_deadline) {
    kestrova::lock_order::expect_none_held("a wait for messages");
    int poll = pump_display_if_owner();
    {
        // Checked before presenting, so a thread with work waiting does not stop to show its
        // painting. The same check is made again below because the mutex is free while the display
        // is presented.
        std::lock_guard g(q.m);
        if (q.seq != seen) return true;
    }
    // Nothing left to do here: what this thread painted goes out now, while
    // the display's own thread may be busy for long (start-up's loading).
    present_display_if_not_owner();
    std::unique_lock lk(q.m);
    if (q.seq != seen) return true;
    uint64_t deadline = std::min(next_timer_due(q), limit_deadline);
    uint64_t now = program_now();
    // Without sleeping, answers true if a timer is what came due and false if the limit did. At
    // 1000, a timer due at 990 with a limit of 5000 gives true; no timer and a limit of 1000 gives
    // false.
    if (deadline <= now) return deadline != limit_deadline || limit_deadline == UINT64_MAX;
    // On the real clock it sleeps until the deadline but at most 60 seconds: 250 ms for a timer
    // due at 1250 when it is 1000. A manual clock does not follow real time, so there it wakes
    // every 20 ms to look again.
    auto step = std::chrono::milliseconds(kestrova::clock::is_manual() ? 20 : std::min<uint64_t>(deadline - now, 60000));
    if (poll >= 0) step = std::min(step, std::chrono::milliseconds(std::max(poll, 1)));
    kestrova::clock::settle_thread();
    q.cv.wait_for(lk, step, [&] { return q.seq != seen; });
    // True after any sleep, even one that ran its full step with nothing new. Callers must look at
    // the queue again and not take it as a sign that a message is there.
    return true;
}

// Read this before looking at the queue. Read afterwards, it would already count a message that
// arrived during the look, and the wait would sleep on it.
uint64_t seq_of(ThreadQueue& q) {
    std::lock_guard g(q.m);
    return q.seq;
}

// Returns false once the owning thread has closed its queue. The lock ends before notify, which
// takes the same mutex.
bool post_to(const std::shared_ptr<ThreadQueue>& q, const MSG& m) {
    {
        std::lock_guard g(q->m);
        if (!q->alive) return false;
        q->posted.push_back(m);
    }
    notify(*q);
    return true;
}

// Gives 0 for a window that does not exist and for the desktop; callers treat 0 as an invalid
// handle.
DWORD window_thread(HWND hwnd) {
    Guard g(wm().mutex);
    Window* w = win(hwnd);
    return w && w->hwnd != wm().desktop ? w->thread : 0;
}

// Returns a copy, so a broadcast can walk it without the lock while procedures create or destroy
// windows.
std::vector<HWND> top_levels() {
    Guard g(wm().mutex);
    return win(wm().desktop)->children;
}

}  // namespace

// ---- used by other parts of the layer
void kill_window_timers(HWND hwnd, DWORD thread) {
    // Needs the owning thread's id, because timers and posted messages live in that thread's
    // queue. The handle must not be null: null would match the thread's own timers and thread
    // messages.
    auto q = queue_of(thread);
    if (!q) return;
    std::lock_guard g(q->m);
    q->timers.erase(
        std::remove_if(q->timers.begin(), q->timers.end(), [&](const Timer& t) { return t.hwnd == hwnd; }),
        q->timers.end());
    q->posted.erase(
        std::remove_if(q->posted.begin(), q->posted.end(), [&](const MSG& m) { return m.hwnd == hwnd; }),
        q->posted.end());
    // Its input stays: when read it goes where the keyboard or the mouse is
    // then.
}

// Puts the message ahead of all those already posted. Two calls in a row are therefore read in
// reverse order.
void post_front(const MSG& m) {
    auto q = current_queue();
    {
        std::lock_guard g(q->m);
        q->posted.push_front(m);
    }
    notify(*q);
}

// Looks once and sleeps at most once. True means look again, not that a message is certain; false
// means the deadline had already passed. Sent messages are served during the look.
bool wait_message_until(uint64_t deadline) {
    auto q = current_queue();
    uint64_t seen = seq_of(*q);
    MSG m;
    if (peek_one(*q, m, nullptr, 0, 0, PM_NOREMOVE)) return true;
    return wait_for_change(*q, seen, deadline);
}

}  // namespace kestrova::ui::detail

using namespace kestrova::ui::detail;

BOOL PostMessageA(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    if (!hwnd) return PostThreadMessageA(current_thread(), msg, wparam, lparam);
    // A broadcast reports TRUE whatever happens to the single posts.
    if (hwnd == HWND_BROADCAST) {
        for (HWND h : top_levels()) PostMessageA(h, msg, wparam, lparam);
        return TRUE;
    }
    DWORD thread = window_thread(hwnd);
    auto q = thread ? queue_of(thread) : nullptr;
    if (!q) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return post_to(q, MSG{hwnd, msg, wparam, lparam, now_ms(), cursor_now()}) ? TRUE : FALSE;
}

BOOL PostThreadMessageA(DWORD thread_id, UINT msg, WPARAM wparam, LPARAM lparam) {
    // The calling thread gets a queue made if it has none, so posting to itself works from the
    // start. Another thread must already have one, or the call fails with ERROR_INVALID_THREAD_ID.
    auto q = thread_id == current_thread() ? current_queue() : queue_of(thread_id);
    if (!q || !post_to(q, MSG{nullptr, msg, wparam, lparam, now_ms(), cursor_now()})) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return FALSE;
    }
    return TRUE;
}

void PostQuitMessage(int exit_code) {
    auto q = current_queue();
    {
        std::lock_guard g(q->m);
        // A second call before WM_QUIT has been read only replaces the exit code; one WM_QUIT
        // comes out, not two.
        q->quit = true;
        q->quit_code = exit_code;
    }
    notify(*q);
}

namespace {

// Sends to another thread's window; `deadline` on the program clock.
bool send_across(HWND hwnd, DWORD thread, UINT msg, WPARAM wparam, LPARAM lparam, uint64_t deadline, LRESULT& result) {
    // Queues the message with the target and then loops, serving its own incoming messages until
    // the answer is in. If A sends to B while B sends to A, each serves the other's message from
    // this loop, and neither blocks the other.
    auto target = queue_of(thread);
    if (!target) return false;
    // The receiving thread may need a lock this one holds to answer.
    kestrova::lock_order::expect_none_held("a send to another thread's window");
    auto me = current_queue();
    auto rec = std::make_shared<SentMessage>();
    *rec = SentMessage{hwnd, msg, wparam, lparam, 0, false, false, false, me};
    {
        std::lock_guard g(target->m);
        if (!target->alive) return false;
        target->sent.push_back(rec);
    }
    notify(*target);
    for (;;) {
        serve_sent(*me);
        std::unique_lock lk(me->m);
        if (rec->done) {
            result = rec->result;
            return true;
        }
        // A message may have arrived after serve_sent returned and before the lock was taken. It
        // has to be served before sleeping, since its sender may be the very thread being waited
        // for.
        if (!me->sent.empty()) continue;
        uint64_t now = program_now();
        // Giving up does not call the message back: the target still holds it and may run it
        // later, with its result going into a record nobody reads.
        if (now >= deadline) return false;
        auto step = std::chrono::milliseconds(
            kestrova::clock::is_manual() ? 20 : std::min<uint64_t>(deadline - now, 60000));
        kestrova::clock::settle_thread();
        me->cv.wait_for(lk, step, [&] { return rec->done || !me->sent.empty(); });
    }
}

}  // namespace

LRESULT SendMessageA(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    if (hwnd == HWND_BROADCAST) {
        for (HWND h : top_levels()) SendMessageA(h, msg, wparam, lparam);
        return 0;
    }
    DWORD thread = window_thread(hwnd);
    if (!thread) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // Within one thread this is a plain call that bypasses the queue. The message never enters the
    // serving stack, so it does not change what InSendMessage reports.
    if (thread == current_thread()) return call_proc(hwnd, msg, wparam, lparam);
    LRESULT r = 0;
    send_across(hwnd, thread, msg, wparam, lparam, UINT64_MAX, r);
    return r;
}

// The time limit applies only across threads; on the same thread the procedure runs to its end.
// The result is written only on success, and the pointer may be null.
LRESULT SendMessageTimeoutA(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam, UINT, UINT timeout_ms,
                            DWORD_PTR* result) {
    DWORD thread = window_thread(hwnd);
    if (!thread) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    LRESULT r = 0;
    if (thread == current_thread()) {
        r = call_proc(hwnd, msg, wparam, lparam);
    } else if (!send_across(hwnd, thread, msg, wparam, lparam, program_now() + timeout_ms, r)) {
        SetLastError(ERROR_TIMEOUT);
        return 0;
    }
    if (result) *result = static_cast<DWORD_PTR>(r);
    return 1;
}

BOOL SendNotifyMessageA(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    DWORD thread = window_thread(hwnd);
    if (!thread) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (thread == current_thread()) {
        call_proc(hwnd, msg, wparam, lparam);
        return TRUE;
    }
    auto target = queue_of(thread);
    if (!target) return FALSE;
    // The record has no sender and is marked notify, so complete returns at once for it and the
    // procedure's result is dropped.
    auto rec = std::make_shared<SentMessage>();
    *rec = SentMessage{hwnd, msg, wparam, lparam, 0, false, false, true, nullptr};
    {
        std::lock_guard g(target->m);
        target->sent.push_back(rec);
    }
    notify(*target);
    return TRUE;
}

// Tells about the innermost message being served. It stays TRUE after ReplyMessage, because only
// the notify mark is checked.
BOOL InSendMessage() {
    auto q = current_queue();
    return !q->serving.empty() && !q->serving.back()->notify ? TRUE : FALSE;
}

// Releases the waiting sender while the procedure carries on. Fails when nothing is being served,
// when a reply was already given, or when nobody waits for one.
BOOL ReplyMessage(LRESULT result) {
    auto q = current_queue();
    if (q->serving.empty() || q->serving.back()->replied || q->serving.back()->notify) return FALSE;
    complete(q->serving.back(), result);
    return TRUE;
}

BOOL PeekMessageA(LPMSG msg, HWND hwnd, UINT lo, UINT hi, UINT remove) {
    auto q = current_queue();
    MSG m{};
    if (!peek_one(*q, m, hwnd, lo, hi, remove)) return FALSE;
    if (any_hooks()) run_getmessage_hook(m, remove & PM_REMOVE);
    if (msg) *msg = m;
    return TRUE;
}

BOOL GetMessageA(LPMSG msg, HWND hwnd, UINT lo, UINT hi) {
    // Messages for another thread's window never enter this queue, so waiting with such a filter
    // would not end. The -1 returned counts as true in a plain loop condition, so callers have to
    // test for it.
    if (hwnd && hwnd != reinterpret_cast<HWND>(static_cast<intptr_t>(-1)) && window_thread(hwnd) != current_thread()) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return -1;
    }
    auto q = current_queue();
    MSG m{};
    for (;;) {
        uint64_t seen = seq_of(*q);
        if (peek_one(*q, m, hwnd, lo, hi, PM_REMOVE)) break;
        wait_for_change(*q, seen, UINT64_MAX);
    }
    if (any_hooks()) run_getmessage_hook(m, PM_REMOVE);
    if (msg) *msg = m;
    return m.message == WM_QUIT ? FALSE : TRUE;
}

BOOL WaitMessage() {
    auto q = current_queue();
    for (;;) {
        uint64_t seen = seq_of(*q);
        MSG m;
        // Peeks without removing, so the message that ends the wait is still there for the caller
        // to read.
        if (peek_one(*q, m, nullptr, 0, 0, PM_NOREMOVE)) return TRUE;
        wait_for_change(*q, seen, UINT64_MAX);
    }
}

namespace {
thread_local uint64_t t_dispatched = 0;
}  // namespace

uint64_t kestrova::ui::messages_dispatched() { return t_dispatched; }

LRESULT DispatchMessageA(const MSG* msg) {
    if (!msg) return 0;
    // Counted before the handler runs, and also for timer callbacks and messages without a window.
    // A caller that read 7 before its dispatch reads 8 after it, or 10 if a loop inside the
    // handler dispatched two more.
    ++t_dispatched;
    // A timer with a callback goes straight to it and not to the window procedure, which is also
    // how a thread timer without a window gets handled.
    if (msg->message == WM_TIMER && msg->lParam) {
        auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
        proc(msg->hwnd, WM_TIMER, msg->wParam, now_ms());
        return 0;
    }
    if (!msg->hwnd) return 0;
    return call_proc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

// Reports what is waiting now, without serving or removing it. Both words of the result carry the
// same bits, limited to the flags asked for; nothing is remembered from one call to the next.
DWORD GetQueueStatus(UINT flags) {
    auto q = current_queue();
    UINT have = 0;
    {
        std::lock_guard g(q->m);
        if (!q->posted.empty() || q->quit) have |= QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
        if (!q->sent.empty()) have |= QS_SENDMESSAGE;
        for (const InputEvent& e : q->input)
            have |= e.message == WM_MOUSEMOVE                                 ? QS_MOUSEMOVE
                    : (e.message >= WM_KEYFIRST && e.message <= WM_KEYLAST) ? QS_KEY
                                                                             : QS_MOUSEBUTTON;
        uint64_t now = program_now();
        for (const Timer& t : q->timers)
            if (t.due <= now) have |= QS_TIMER;
    }
    {
        Guard g(wm().mutex);
        if (find_paint_window(q->thread, nullptr)) have |= QS_PAINT;
    }
    have &= flags;
    return (have << 16) | have;
}

BOOL GetInputState() { return (GetQueueStatus(QS_INPUT) & 0xFFFF) ? TRUE : FALSE; }

DWORD MsgWaitForMultipleObjectsEx(DWORD count, const HANDLE* handles, DWORD timeout_ms, DWORD wake_mask, DWORD flags) {
    auto q = current_queue();
    // Sent messages are served before the test, so other threads get their answers even if this
    // wait goes on.
    auto has_input = [&] {
        serve_sent(*q);
        return (GetQueueStatus(wake_mask) & 0xFFFF) != 0;
    };
    // Without handles this is an ordinary queue wait. A timeout of 0 makes the deadline now: the
    // queue is checked once and WAIT_TIMEOUT follows if nothing is there.
    if (count == 0) {
        uint64_t deadline = timeout_ms == INFINITE ? UINT64_MAX : program_now() + timeout_ms;
        for (;;) {
            uint64_t seen = seq_of(*q);
            if (has_input()) return WAIT_OBJECT_0;
            if (program_now() >= deadline) return WAIT_TIMEOUT;
            wait_for_change(*q, seen, deadline);
        }
    }
    // Handles and the queue at once: the kernel wait ends when the queue
    // changes too, because posting wakes waiters of a thread in this wait.
    q->in_msg_wait = true;
    uint64_t deadline = timeout_ms == INFINITE ? UINT64_MAX : program_now() + timeout_ms;
    DWORD r;
    for (;;) {
        if (has_input()) {
            r = WAIT_OBJECT_0 + count;
            break;
        }
        uint64_t now = program_now();
        // Waits in slices of at most 50 ms, because due timers and pending paints are not part of
        // the wake test below and are found only by the next has_input. The inner min keeps the
        // subtraction from wrapping: deadline 1000 at 980 gives 20, at 1010 gives 0.
        DWORD slice = deadline == UINT64_MAX ? 50u : static_cast<DWORD>(std::min<uint64_t>(deadline - std::min(deadline, now), 50));
        std::vector<HANDLE> hs(handles, handles + count);
        r = kestrova::wait_handles(count, hs.data(), flags & MWMO_WAITALL, slice, [&] {
            // Only what the caller waits for: a posted message it leaves
            // alone must not turn a wait for sends into a spin.
            std::lock_guard g(q->m);
            return !q->sent.empty() || ((wake_mask & QS_POSTMESSAGE) && (!q->posted.empty() || q->quit)) ||
                   ((wake_mask & QS_INPUT) && !q->input.empty());
        });
        if (r == WAIT_OBJECT_0 + count) continue;  // look at the queue properly
        if (r != WAIT_TIMEOUT) break;
        // A slice that ran out is not yet the caller's timeout; the loop goes on until the
        // deadline itself has passed.
        if (program_now() >= deadline) break;
    }
    q->in_msg_wait = false;
    return r;
}

DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL wait_all, DWORD timeout_ms, DWORD wake_mask) {
    return MsgWaitForMultipleObjectsEx(count, handles, timeout_ms, wake_mask, wait_all ? MWMO_WAITALL : 0);
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse_ms, TIMERPROC proc) {
    if (hwnd && window_thread(hwnd) != current_thread()) {
        SetLastError(hwnd && window_thread(hwnd) ? ERROR_ACCESS_DENIED : ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // An interval of 0 becomes 10 ms, so a timer cannot be due again the moment it is read.
    elapse_ms = std::clamp(elapse_ms, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
    auto q = current_queue();
    UINT_PTR result;
    {
        std::lock_guard g(q->m);
        if (!hwnd) {
            // A thread timer: an existing id is replaced, id 0 makes a new one.
            bool known = false;
            for (const Timer& t : q->timers) known |= (!t.hwnd && t.id == id);
            // The counter is raised before use, so the first thread timer gets 0x7FF1. An id the
            // caller passed that matches no existing thread timer is replaced by the new one, so
            // the caller must keep the returned value for KillTimer.
            if (!known) id = ++q->next_thread_timer;
        }
        uint64_t due = program_now() + elapse_ms;
        auto it = std::find_if(q->timers.begin(), q->timers.end(),
                               [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
        // Replacing swaps interval and callback and starts a full new period, so time already run
        // on the old timer is lost.
        if (it != q->timers.end()) *it = Timer{hwnd, id, elapse_ms, due, proc};
        else q->timers.push_back(Timer{hwnd, id, elapse_ms, due, proc});
        result = hwnd ? (id ? id : 1) : id;
        // SetTimer(hwnd, 0, ...) is a valid timer whose id is 0; Windows returns 1.
    }
    notify(*q);
    return result;
}

// Searches only the calling thread's queue, so a timer has to be stopped by the thread that set
// it. Returns FALSE when no timer has both this window and this id.
BOOL KillTimer(HWND hwnd, UINT_PTR id) {
    auto q = current_queue();
    std::lock_guard g(q->m);
    auto it = std::find_if(q->timers.begin(), q->timers.end(), [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
    if (it == q->timers.end()) return FALSE;
    q->timers.erase(it);
    // A WM_TIMER already taken stays; none comes after the kill.
    return TRUE;
}
