/*
 * Looks up handlers in message maps and runs them, keeps the wait cursor's count, and applies
 * command state to menu items and controls. A command enters through OnCmdMsg, which has
 * find_entry search the object's map chain and then calls the entry found or, if only asked, names
 * the target. CCmdUI::DoUpdate uses the same path twice: first for an update rule, then, if none
 * settled the item, to ask whether a handler exists. The wait cursor's count and saved cursor are
 * shared by the whole program, so each begin needs its end.
 */
#include "platform/afx/cmd_target.h"

#include <atomic>

#include "platform/afx/wnd.h"
#include "platform/ui/cursor.h"
#include "platform/ui/menu.h"

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
    // The root of the chain: a lone terminator entry and no base map, which is where find_entry
    // stops.
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr, nullptr}};
    static const AFX_MSGMAP map = {nullptr, entries};
    return &map;
}
const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

namespace kestrova::afx {

namespace {
bool matches(const AFX_MSGMAP_ENTRY& e, UINT message, UINT code, UINT id) {
    // A registered message gets its number at run time, so the entry points to the variable
    // holding it. A variable still at 0 matches nothing.
    if (e.nMessage == AFX_REGISTERED_MESSAGE) return e.pRegistered && *e.pRegistered == message && message != 0;
    if (e.nMessage != message || e.nCode != code) return false;
    // An entry covers a range of ids, both ends included: nID 100 with nLastID 105 takes 100 to
    // 105. For other messages the id plays no part.
    if (message == WM_COMMAND || message == WM_NOTIFY) return id >= e.nID && id <= e.nLastID;
    return true;
}
}  // namespace

// Searches the most derived map first and returns the first match, so a derived class's entry
// hides a base class's entry for the same message. A null pfn ends each entry list.
const AFX_MSGMAP_ENTRY* find_entry(const AFX_MSGMAP* map, UINT message, UINT code, UINT id) {
    for (; map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e && e->pfn; ++e)
            if (matches(*e, message, code, id)) return e;
        // The root map links to nothing: its getter is null.
        if (map->pfnGetBaseMap == nullptr) break;
    }
    return nullptr;
}

namespace {
std::atomic<int> g_wait_count{0};
// Saved when the count goes from 0 to 1 and put back when the last request ends; nested requests
// leave it alone.
HCURSOR g_cursor_before_wait = nullptr;
}  // namespace

void do_wait_cursor(int step) {
    if (step > 0) {
        if (g_wait_count.fetch_add(1) == 0) g_cursor_before_wait = GetCursor();
        SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    } else if (step < 0) {
        int n = g_wait_count.load();
        // A lone End (more ends than begins) leaves the count at 0.
        while (n > 0 && !g_wait_count.compare_exchange_weak(n, n - 1)) {
        }
        // After a successful exchange n still holds the old count. From 2, n is 2 and the wait
        // cursor stays; from 1, the saved cursor returns, or the arrow if there was none.
        if (n <= 1) SetCursor(g_cursor_before_wait ? g_cursor_before_wait : LoadCursorA(nullptr, IDC_ARROW));
    } else if (g_wait_count.load() > 0) {
        SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    }
}

int wait_cursor_count() { return g_wait_count.load(); }

}  // namespace kestrova::afx

const AFX_MSGMAP_ENTRY* CCmdTarget::FindMessageEntry(UINT message, UINT nCode) const {
    return kestrova::afx::find_entry(GetMessageMap(), message, nCode, 0);
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    UINT message = WM_COMMAND;
    UINT code = static_cast<UINT>(nCode);
    // A notification packs its code in the low word and WM_NOTIFY in the high word. Code -2
    // arrives as 0xFFFE in the low word and is widened back to -2 below, to compare equal with the
    // map's entry.
    if (nCode != CN_UPDATE_COMMAND_UI && HIWORD(static_cast<DWORD>(nCode)) == WM_NOTIFY) {
        message = WM_NOTIFY;
        code = LOWORD(static_cast<DWORD>(nCode));
        // Notification codes are negative shorts sign-extended in NMHDR::code.
        code = static_cast<UINT>(static_cast<int>(static_cast<SHORT>(code)));
    }
    const AFX_MSGMAP_ENTRY* e = kestrova::afx::find_entry(GetMessageMap(), message, code, nID);
    if (e == nullptr) return FALSE;
    // A caller that passes a record only asks who would handle the command, so the handler must
    // not run.
    if (pHandlerInfo) {
        pHandlerInfo->pTarget = this;
        return TRUE;
    }
    AFX_MSGCALL call;
    call.message = message;
    call.nID = nID;
    call.nCode = nCode;
    call.pExtra = pExtra;
    if (message == WM_NOTIFY) {
        auto* notify = static_cast<AFX_NOTIFY*>(pExtra);
        // The handler gets the bare NMHDR and the result pointer, unpacked from the AFX_NOTIFY.
        call.pExtra = notify ? notify->pNMHDR : nullptr;
        call.pResult = notify ? notify->pResult : nullptr;
    }
    if (nCode == CN_UPDATE_COMMAND_UI) {
        auto* ui = static_cast<CCmdUI*>(pExtra);
        // Cleared before each rule, so a request to continue left by an earlier target doesn't
        // count for this one.
        if (ui) ui->m_bContinueRouting = FALSE;
        e->pfn(this, call);
        // A rule that calls ContinueRouting hands the item to the next target.
        return ui ? !ui->m_bContinueRouting : TRUE;
    }
    e->pfn(this, call);
    return call.handled;
}

void CCmdTarget::BeginWaitCursor() { kestrova::afx::do_wait_cursor(1); }
void CCmdTarget::EndWaitCursor() { kestrova::afx::do_wait_cursor(-1); }
void CCmdTarget::RestoreWaitCursor() { kestrova::afx::do_wait_cursor(0); }

CWaitCursor::CWaitCursor() { kestrova::afx::do_wait_cursor(1); }
CWaitCursor::~CWaitCursor() { kestrova::afx::do_wait_cursor(-1); }
void CWaitCursor::Restore() { kestrova::afx::do_wait_cursor(0); }

// ---- CCmdUI

void CCmdUI::Enable(BOOL bOn) {
    if (m_hMenu) {
        EnableMenuItem(m_hMenu, m_nIndex, MF_BYPOSITION | (bOn ? MF_ENABLED : (MF_DISABLED | MF_GRAYED)));
    } else if (m_pOther && m_pOther->GetSafeHwnd()) {
        // A control losing the focus as it is disabled hands it to the next one.
        if (!bOn && ::GetFocus() == m_pOther->m_hWnd) {
            if (CWnd* parent = m_pOther->GetParent()) parent->SendMessage(WM_NEXTDLGCTL, 0, FALSE);
        }
        m_pOther->EnableWindow(bOn);
    }
    m_bEnableChanged = TRUE;
}

void CCmdUI::SetCheck(int nCheck) {
    if (m_hMenu) {
        // A menu item is either checked or not, so a check of 2 shows as checked; a control below
        // gets the number itself.
        CheckMenuItem(m_hMenu, m_nIndex, MF_BYPOSITION | (nCheck ? MF_CHECKED : MF_UNCHECKED));
    } else if (m_pOther && m_pOther->GetSafeHwnd()) {
        m_pOther->SendMessage(BM_SETCHECK, static_cast<WPARAM>(nCheck), 0);
    }
}

void CCmdUI::SetRadio(BOOL bOn) { SetCheck(bOn ? 1 : 0); }

void CCmdUI::SetText(LPCSTR lpszText) {
    if (m_hMenu) {
        // ModifyMenuA sets the item's flags anew, so the grayed, disabled and checked bits are
        // read first and passed back with the text.
        const UINT state = GetMenuState(m_hMenu, m_nIndex, MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED | MF_CHECKED);
        ModifyMenuA(m_hMenu, m_nIndex, MF_BYPOSITION | MF_STRING | state, m_nID, lpszText);
    } else if (m_pOther && m_pOther->GetSafeHwnd()) {
        m_pOther->SetWindowText(lpszText);
    }
}

BOOL CCmdUI::DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler) {
    if (m_nID == 0 || pTarget == nullptr) return TRUE;
    m_bEnableChanged = FALSE;
    BOOL handled = pTarget->OnCmdMsg(m_nID, CN_UPDATE_COMMAND_UI, this, nullptr);
    // A rule that called Enable and then ContinueRouting returns FALSE here, but its choice stands
    // because m_bEnableChanged is set.
    if (!handled && bDisableIfNoHndler && !m_bEnableChanged) {
        AFX_CMDHANDLERINFO info;
        // Passing info makes this a question only: the command isn't run, and the item is enabled
        // exactly when a handler is found.
        Enable(pTarget->OnCmdMsg(m_nID, CN_COMMAND, this, &info));
    }
    return handled;
}
