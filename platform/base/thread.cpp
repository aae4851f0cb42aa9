/*
 * Runs thread bodies on detached std::threads and presents each one as a waitable handle.
 * CreateThread and start_worker both lead to start, which makes the shared ThreadObject and its
 * handle before it launches run_thread. That function waits for a resume if asked to, calls the
 * body and the end hooks, abandons the mutexes still owned, and last of all marks the object
 * finished. Once the thread is running, the object's state changes only inside change_wait_state,
 * so waiters notice.
 */
#include "platform/base/thread.h"

#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/base/clock.h"
#include "platform/base/last_error.h"
#include "platform/base/sync.h"

namespace {

// Starts at 1 because a t_thread_id of 0 means that no id has been assigned yet.
std::atomic<DWORD> g_next_thread_id{1};
thread_local DWORD t_thread_id = 0;

// finished_ never goes back to false and acquire is not overridden, so one thread end satisfies
// every wait on the handle, early or late.
class ThreadObject : public kestrova::WaitableObject {
public:
    bool is_signaled_for(DWORD) const override { return finished_; }
    bool finished_ = false;
    bool suspended_ = false;
    DWORD exit_code_ = STILL_ACTIVE;
    DWORD id_ = 0;
};

thread_local std::vector<void (*)()> t_at_end;

// Holding self by shared_ptr keeps the object alive when the creator closes its handle while the
// thread still runs.
void run_thread(std::shared_ptr<ThreadObject> self, std::function<DWORD()> body, bool counted) {
    t_thread_id = self->id_;
    kestrova::clock::adopt_thread_start(counted);
    if (self->suspended_) {  // read before any ResumeThread: set before the thread started
        // Waits for ResumeThread through the same waits as everything else.
        struct Resumed : kestrova::WaitableObject {
            std::shared_ptr<ThreadObject> thread;
            bool is_signaled_for(DWORD) const override { return !thread->suspended_; }
        };
        auto gate = std::make_shared<Resumed>();
        gate->thread = self;
        HANDLE gate_handle = kestrova::make_handle(gate);
        WaitForSingleObject(gate_handle, INFINITE);
        CloseHandle(gate_handle);
    }

    const DWORD code = body();
    // A hook must not register a new one here, since push_back could invalidate the iterators of
    // this loop.
    for (void (*fn)() : t_at_end) fn();
    // Abandon first, so a waiter woken by the end of the thread finds its
    // mutexes free.
    kestrova::detail::abandon_owned_mutexes();
    // Both fields change in one step, so a waiter that sees the end also reads the final exit
    // code.
    kestrova::change_wait_state([&] {
        self->exit_code_ = code;
        self->finished_ = true;
    });
}

HANDLE start(std::function<DWORD()> body, bool suspended, DWORD* thread_id) {
    auto object = std::make_shared<ThreadObject>();
    object->id_ = g_next_thread_id.fetch_add(1);
    object->suspended_ = suspended;
    HANDLE handle = kestrova::make_handle(object);
    const bool counted = kestrova::clock::note_thread_starting();
    try {
        std::thread(run_thread, object, std::move(body), counted).detach();
    } catch (const std::system_error&) {
        // No thread exists to adopt the start noted above, so it is taken back here.
        if (counted) kestrova::clock::thread_start_failed();
        CloseHandle(handle);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (thread_id) *thread_id = object->id_;
    return handle;
}

}  // namespace

namespace kestrova {
void at_thread_end(void (*fn)()) {
    for (void (*f)() : t_at_end)
        if (f == fn) return;
    t_at_end.push_back(fn);
}
}  // namespace kestrova

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE start_routine, LPVOID parameter,
                    DWORD flags, LPDWORD thread_id) {
    if (!start_routine) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return start([start_routine, parameter] { return start_routine(parameter); }, (flags & CREATE_SUSPENDED) != 0,
                 thread_id);
}

DWORD ResumeThread(HANDLE thread) {
    // The cast gives null both for a handle that is not open and for one of another kind, such as
    // an event.
    auto t = std::dynamic_pointer_cast<ThreadObject>(kestrova::object_from_handle(thread));
    if (!t) {
        SetLastError(ERROR_INVALID_HANDLE);
        return static_cast<DWORD>(-1);
    }
    DWORD previous = 0;
    kestrova::change_wait_state([&] {
        previous = t->suspended_ ? 1 : 0;
        t->suspended_ = false;
    });
    return previous;
}

DWORD GetCurrentThreadId() {
    // Threads not launched by start draw an id from the same counter on their first call.
    if (t_thread_id == 0) t_thread_id = g_next_thread_id.fetch_add(1);
    return t_thread_id;
}

HANDLE GetCurrentThread() { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(-2)); }

BOOL GetExitCodeThread(HANDLE thread, LPDWORD exit_code) {
    auto t = std::dynamic_pointer_cast<ThreadObject>(kestrova::object_from_handle(thread));
    if (!t || !exit_code) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    kestrova::change_wait_state([&] { *exit_code = t->exit_code_; });
    return TRUE;
}

BOOL SetThreadPriority(HANDLE, int) { return TRUE; }

namespace kestrova {
HANDLE start_worker(std::function<DWORD()> body, DWORD* thread_id) {
    if (!body) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return start(std::move(body), false, thread_id);
}
}  // namespace kestrova
