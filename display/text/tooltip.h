#pragma once
// ToolTip: the system's own tip window. Its owner registers tools (child
// windows, each with a fixed text or asking the window each time), relays
// its mouse, keyboard and timer messages, and the tip decides from them when
// to show, follow, refresh and hide itself.
#include <map>

#include "platform/afx/wnd.h"
#include "platform/base/cstring.h"

// Sent to a tool window that asks: wParam = CString* to fill with the current
// tip text (it holds the previous answer), lParam = the tool's handle. An
// empty answer shows no tip.
constexpr UINT WM_GETTOOLTIPTEXT = WM_USER + 33;

class ToolTip : public CWnd {
public:
    // alignment 0 left, 2 right, any other value centred. Screens and the
    // task bar pass the interface language and 1.
    ToolTip(int languageIndex, int alignment);
    ~ToolTip() override;

    BOOL Create(CWnd* owner, DWORD style);
    // Registers the window or replaces its tool; text (LPCSTR)-1 makes the
    // tool ask its window (WM_GETTOOLTIPTEXT).
    void AddTool(CWnd* window, LPCSTR text);
    void Activate(BOOL active);
    // The owner calls it for every message it pretranslates for itself and
    // its children.
    void RelayEvent(const MSG* msg);

    // The delays (ms).
    static constexpr int kShowDelay = 300;
    static constexpr int kReshowDelay = 200;
    static constexpr int kDisplayTime = 20000;
    static constexpr int kPollPeriod = 200;
    static constexpr COLORREF kBackground = 0xDFFFFF;

    HWND GetCurrentTool() const { return m_hCurrentTool; }
    UINT GetAlignment() const { return m_nAlignment; }

protected:
    afx_msg void OnPaint();
    afx_msg void OnNcPaint();
    afx_msg LRESULT OnSetText(WPARAM wParam, LPARAM lParam);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    struct Tool {
        HWND hwnd = nullptr;
        BOOL ask = FALSE;
        CString text;
    };
    HWND ToolAt(POINT p) const;
    void Hide();
    void StopDelay();
    void StartDelay(POINT p, HWND tool, int delay);
    void Show(HWND tool, int x, int y, const CString* text = nullptr);
    BOOL AskText(Tool& tool);

    BYTE m_bActive = 1;
    HWND m_hCurrentTool = nullptr;
    BYTE m_bIdle = 1;
    int m_nShowDelay = kShowDelay;
    int m_nReshowDelay = kReshowDelay;
    UINT_PTR m_nDelayTimer = 0;
    int m_nDisplayTime = kDisplayTime;
    UINT_PTR m_nDisplayTimer = 0;
    UINT_PTR m_nPollTimer = 0;
    int m_nMargin = 0;
    UINT m_nAlignment = 1;
    POINT m_lastPoint{0, 0};
    std::map<HWND, Tool> m_tools;
};
