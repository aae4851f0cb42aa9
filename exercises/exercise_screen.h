#pragma once
// CExercice: the exercise screen, one tab per exercise type (commands 3798
// to 3808). It asks the catalogue which exercise to show, creates the tab
// of that type, offers Next exercise (button 1433, Page Down) and owns the
// one chronometer all its tabs share.
#include <memory>

#include "display/screens/tab_screen.h"
#include "display/widgets/chrono.h"
#include "exercises/exercise_base.h"

class CExercice : public CVueAOnglet, public ExerciseScreenLink {
    DECLARE_SERIAL(CExercice)
public:
    CExercice();
    ~CExercice() override;

    void Serialize(CArchive& ar) override;
    // Commands reach the current tab first (Check, Finish), then the screen
    // (Next exercise, the tab buttons).
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    BOOL Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                UINT nID, CCreateContext* pContext = nullptr) override;
    void Layout(CRect* out, CDibDC* buffer, int left, int top, int right, int bottom, int originX,
                int originY) override;
    BOOL Enter() override;
    BOOL Leave() override;
    BOOL Activate() override;
    BOOL IsCommandEnabled(UINT command) override;
    void Draw(const RECT* clip) override;
    void OnControlNotify(CInterfaceControle* sender, int code) override;
    void BuildSprites(StorageStack* screenFile) override;
    BOOL SelectTab(int tab) override;
    int CreateTab(int tab) override;

    // ExerciseScreenLink
    void EnableNextExercise(BOOL enable) override;
    void ShowRecoPad(BOOL show, CTypeBase* view) override;
    CChrono* GetChrono() override { return m_pChrono.get(); }
    // The screen's own handlers only: the current tab is not asked again.
    BOOL OnScreenCommand(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override {
        return CVueAOnglet::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    }

    afx_msg void OnNextExercise();
    CTypeBase* GetCurrentExercise() const;
    BYTE GetFlags() const { return m_bFlags; }

    static constexpr BYTE kPadShown = 0x01;
    static constexpr BYTE kSwitching = 0x02;
    static constexpr BYTE kNextWanted = 0x04;

protected:
    std::unique_ptr<CChrono> m_pChrono;
    CRect m_rcRecoPad;
    BYTE m_bFlags = 0;

    // The tab view of type t, created in the tab area with the owned
    // context; a view whose context throws is destroyed before the
    // exception goes on.
    int CreateTabView(int type);
    void UpdateNextButton();

    DECLARE_MESSAGE_MAP()
};
