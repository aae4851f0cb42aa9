#pragma once
// CCmdTarget: the base of every object that handles commands and messages
// through a message map; CCmdUI: the state an update rule sets for one
// command (enabled, checked, text) on whatever shows it.
#include "platform/afx/message_map.h"
#include "platform/base/object.h"

struct AFX_CMDHANDLERINFO {
    CCmdTarget* pTarget = nullptr;
};

class CCmdTarget : public CObject {
    DECLARE_DYNAMIC(CCmdTarget)
public:
    CCmdTarget() = default;
    ~CCmdTarget() override = default;

    // Finds a command handler (nCode CN_COMMAND or a control notification),
    // an update rule (CN_UPDATE_COMMAND_UI, pExtra a CCmdUI*) or a
    // notification handler (MAKELONG(code, WM_NOTIFY), pExtra an
    // AFX_NOTIFY*) in this object's map; with pHandlerInfo only asks.
    // Derived targets extend the search to other objects (views to their
    // document, frames to their active view and the application).
    virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo);

    void BeginWaitCursor();
    void EndWaitCursor();
    void RestoreWaitCursor();

    // The entry of the map chain matching a window message (or a reflected
    // one), or null.
    const AFX_MSGMAP_ENTRY* FindMessageEntry(UINT message, UINT nCode = 0) const;

    static const AFX_MSGMAP* GetThisMessageMap();
    virtual const AFX_MSGMAP* GetMessageMap() const;
};

// What a notification handler receives through OnCmdMsg.
struct AFX_NOTIFY {
    LRESULT* pResult;
    NMHDR* pNMHDR;
};

class CCmdUI {
public:
    virtual ~CCmdUI() = default;
    virtual void Enable(BOOL bOn = TRUE);
    virtual void SetCheck(int nCheck = 1);
    virtual void SetRadio(BOOL bOn = TRUE);
    virtual void SetText(LPCSTR lpszText);
    // Runs the target's update rule for m_nID; with no rule and
    // bDisableIfNoHndler, disables the item when no handler exists either.
    BOOL DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler);

    UINT m_nID = 0;
    UINT m_nIndex = 0;
    UINT m_nIndexMax = 0;
    HMENU m_hMenu = nullptr;       // a menu item's menu
    CWnd* m_pOther = nullptr;      // a control bar's control
    BOOL m_bEnableChanged = FALSE;
    BOOL m_bContinueRouting = FALSE;
    void ContinueRouting() { m_bContinueRouting = TRUE; }
};

// The update rule's answer for a command about to run: nothing is shown,
// only whether the command is enabled.
class CTestCmdUI : public CCmdUI {
public:
    void Enable(BOOL bOn = TRUE) override {
        m_bEnabled = bOn;
        m_bEnableChanged = TRUE;
    }
    void SetCheck(int) override {}
    void SetRadio(BOOL) override {}
    void SetText(LPCSTR) override {}
    BOOL m_bEnabled = TRUE;
};

// The wait cursor for the length of a scope.
class CWaitCursor {
public:
    CWaitCursor();
    ~CWaitCursor();
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
    void Restore();
};

namespace kestrova::afx {
// Walks a map chain for an entry; shared by window and command dispatch.
const AFX_MSGMAP_ENTRY* find_entry(const AFX_MSGMAP* map, UINT message, UINT code, UINT id);
// The wait-cursor count (never below 0) and the step that changes it:
// +1 shows the wait cursor, -1 ends one request, 0 shows it again when
// the count is above 0.
void do_wait_cursor(int step);
int wait_cursor_count();
}  // namespace kestrova::afx
