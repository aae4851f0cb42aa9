/*
 * Ends full-screen video on user input by means of a mouse hook and a keyboard hook. Starting
 * stores a target window and installs both hooks; their callbacks swallow presses and post
 * WM_ENDFULLSCREEN to that target until the hooks are ended. The handles and target live in one
 * mutex-guarded state, where a non-null mouse handle means running.
 */
#include "platform/video/hook_module.h"

#include <mutex>

#include "platform/resources/library.h"
#include "platform/ui/cursor.h"
#include "platform/ui/hooks.h"
#include "platform/ui/ui.h"

namespace kestrova::video {

namespace {

struct HookState {
    std::mutex m;
    HHOOK mouse = nullptr, keyboard = nullptr;
    HWND target = nullptr;
};
HookState& state() {
    // Allocated once and not deleted, so the mutex stays valid for a callback that arrives during
    // program exit.
    static auto* s = new HookState;
    return *s;
}

void report() {
    HWND target;
    {
        std::lock_guard g(state().m);
        // The target is copied under the lock and the message posted after it is released, so the
        // lock is not held while posting.
        target = state().target;
    }
    if (target) PostMessageA(target, WM_ENDFULLSCREEN, 0, 0);
}

LRESULT mouse_hook(int code, WPARAM wparam, LPARAM lparam) {
    if (code < 0) return CallNextHookEx(nullptr, code, wparam, lparam);
    switch (static_cast<UINT>(wparam)) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    // The second press of a double click can arrive as its own message, so it is listed as a press
    // too.
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK:
    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
        report();
        // A nonzero result stops the message from reaching its window.
        return 1;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
    case WM_NCLBUTTONUP:
    case WM_NCRBUTTONUP:
        return 1;
    default:
        return CallNextHookEx(nullptr, code, wparam, lparam);
    }
}

LRESULT keyboard_hook(int code, WPARAM wparam, LPARAM lparam) {
    if (code < 0) return CallNextHookEx(nullptr, code, wparam, lparam);
    // Bit 31: the key is going up. Only a press reports; both are swallowed.
    if (!(static_cast<uint32_t>(lparam) & 0x80000000u)) report();
    return 1;
}

template <class F>
FARPROC proc(F f) {
    return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(f));
}

}  // namespace

BOOL StartHookMouseAndKeybord(HWND window) {
    if (!window || !IsWindow(window)) return FALSE;
    std::lock_guard g(state().m);
    state().target = window;
    if (state().mouse) return TRUE;  // already running: the new window hears it
    state().mouse = SetWindowsHookExA(WH_MOUSE, mouse_hook, nullptr, 0);
    state().keyboard = SetWindowsHookExA(WH_KEYBOARD, keyboard_hook, nullptr, 0);
    // Both hooks or neither: a mouse handle left behind would make IsHookActive report a
    // half-started state as running.
    if (!state().mouse || !state().keyboard) {
        if (state().mouse) UnhookWindowsHookEx(state().mouse);
        if (state().keyboard) UnhookWindowsHookEx(state().keyboard);
        state().mouse = state().keyboard = nullptr;
        state().target = nullptr;
        return FALSE;
    }
    // ShowCursor keeps a count. The early return above avoids a second hide, so the single show in
    // EndHookMouseAndKeybord balances it.
    ShowCursor(FALSE);
    return TRUE;
}

void EndHookMouseAndKeybord() {
    std::lock_guard g(state().m);
    if (!state().mouse) return;
    UnhookWindowsHookEx(state().mouse);
    UnhookWindowsHookEx(state().keyboard);
    state().mouse = state().keyboard = nullptr;
    state().target = nullptr;
    ShowCursor(TRUE);
}

BOOL IsHookActive() {
    std::lock_guard g(state().m);
    return state().mouse ? TRUE : FALSE;
}

void register_hook_module() {
    register_builtin_module("HookMsKb.dll", {
                                                {"StartHookMouseAndKeybord", proc<FnStartHook>(StartHookMouseAndKeybord)},
                                                {"EndHookMouseAndKeybord", proc<FnEndHook>(EndHookMouseAndKeybord)},
                                                {"IsHookActive", proc<FnIsHookActive>(IsHookActive)},
                                            });
}

}  // namespace kestrova::video
