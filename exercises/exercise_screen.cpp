#include "exercises/exercise_screen.h"

#include "core/config/context.h"
#include "core/course/exercise_catalogue.h"
#include "core/course/glossary.h"
#include "core/storage/storage_stack.h"
#include "display/screens/sprite_button.h"
#include "exercises/association.h"
#include "exercises/crossword.h"
#include "exercises/dictation.h"
#include "exercises/gap_filling.h"
#include "exercises/hidden_word.h"
#include "exercises/ordering.h"
#include "exercises/picture_word.h"
#include "media/reco_front.h"
#include "platform/fs/archive.h"
#include "platform/base/exceptions.h"
#include "tracking/statistics.h"
#include "tracking/tracking_host.h"

IMPLEMENT_SERIAL(CExercice, CVueAOnglet, 1)

BEGIN_MESSAGE_MAP(CExercice, CVueAOnglet)
    ON_COMMAND(1433, OnNextExercise)
    ON_COMMAND(51, OnNextExercise)
    ON_COMMAND_RANGE(3798, 3808, OnTabCommand)
END_MESSAGE_MAP()

namespace {

constexpr UINT kNextButton = 1433;
constexpr UINT kFirstTab = 3798;
constexpr int kTypes = 11;

CListeExercice* catalogue() { return GetTrackingHost().GetCatalogue(); }

CRuntimeClass* tab_class(int type) {
    // Types without a tab class (6, 8, 10) and those still to come stay empty.
    switch (type) {
        case 1: return RUNTIME_CLASS(CType1);
        case 2: return RUNTIME_CLASS(CType2);
        case 3: return RUNTIME_CLASS(CType3);
        case 4: return RUNTIME_CLASS(CType4);
        case 5: return RUNTIME_CLASS(CType5);
        case 7: return RUNTIME_CLASS(CType7);
        case 9: return RUNTIME_CLASS(CType9);
        case 11: return RUNTIME_CLASS(CType11);
        default: return nullptr;
    }
}

}  // namespace

CExercice::CExercice() : CVueAOnglet("Exo", 3798, 3808), m_pChrono(std::make_unique<CChrono>()) {
    for (int t = 1; t <= kTypes; ++t) {
        m_TabClasses.Add(tab_class(t));
        m_Tabs.Add(nullptr);
    }
}

CExercice::~CExercice() = default;

CTypeBase* CExercice::GetCurrentExercise() const {
    if (m_nCurrent < 0 || m_nCurrent >= GetTabCount()) return nullptr;
    return dynamic_cast<CTypeBase*>(m_Tabs[m_nCurrent]);
}

BOOL CExercice::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    if (CVueBase* tab = m_nCurrent >= 0 && m_nCurrent < GetTabCount() ? m_Tabs[m_nCurrent] : nullptr)
        if (tab->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
    return CVueAOnglet::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// ---- tabs

int CExercice::CreateTabView(int type) {
    CRuntimeClass* cls = type >= 1 && type <= m_TabClasses.GetSize() ? m_TabClasses[type - 1] : nullptr;
    if (!cls) return 0;
    CObject* object = cls->CreateObject();
    auto* view = dynamic_cast<CTypeBase*>(object);
    if (!view) {
        delete object;
        AfxThrowUserException();
    }
    view->SetScreenLink(this);
    if (!view->Create(nullptr, nullptr, 0, m_rcTabArea, this, 0, nullptr)) AfxThrowUserException();
    try {
        view->SetContext(m_pContext);
    } catch (...) {
        // The view's window goes, and the view with it.
        view->DestroyWindow();
        throw;
    }
    m_Tabs[type - 1] = view;
    return type;
}

int CExercice::CreateTab(int tab) {
    int step = 0;
    if (m_pContext && (m_pContext->IsQuestion() || m_pContext->IsStudentAnswer() || m_pContext->IsLocution() ||
                       m_pContext->IsSentence()))
        step = m_pContext->GetSentence();
    delete m_pContext;
    auto* context = new CContexteExercice(step);
    m_pContext = context;
    CListeExercice* list = catalogue();
    const int t = list ? list->ChooseExercise(tab, context) : 0;
    if ((tab != 0 && t != tab) || t == 0) return 0;
    return CreateTabView(t);
}

BOOL CExercice::SelectTab(int tab) {
    if (CTypeBase* current = GetCurrentExercise()) current->StopChrono();
    const BOOL shown = CVueAOnglet::SelectTab(tab);
    if (CTypeBase* current = GetCurrentExercise()) current->StartChrono();
    return shown;
}

// ---- next exercise

void CExercice::EnableNextExercise(BOOL enable) {
    if (enable)
        m_bFlags |= kNextWanted;
    else
        m_bFlags &= static_cast<BYTE>(~kNextWanted);
    if (enable && (m_bFlags & kSwitching)) return;
    if (CBoutonDeSprite* next = FindButton(kNextButton)) next->Enable(enable);
}

void CExercice::UpdateNextButton() {
    if (CBoutonDeSprite* next = FindButton(kNextButton)) next->Enable((m_bFlags & kNextWanted) != 0);
}

void CExercice::OnNextExercise() {
    CTypeBase* current = GetCurrentExercise();
    if ((m_bFlags & kSwitching) || !current || current->GetState() == 3) return;
    m_bFlags |= kSwitching;
    if (CBoutonDeSprite* next = FindButton(kNextButton)) next->Enable(FALSE);
    const int tab = m_nCurrent + 1;
    current->StopChrono();
    try {
        DestroyTab(tab);
        SelectTab(tab);
    } catch (...) {
        m_bFlags &= static_cast<BYTE>(~kSwitching);
        UpdateNextButton();
        throw;
    }
    m_bFlags &= static_cast<BYTE>(~kSwitching);
    UpdateNextButton();
}

// ---- the recognition pad

void CExercice::ShowRecoPad(BOOL show, CTypeBase* view) {
    if (show)
        m_bFlags |= kPadShown;
    else
        m_bFlags &= static_cast<BYTE>(~kPadShown);
    if (!g_pReco) return;
    if (show)
        g_pReco->AttachPanel(this, GetBackBuffer(), &m_rcRecoPad, TRUE, view);
    else
        g_pReco->DetachPanel();
}

// ---- screen slots

void CExercice::BuildSprites(StorageStack* screenFile) {
    m_rcRecoPad = screenFile->ReadRect("PAVERECO");
    CVueAOnglet::BuildSprites(screenFile);
}

void CExercice::Layout(CRect* out, CDibDC* buffer, int left, int top, int right, int bottom, int originX,
                       int originY) {
    CVueAOnglet::Layout(out, buffer, left, top, right, bottom, originX, originY);
    CListeExercice* list = catalogue();
    for (int t = 1; t <= 10; ++t) {
        CBoutonDeSprite* button = FindButton(kFirstTab + static_cast<UINT>(t) - 1);
        if (button && list && list->CountExercises(0, t, nullptr, FALSE, FALSE) == 0) button->Enable(FALSE);
    }
    // The crossword is made from the glossary.
    if (CBoutonDeSprite* button = FindButton(kFirstTab + 10))
        if (g_Glossaire.m_state == 0) button->Enable(FALSE);
    UpdateNextButton();
}

BOOL CExercice::Enter() {
    AddControl(m_pChrono.get());
    return CVueAOnglet::Enter();
}

BOOL CExercice::Activate() {
    const BOOL r = CVueAOnglet::Activate();
    if (CTypeBase* current = GetCurrentExercise()) {
        current->StopChrono();
        current->StartChrono();
    }
    return r;
}

BOOL CExercice::Leave() {
    if (CTypeBase* current = GetCurrentExercise()) current->StopChrono();
    return CVueAOnglet::Leave();
}

BOOL CExercice::IsCommandEnabled(UINT command) {
    if (CVueBase* tab = m_nCurrent >= 0 ? m_Tabs[m_nCurrent] : nullptr) return tab->IsCommandEnabled(command);
    return CVueBase::IsCommandEnabled(command);
}

void CExercice::Draw(const RECT* clip) {
    CVueAOnglet::Draw(clip);
    if ((m_bFlags & kPadShown) && g_pReco) g_pReco->DrawPanel(clip);
}

void CExercice::OnControlNotify(CInterfaceControle* sender, int code) {
    CTypeBase* current = GetCurrentExercise();
    if (sender == m_pChrono.get() && current) {
        // Time up: the exercise ends as its Finish button ends it.
        current->StopChrono();
        if (current->m_hWnd)
            current->SendMessage(WM_COMMAND, 1292, 0);
        else
            current->OnFinish();
        return;
    }
    CVueAOnglet::OnControlNotify(sender, code);
}

void CExercice::Serialize(CArchive& ar) {
    CVueAOnglet::Serialize(ar);
    g_bResultsReset = 0;
}

BOOL CExercice::Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                       CWnd* pParentWnd, UINT nID, CCreateContext* pContext) {
    if (!CVueSprite::Create(lpszClassName, lpszWindowName, dwStyle, rect, pParentWnd, nID, pContext)) return FALSE;
    CListeExercice* list = catalogue();
    for (int i = 0; i < GetTabCount(); ++i) {
        auto* view = dynamic_cast<CTypeBase*>(m_Tabs[i]);
        if (!view) continue;
        view->SetScreenLink(this);
        const DWORD mode = view->GetRechooseMode();
        if (mode != 0) {
            delete m_pContext;
            auto* context = new CContexteExercice(0);
            m_pContext = context;
            int t = 0;
            if (list)
                t = mode == 1 ? list->SetCurrentExercise(i + 1, view->GetExerciseNumber() - 1, context)
                              : list->ChooseExercise(i + 1, context);
            delete view;
            m_Tabs[i] = nullptr;
            if (t == i + 1) CreateTabView(t);
            if (m_nCurrent == i && !m_Tabs[i]) m_nCurrent = -1;
            delete m_pContext;
            m_pContext = nullptr;
        } else if (!view->Create(nullptr, nullptr, 0, m_rcTabArea, this, 0, nullptr)) {
            m_Tabs[i] = nullptr;
            AfxThrowUserException();
        }
    }
    for (int i = 0; i < GetTabCount(); ++i)
        if (m_Tabs[i] && m_Tabs[i]->m_hWnd) m_Tabs[i]->ShowWindow(SW_HIDE);
    return TRUE;
}
