#pragma once
// "HookMsKb.dll", the mouse and keyboard hook of full-screen video, as a
// built-in module over the program-wide hooks: while started, a key or
// mouse button press is swallowed and posts WM_ENDFULLSCREEN (WM_USER+32)
// to the window given; releases are swallowed too, moves pass; the pointer
// is hidden. Start-up and test fixtures register it explicitly.
#include "platform/base/win_types.h"
#include "platform/ui/ui_types.h"

#define WM_ENDFULLSCREEN (WM_USER + 32)

namespace kestrova::video {

using FnStartHook = BOOL (*)(HWND window);
using FnEndHook = void (*)();
using FnIsHookActive = BOOL (*)();

void register_hook_module();

// The module's entries, for callers inside the platform.
BOOL StartHookMouseAndKeybord(HWND window);
void EndHookMouseAndKeybord();
BOOL IsHookActive();

}  // namespace kestrova::video
