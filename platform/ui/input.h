#pragma once
// Focus, activation, capture, the cursor position and the key state.
#include "platform/ui/ui_constants.h"
#include "platform/ui/ui_types.h"

HWND SetFocus(HWND hwnd);
HWND GetFocus();
HWND SetActiveWindow(HWND hwnd);
HWND GetActiveWindow();
BOOL SetForegroundWindow(HWND hwnd);
HWND GetForegroundWindow();
HWND SetCapture(HWND hwnd);
BOOL ReleaseCapture();
HWND GetCapture();

BOOL ClipCursor(const RECT* rect);  // null: free again
BOOL GetClipCursor(LPRECT rect);
BOOL GetCursorPos(LPPOINT point);
BOOL SetCursorPos(int x, int y);

// High bit: down; low bit: toggled. GetKeyState follows the messages the
// thread has taken from its queue, GetAsyncKeyState the input as it comes.
SHORT GetKeyState(int vk);
SHORT GetAsyncKeyState(int vk);
BOOL GetKeyboardState(BYTE* state);  // 256 bytes

UINT GetDoubleClickTime();
BOOL SetDoubleClickTime(UINT ms);
