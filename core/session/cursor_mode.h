#pragma once
// The application's cursor mode shown on WM_SETCURSOR: 0 the arrow (and the
// window's default handling), 1 the program's hand (resource 140), 2 the
// four-headed arrow over a sound curve. The screens' mouse moves (lessons,
// the course choice) set the mode; each screen's OnSetCursor is one line
// calling this. The mode is kept in the session (session_host.h).
#include "platform/base/win_types.h"

class CWnd;

namespace kestrova::session {
enum CursorMode : int { kCursorArrow = 0, kCursorHand = 1, kCursorCurve = 2 };
int GetCursorMode();
// Sets the mode and, when it changed, the mode's cursor.
void SetCursorMode(int mode);
// TRUE when the mode's cursor was set (modes 1 and 2); mode 0 sets the
// arrow and answers the window's default handling.
BOOL ShowCursorMode(CWnd* window, CWnd* hit, UINT hitTest, UINT message);
}  // namespace kestrova::session
