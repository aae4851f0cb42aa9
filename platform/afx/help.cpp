/*
 * Finds the help context under a screen point by asking the window there and then its parents, and
 * turns WinHelpA calls into requests for the installed help host.
 */
#include "platform/afx/help.h"

#include "platform/ui/ui.h"
#include "platform/base/host_slot.h"

namespace kestrova::afx {

namespace {
kestrova::HostSlot<HelpHost> g_help_host;
}  // namespace

HelpHost& GetHelpHost() { return g_help_host.get(); }
void SetHelpHost(HelpHost* host) { g_help_host.set(host); }

DWORD help_context_at(POINT screen_point) {
    for (HWND h = WindowFromPoint(screen_point); h; h = GetParent(h)) {
        POINT client = screen_point;
        ScreenToClient(h, &client);
        const LRESULT context = SendMessageA(h, WM_HELPHITTEST, 0, MAKELPARAM(client.x, client.y));
        if (context != 0) return static_cast<DWORD>(context);
        // The climb stops at the first window that is not a child, because GetParent would give
        // its owner, which need not lie under the point.
        if (!(GetWindowLongA(h, GWL_STYLE) & WS_CHILD)) break;
    }
    return 0;
}

}  // namespace kestrova::afx

BOOL WinHelpA(HWND hWndMain, LPCSTR lpszHelp, UINT uCommand, ULONG_PTR dwData) {
    kestrova::afx::HelpRequest r;
    r.window = hWndMain;
    // A std::string cannot be made from a null pointer.
    r.file = lpszHelp ? lpszHelp : "";
    r.command = uCommand;
    r.data = dwData;
    return kestrova::afx::GetHelpHost().ShowHelp(r);
}
