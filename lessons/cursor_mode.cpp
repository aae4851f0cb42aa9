/*
 * Keeps one cursor mode for the program and turns it into a Windows cursor. The mode lives in the
 * application object, or in a local variable when there is none, and reading and setting share
 * that slot. Setting a different mode changes the cursor at once. The WM_SETCURSOR helper then
 * applies it again, as Windows asks for the cursor whenever the mouse moves.
 */
#include "lessons/cursor_mode.h"

#include "app/app.h"
#include "platform/afx/app.h"
#include "platform/afx/wnd.h"
#include "platform/ui/cursor.h"

namespace kestrova::lessons {
namespace {
constexpr UINT kHandCursorId = 140;
// Outside a run (tests of a lone screen) the mode lives here.
int g_modeWithoutApp = kCursorArrow;

int& ModeSlot() {
    CPravettoApp* app = GetPravettoApp();
    return app ? app->m_nCursorKind : g_modeWithoutApp;
}

HCURSOR CursorOf(int mode) {
    if (mode == kCursorHand) {
        CPravettoApp* app = GetPravettoApp();
        if (app && app->m_hProgramCursor) return app->m_hProgramCursor;
        // The resource module is searched before the program's own instance; the arrow is the last
        // resort.
        HCURSOR hand = ::LoadCursorA(AfxGetResourceHandle(), MAKEINTRESOURCEA(kHandCursorId));
        if (!hand) hand = ::LoadCursorA(AfxGetInstanceHandle(), MAKEINTRESOURCEA(kHandCursorId));
        return hand ? hand : LoadCursor(nullptr, IDC_ARROW);
    }
    if (mode == kCursorCurve) {
        // The left-right arrow start-up loads for the sound curves.
        CPravettoApp* app = GetPravettoApp();
        if (app && app->m_hResizeCursor) return app->m_hResizeCursor;
        return LoadCursor(nullptr, IDC_SIZEWE);
    }
    return LoadCursor(nullptr, IDC_ARROW);
}
}  // namespace

int GetCursorMode() { return ModeSlot(); }

void SetCursorMode(int mode) {
    int& slot = ModeSlot();
    if (slot == mode) return;
    slot = mode;
    SetCursor(CursorOf(mode));
}

BOOL ShowCursorMode(CWnd* window, CWnd* hit, UINT hitTest, UINT message) {
    const int mode = GetCursorMode();
    if (mode == kCursorHand || mode == kCursorCurve) {
        SetCursor(CursorOf(mode));
        // TRUE ends the message here, so default processing cannot replace the hand or curve
        // cursor.
        return TRUE;
    }
    SetCursor(CursorOf(kCursorArrow));
    if (!window) return FALSE;
    return static_cast<BOOL>(window->DefWindowProc(
        WM_SETCURSOR, reinterpret_cast<WPARAM>(hit ? hit->GetSafeHwnd() : nullptr), MAKELPARAM(hitTest, message)));
}
}  // namespace kestrova::lessons
