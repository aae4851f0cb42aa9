#pragma once
// Help: WinHelp hands its request to the help host (the help viewer is
// built elsewhere; start-up installs it); the default answers FALSE. Context help (Shift+F1) is the frame's help mode
// (CFrameWnd::DoHelpMode); F1 asks the main window with WM_COMMANDHELP.
#include <string>

#include "platform/afx/afx_constants.h"
#include "platform/ui/ui_types.h"

BOOL WinHelpA(HWND hWndMain, LPCSTR lpszHelp, UINT uCommand, ULONG_PTR dwData);
inline BOOL WinHelp(HWND h, LPCSTR f, UINT c, ULONG_PTR d) { return WinHelpA(h, f, c, d); }

namespace kestrova::afx {

struct HelpRequest {
    HWND window = nullptr;
    std::string file;  // the help file's path as the program names it (may be empty)
    UINT command = HELP_CONTEXT;
    ULONG_PTR data = 0;
};
class HelpHost {
public:
    virtual ~HelpHost() = default;
    virtual BOOL ShowHelp(const HelpRequest&) { return FALSE; }
};

// The installed host, or the default one; never null.
HelpHost& GetHelpHost();
// Installs a host (null: the default again); the caller keeps it alive.
void SetHelpHost(HelpHost* host);

// The help context of the window at a screen point: WM_HELPHITTEST (lParam
// the point in the window's client coordinates) to that window, then to
// each parent in turn until one answers non-zero; 0 when none does.
DWORD help_context_at(POINT screen_point);

}  // namespace kestrova::afx
