/*
 * Keeps one program-wide list of hook procedures and runs them for the input and message code.
 * SetWindowsHookExA puts a hook at the front; a run starts at the newest hook that matches the
 * kind and the thread, and older hooks run only if that one calls CallNextHookEx. The list has its
 * own mutex, released before a procedure is called, so a hook may itself install, remove or chain
 * hooks.
 */
#include <algorithm>
#include <atomic>

#include "platform/base/last_error.h"
#include "platform/ui/wm_internal.h"

namespace kestrova::ui::detail {

namespace {
struct Hook {
    HHOOK handle;
    int id;
    HOOKPROC proc;
    DWORD thread;  // 0: every thread
};

struct Hooks {
    std::mutex m;
    std::vector<Hook> chain;  // newest first, as Windows calls them
    uintptr_t next = 0x50000;
    // Mirrors the chain's length, so any_hooks can answer without taking the mutex.
    std::atomic<int> count{0};
};
Hooks& hooks() {
    static Hooks h;
    return h;
}

bool applies(const Hook& h, int id, DWORD thread) { return h.id == id && (h.thread == 0 || h.thread == thread); }

// The first hook of `id` for this thread after `after` (null: from the start).
HOOKPROC next_hook(int id, HHOOK after, HHOOK* which) {
    std::lock_guard g(hooks().m);
    DWORD thread = current_thread();
    auto& c = hooks().chain;
    auto it = c.begin();
    if (after) {
        it = std::find_if(c.begin(), c.end(), [&](const Hook& h) { return h.handle == after; });
        // A hook that was removed has no place in the chain to go on from, so the chain ends here.
        if (it == c.end()) return nullptr;
        ++it;
    }
    for (; it != c.end(); ++it)
        if (applies(*it, id, thread)) {
            *which = it->handle;
            return it->proc;
        }
    return nullptr;
}

// Which hook is running on this thread, so CallNextHookEx without a handle still works.
thread_local std::vector<HHOOK> t_running;

LRESULT call_chain(int id, HHOOK after, int code, WPARAM wparam, LPARAM lparam) {
    HHOOK which = nullptr;
    HOOKPROC proc = next_hook(id, after, &which);
    if (!proc) return 0;
    // A stack, because a procedure may cause another hook to run on the same thread; the innermost
    // one is at the back.
    t_running.push_back(which);
    LRESULT r = proc(code, wparam, lparam);
    t_running.pop_back();
    return r;
}

int id_of(HHOOK hook) {
    std::lock_guard g(hooks().m);
    for (const Hook& h : hooks().chain)
        if (h.handle == hook) return h.id;
    // Stands for "not in the chain"; CallNextHookEx tests for it and returns 0.
    return 0x7fffffff;
}
}  // namespace

bool any_hooks() { return hooks().count.load() > 0; }

bool run_input_hook(int id, int code, WPARAM wparam, LPARAM lparam) {
    if (!any_hooks()) return false;
    return call_chain(id, nullptr, code, wparam, lparam) != 0;
}

void run_getmessage_hook(MSG& msg, UINT remove) {
    // The result is ignored, but the hook gets a pointer to the message itself and can change it
    // in place.
    call_chain(WH_GETMESSAGE, nullptr, HC_ACTION, remove, reinterpret_cast<LPARAM>(&msg));
}

}  // namespace kestrova::ui::detail

using namespace kestrova::ui::detail;

HHOOK SetWindowsHookExA(int id, HOOKPROC proc, HINSTANCE, DWORD thread_id) {
    if (!proc || (id != WH_MOUSE && id != WH_KEYBOARD && id != WH_GETMESSAGE && id != WH_MSGFILTER &&
                  id != WH_CALLWNDPROC)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::lock_guard g(hooks().m);
    HHOOK h = reinterpret_cast<HHOOK>(hooks().next);
    // Handles count up (0x50000, 0x50004, ...) and are not reused after an unhook.
    hooks().next += 4;
    hooks().chain.insert(hooks().chain.begin(), Hook{h, id, proc, thread_id});
    ++hooks().count;
    return h;
}

BOOL UnhookWindowsHookEx(HHOOK hook) {
    std::lock_guard g(hooks().m);
    auto& c = hooks().chain;
    auto it = std::find_if(c.begin(), c.end(), [&](const Hook& h) { return h.handle == hook; });
    if (it == c.end()) {
        SetLastError(ERROR_INVALID_HOOK_HANDLE);
        return FALSE;
    }
    c.erase(it);
    --hooks().count;
    return TRUE;
}

LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wparam, LPARAM lparam) {
    if (!hook && !t_running.empty()) hook = t_running.back();
    int id = id_of(hook);
    if (id == 0x7fffffff) return 0;
    return call_chain(id, hook, code, wparam, lparam);
}

BOOL CallMsgFilterA(LPMSG msg, int code) {
    if (!msg || !any_hooks()) return FALSE;
    return call_chain(WH_MSGFILTER, nullptr, code, 0, reinterpret_cast<LPARAM>(msg)) ? TRUE : FALSE;
}
