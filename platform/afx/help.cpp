#include "platform/afx/help.h"

#include <mutex>

#include "platform/ui/ui.h"

namespace kestrova::afx {

namespace {
std::mutex g_lock;
HelpService& service() {
    static HelpService s;
    return s;
}
}  // namespace

HelpService set_help_service(HelpService s) {
    std::lock_guard g(g_lock);
    HelpService previous = std::move(service());
    service() = std::move(s);
    return previous;
}

DWORD help_context_at(POINT screen_point) {
    for (HWND h = WindowFromPoint(screen_point); h; h = GetParent(h)) {
        POINT client = screen_point;
        ScreenToClient(h, &client);
        const LRESULT context = SendMessageA(h, WM_HELPHITTEST, 0, MAKELPARAM(client.x, client.y));
        if (context != 0) return static_cast<DWORD>(context);
        if (!(GetWindowLongA(h, GWL_STYLE) & WS_CHILD)) break;
    }
    return 0;
}

}  // namespace kestrova::afx

BOOL WinHelpA(HWND hWndMain, LPCSTR lpszHelp, UINT uCommand, ULONG_PTR dwData) {
    kestrova::afx::HelpService s;
    {
        std::lock_guard g(kestrova::afx::g_lock);
        s = kestrova::afx::service();
    }
    if (!s) return FALSE;
    kestrova::afx::HelpRequest r;
    r.window = hWndMain;
    r.file = lpszHelp ? lpszHelp : "";
    r.command = uCommand;
    r.data = dwData;
    return s(r);
}
