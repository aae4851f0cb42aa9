#pragma once
// Hooks of the calling thread (or, with thread id 0, of every thread of the
// program): WH_MOUSE and WH_KEYBOARD run when a mouse or key message is
// about to be taken from the queue (a non-zero result discards it),
// WH_GETMESSAGE sees every message GetMessage/PeekMessage returns,
// WH_MSGFILTER runs in the menu and dialog loops (CallMsgFilter).
#include "platform/ui/ui_constants.h"
#include "platform/ui/ui_types.h"

HHOOK SetWindowsHookExA(int id, HOOKPROC proc, HINSTANCE module, DWORD thread_id);
inline HHOOK SetWindowsHookEx(int id, HOOKPROC proc, HINSTANCE module, DWORD thread_id) {
    return SetWindowsHookExA(id, proc, module, thread_id);
}
BOOL UnhookWindowsHookEx(HHOOK hook);
LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wparam, LPARAM lparam);
BOOL CallMsgFilterA(LPMSG msg, int code);
inline BOOL CallMsgFilter(LPMSG msg, int code) { return CallMsgFilterA(msg, code); }
