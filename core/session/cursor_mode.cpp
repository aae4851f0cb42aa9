/*
 * Maps the cursor mode held by the session host to a cursor handle. SetCursorMode stores a mode
 * and shows its cursor at once; ShowCursorMode shows the stored one again on each WM_SETCURSOR, as
 * Windows asks anew when the mouse moves.
 */
#include "core/session/cursor_mode.h"

#include "core/session/session_host.h"
#include "platform/afx/app.h"
#include "platform/afx/wnd.h"
#include "platform/ui/cursor.h"

namespace kestrova::session {
namespace {
constexpr UINT kHandCursorId = 140;
// Outside a run (tests of a lone screen) the default session keeps it.
int& ModeSlot() { return GetSessionHost().CursorKind(); }

HCURSOR CursorOf(int mode) {
    if (mode == kCursorHand) {
        if (HCURSOR own = GetSessionHost().ProgramCursor()) return own;
        HCURSOR hand = ::LoadCursorA(AfxGetResourceHandle(), MAKEINTRESOURCEA(kHandCursorId));
        // The resource module can differ from the program's own, so both are searched before the
        // arrow stands in.
        if (!hand) hand = ::LoadCursorA(AfxGetInstanceHandle(), MAKEINTRESOURCEA(kHandCursorId));
        return hand ? hand : LoadCursor(nullptr, IDC_ARROW);
    }
    if (mode == kCursorCurve) {
        // The left-right arrow start-up loads for the sound curves.
        if (HCURSOR own = GetSessionHost().ResizeCursor()) return own;
        return LoadCursor(nullptr, IDC_SIZEWE);
    }
    return LoadCursor(nullptr, IDC_ARROW);
}
}  // namespace

int GetCursorMode() { return ModeSlot(); }

void SetCursorMode(int mode) {
    // A reference into the host, so the assignment below changes the stored mode itself.
    int& slot = ModeSlot();
    if (slot == mode) return;
    slot = mode;
    SetCursor(CursorOf(mode));
}

BOOL ShowCursorMode(CWnd* window, CWnd* hit, UINT hitTest, UINT message) {
    const int mode = GetCursorMode();
    if (mode == kCursorHand || mode == kCursorCurve) {
        SetCursor(CursorOf(mode));
        return TRUE;
    }
    // The arrow comes first because the default handling may replace it, for example with a sizing
    // arrow on a border.
    SetCursor(CursorOf(kCursorArrow));
    if (!window) return FALSE;
    return static_cast<BOOL>(window->DefWindowProc(
        WM_SETCURSOR, reinterpret_cast<WPARAM>(hit ? hit->GetSafeHwnd() : nullptr), MAKELPARAM(hitTest, message)));
}
}  // namespace kestrova::session
