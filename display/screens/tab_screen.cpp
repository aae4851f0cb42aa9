/*
 * Runs a container screen whose tab slots follow its range of button commands. SetContext clones
 * the context and makes the first tab, Layout loads the screen file and places the current tab in
 * the tab area, and OnTabCommand turns a button command into SelectTab, which makes missing tabs
 * and swaps the visible one. Activation, title, context and translation calls go to the tab at
 * m_nCurrent, so that index must be -1 or point to a filled slot. A tab with a window ends with
 * that window; one without is deleted here.
 */
#include "display/screens/tab_screen.h"

#include "core/config/context.h"
#include "core/config/course_config.h"
#include "display/screens/sprite.h"
#include "display/screens/sprite_button.h"
#include "display/widgets/information.h"
#include "display/widgets/title_strip.h"
#include "platform/afx/frame_wnd.h"
#include "platform/afx/message_map.h"
#include "platform/afx/win_thread.h"
#include "platform/fs/archive.h"
#include "platform/base/exceptions.h"

IMPLEMENT_SERIAL(CVueAOnglet, CVueSprite, 1)

BEGIN_MESSAGE_MAP(CVueAOnglet, CVueSprite)
ON_WM_DESTROY()
END_MESSAGE_MAP()

namespace {
// The command that asks the frame to go back.
constexpr UINT kCommandBack = 3784;
}  // namespace

CVueAOnglet::CVueAOnglet() : CVueAOnglet("", 0, 0) {}

CVueAOnglet::CVueAOnglet(LPCTSTR name, UINT firstCommand, UINT lastCommand)
    : CVueSprite(name, IDD_SCREEN_FORM), m_nFirstCommand(firstCommand), m_nLastCommand(lastCommand) {
    // Both ends of the range count: commands 100 to 103 give four slots, and a last command below
    // the first gives none. Serialize checks an archive against this number.
    const INT_PTR slots = lastCommand >= firstCommand ? static_cast<INT_PTR>(lastCommand - firstCommand) + 1 : 0;
    m_Tabs.SetSize(slots);
    for (INT_PTR i = 0; i < slots; ++i) m_Tabs[i] = nullptr;
}

CVueAOnglet::~CVueAOnglet() {
    delete m_pContext;
    m_pContext = nullptr;
    // Still here only when the container never had a window: tabs restored
    // from the history that were never given one.
    for (INT_PTR i = 0; i < m_Tabs.GetSize(); ++i) delete m_Tabs[i];
    m_Tabs.RemoveAll();
    m_TabClasses.RemoveAll();
}

void CVueAOnglet::Serialize(CArchive& ar) {
    CVueSprite::Serialize(ar);
    if (ar.IsStoring()) {
        ar << static_cast<DWORD>(m_Tabs.GetSize());
        // Null slots are written too, so that each tab comes back at its own position.
        for (INT_PTR i = 0; i < m_Tabs.GetSize(); ++i) ar.WriteObject(m_Tabs[i]);
        ar << static_cast<DWORD>(m_nCurrent);
        return;
    }
    DWORD count = 0;
    ar >> count;
    // The slots are the class's; a file that says otherwise is damaged.
    if (count != static_cast<DWORD>(m_Tabs.GetSize())) AfxThrowArchiveException(CArchiveException::badIndex);
    for (INT_PTR i = 0; i < m_Tabs.GetSize(); ++i) {
        CObject* tab = ar.ReadObject(RUNTIME_CLASS(CVueBase));
        m_Tabs[i] = static_cast<CVueBase*>(tab);
    }
    DWORD current = 0;
    ar >> current;
    // A stored -1 went out as the DWORD 4294967295 and turns into -1 again here. Any other value
    // must name a filled slot, because the forwarding methods use that slot without a null test.
    const int index = static_cast<int>(current);
    if (index < -1 || index >= GetTabCount() || (index >= 0 && !m_Tabs[index]))
        AfxThrowArchiveException(CArchiveException::badIndex);
    m_nCurrent = index;
}

BOOL CVueAOnglet::Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                         CWnd* pParentWnd, UINT nID, CCreateContext* pContext) {
    // The container's window must exist first, being the parent of the tab windows. Tabs already
    // in the slots, such as those restored by Serialize, get their windows now and stay hidden
    // until Layout shows the current one.
    if (!CVueSprite::Create(lpszClassName, lpszWindowName, dwStyle, rect, pParentWnd, nID, pContext)) return FALSE;
    for (INT_PTR i = 0; i < m_Tabs.GetSize(); ++i) {
        CVueBase* tab = m_Tabs[i];
        if (!tab) continue;
        if (!tab->Create(nullptr, nullptr, 0, m_rcTabArea, this, 0, nullptr)) {
            // A view whose window cannot be made deletes itself.
            m_Tabs[i] = nullptr;
            if (m_nCurrent == i) m_nCurrent = -1;
            AfxThrowUserException();
        }
        tab->ShowWindow(SW_HIDE);
    }
    return TRUE;
}

// Enters the tabs that exist now. SelectTab enters a tab it makes later, but SetContext does not,
// so this call has to follow SetContext for the first tab to be entered.
BOOL CVueAOnglet::Enter() {
    CVueSprite::Enter();
    for (INT_PTR i = 0; i < m_Tabs.GetSize(); ++i)
        if (m_Tabs[i]) m_Tabs[i]->Enter();
    return TRUE;
}

BOOL CVueAOnglet::Leave() {
    CVueSprite::Leave();
    for (INT_PTR i = 0; i < m_Tabs.GetSize(); ++i)
        if (m_Tabs[i]) m_Tabs[i]->Leave();
    return TRUE;
}

BOOL CVueAOnglet::Activate() {
    if (m_nCurrent >= 0) return m_Tabs[m_nCurrent]->Activate();
    // Without a current tab there is nothing to activate, so the main window is asked to go back.
    // The command is posted, which lets this call return before it is handled.
    if (CWnd* main = AfxGetMainWnd()) main->PostMessage(WM_COMMAND, kCommandBack, 0);
    return FALSE;
}

BOOL CVueAOnglet::Deactivate() {
    if (m_nCurrent >= 0) m_Tabs[m_nCurrent]->Deactivate();
    return TRUE;
}

CContexte* CVueAOnglet::GetContext() { return m_nCurrent >= 0 ? m_Tabs[m_nCurrent]->GetContext() : nullptr; }

// A null context keeps the clone held so far. CreateTab(0) answers 1, or 0 when there is no class
// or slot for the first tab, so subtracting one gives index 0 or -1.
void CVueAOnglet::SetContext(CContexte* context) {
    if (context) {
        delete m_pContext;
        m_pContext = context->Clone();
    }
    m_nCurrent = CreateTab(0) - 1;
}

CString CVueAOnglet::GetTitle() { return m_nCurrent >= 0 ? m_Tabs[m_nCurrent]->GetTitle() : CString(); }

BOOL CVueAOnglet::CanTranslate() { return m_nCurrent >= 0 ? m_Tabs[m_nCurrent]->CanTranslate() : FALSE; }

BOOL CVueAOnglet::ShowTranslation(BOOL show) {
    const BOOL own = CVueSprite::ShowTranslation(show);
    return m_nCurrent >= 0 ? m_Tabs[m_nCurrent]->ShowTranslation(show) : own;
}

void CVueAOnglet::BuildSprites(StorageStack* screenFile) {
    if (!screenFile) return;
    // LayoutTab places the tabs in the first rectangle; the second is marked dirty whenever the
    // buttons change their look.
    m_rcTabArea = screenFile->ReadRect("UTILE");
    m_rcButtonBand = screenFile->GetLayoutRect(2054);
}

void CVueAOnglet::MarkButton(int index, BOOL selected) {
    CBoutonDeSprite* button = FindButton(m_nFirstCommand + static_cast<UINT>(index));
    if (!button) {
        // The screen file lacks the tab's button: nothing to mark.
        CString text;
        text.Format("%s: no button %u for tab %d", GetName(), m_nFirstCommand + static_cast<UINT>(index), index + 1);
        CInformation::ShowTestMessage(text);
        return;
    }
    // A button that already has the wanted look is left alone, so repeated calls do not add up.
    // Selecting turns variant 3 at depth 10 into variant 4 at depth 8, and deselecting restores 3
    // and 10. Variant 0 is not changed either way.
    const int variant = button->m_nVariant;
    // Odd variants are the plain looks, the even one above each the selected.
    if (selected ? (variant % 2) != 1 : (variant % 2) != 0 || variant < 2) return;
    button->SetState(button->GetState(), selected ? variant + 1 : variant - 1);
    if (CSprite* sprite = button->GetSprite()) sprite->SetDepth(sprite->GetDepth() + (selected ? -2 : 2));
}

void CVueAOnglet::LayoutTab(CVueBase* tab) {
    CRect scratch;
    tab->Layout(&scratch, GetBackBuffer(), m_rcTabArea.left, m_rcTabArea.top, m_rcTabArea.right,
                m_rcTabArea.bottom, m_rcTabArea.left, m_rcTabArea.top);
}

void CVueAOnglet::Layout(CRect* out, CDibDC* buffer, int left, int top, int right, int bottom, int originX,
                         int originY) {
    Freeze();
    try {
        CVueSprite::Layout(out, buffer, left, top, right, bottom, originX, originY);
        // The loading comes before the tab's layout because LayoutTab needs m_rcTabArea, which
        // BuildSprites takes from the screen file.
        LoadScreen(g_CourseConfig.MakeScreenFileName(GetName()));
    } catch (...) {
        // The count taken by Freeze must be given back on this way out too, before the exception
        // passes on.
        --m_nFreezeCount;
        throw;
    }
    if (m_nCurrent < 0) {
        Unfreeze();
        if (out) *out = m_rcView;
        return;
    }
    CVueBase* tab = m_Tabs[m_nCurrent];
    CBufferView* buffered = tab->IsKindOf(RUNTIME_CLASS(CBufferView)) ? static_cast<CBufferView*>(tab) : nullptr;
    if (buffered) buffered->Freeze();
    LayoutTab(tab);
    tab->ShowWindow(SW_SHOW);
    AddDirtyRect(&m_rcButtonBand);
    MarkButton(m_nCurrent, TRUE);
    Unfreeze();
    if (buffered) buffered->Unfreeze();
    if (out) *out = m_rcView;
}

BOOL CVueAOnglet::SelectTab(int tab) {
    if (tab < 1 || tab > GetTabCount()) return FALSE;
    CWaitCursor wait;
    const int index = tab - 1;
    if (!m_Tabs[index]) {
        // CreateTab can be overridden, so both its answer and the slot are checked before the tab
        // is used.
        if (CreateTab(tab) != tab || !m_Tabs[index]) return FALSE;
        m_Tabs[index]->Enter();
    }
    if (m_nCurrent >= 0) {
        CVueBase* old = m_Tabs[m_nCurrent];
        old->Deactivate();
        old->ShowWindow(SW_HIDE);
        MarkButton(m_nCurrent, FALSE);
    }
    // GetTitle reads the tab at m_nCurrent, so the old title is taken before the index moves. It
    // is compared with the new one only after the new tab has been activated.
    const CString title = GetTitle();
    MarkButton(index, TRUE);
    m_nCurrent = index;
    CVueBase* shown = m_Tabs[index];
    shown->ShowWindow(SW_SHOW);
    // A click inside a tab makes it the frame's active view, which the
    // frame's commands reach first: once hidden it must not keep them, so
    // the tab shown takes its place (the focus with it).
    if (CFrameWnd* frame = m_hWnd ? GetParentFrame() : nullptr) {
        CView* before = frame->GetActiveView();
        bool ownTab = false;
        for (INT_PTR i = 0; i < m_Tabs.GetSize() && !ownTab; ++i) ownTab = before && m_Tabs[i] == before;
        if (ownTab && before != shown) frame->SetActiveView(shown);
    }
    AddDirtyRect(&m_rcButtonBand);
    LayoutTab(shown);
    const BOOL active = shown->Activate();
    // The title strip names the current tab: its title window is drawn
    // again whole, since the strip takes a new title in whatever part of
    // the screen is drawn first.
    if (GetTitle() != title && m_hWnd)
        if (CWnd* strip = GetDlgItem(CTitreVue::kTitle)) {
            CRect r;
            strip->GetWindowRect(&r);
            ScreenToClient(&r);
            AddDirtyRect(&r);
        }
    return active;
}

int CVueAOnglet::CreateTab(int tab) {
    const int n = tab == 0 ? 1 : tab;
    // A number without a class or without a slot gives 0, which SelectTab takes as a failure and
    // SetContext as no current tab.
    if (n < 1 || n > m_TabClasses.GetSize() || n > GetTabCount()) return 0;
    CObject* object = m_TabClasses[n - 1]->CreateObject();
    if (!object || !object->IsKindOf(RUNTIME_CLASS(CVueBase))) {
        delete object;
        AfxThrowUserException();
    }
    auto* screen = static_cast<CVueBase*>(object);
    // A view whose window cannot be made deletes itself.
    if (!screen->Create(nullptr, nullptr, 0, m_rcTabArea, this, 0, nullptr)) AfxThrowUserException();
    screen->SetContext(m_pContext);
    // The slot is filled last: when the window cannot be made, it stays null and a later SelectTab
    // can try again.
    m_Tabs[n - 1] = screen;
    return n;
}

void CVueAOnglet::DestroyTab(int tab) {
    const int index = tab - 1;
    if (index < 0 || index >= GetTabCount() || !m_Tabs[index]) return;
    CVueBase* screen = m_Tabs[index];
    screen->Deactivate();
    screen->Leave();
    // The slot is emptied before the window is destroyed, so nobody finds the screen through it
    // while it deletes itself.
    m_Tabs[index] = nullptr;
    if (screen->m_hWnd)
        screen->DestroyWindow();  // ends the screen object
    else
        delete screen;
    if (auto* frame = DYNAMIC_DOWNCAST(CFrameWnd, AfxGetMainWnd())) frame->SetActiveView(this);
    if (index == m_nCurrent) m_nCurrent = -1;
}

void CVueAOnglet::OnDestroy() {
    for (INT_PTR i = 0; i < m_Tabs.GetSize(); ++i) {
        // A tab with a window goes with it (a view deletes itself).
        if (m_Tabs[i] && !m_Tabs[i]->m_hWnd) delete m_Tabs[i];
        m_Tabs[i] = nullptr;
    }
    m_nCurrent = -1;
    CVueSprite::OnDestroy();
}

void CVueAOnglet::OnTabCommand(UINT id) {
    // With a first command of 100, command 102 gives index 2 and so SelectTab(3). A click on the
    // current tab's button stops here, sparing that tab a deactivation and a new layout.
    const int index = static_cast<int>(id - m_nFirstCommand);
    if (index == m_nCurrent) return;
    SelectTab(index + 1);
}
