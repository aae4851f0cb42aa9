#pragma once
// CEntraineDlg: the pronunciation training screen "Pron". It plays the model
// of one item (a phrase, a word of a phrase, a glossary word, or a word or
// sentence of a pronunciation rule) and draws its curve, records the
// student through the recognition front object, lists every attempt with
// its level and curve, and by default cycles by itself: model, recording,
// result, model again, until the student pauses. The item's rules live in
// pron_rules; the curves, gauge and attempt list in pron_curves.
#include <memory>
#include <vector>

#include "display/screens/reco_screen.h"
#include "lessons/pron_curves.h"
#include "lessons/pron_rules.h"

class CBaseCours;
class CSon;

namespace kestrova::lessons {
// The rules' questions answered by the running program's course, glossary
// and exercise catalogue.
PronServices& ApplicationPronServices();
}  // namespace kestrova::lessons

class CEntraineDlg : public CVueAvecReco {
    DECLARE_SERIAL(CEntraineDlg)
public:
    static constexpr UINT kModelCurve = 1123, kAttemptCurve = 1124, kScore = 1127, kItemText = 1138;
    static constexpr UINT kPlayModel = 1121, kPlayAttempt = 1122, kRecord = 1133, kToggleAuto = 1114;
    static constexpr UINT kNext = 1134, kPrevious = 1135, kChoose = 1137, kGlossaryWord = 4893;
    enum : int { kIdle = 0, kModelPlaying = 1, kAttemptPlaying = 2, kRecording = 3 };
    enum : int { kRunning = 0, kPaused = 1, kInterrupted = 2, kInterrupting = 3 };

    CEntraineDlg();
    ~CEntraineDlg() override;

    void Serialize(CArchive& ar) override;
    CString GetTitle() override;
    void Layout(CRect* out, CDibDC* backBuffer, int left, int top, int right, int bottom, int originX,
                int originY) override;
    BOOL Enter() override;
    BOOL Leave() override;
    BOOL Activate() override;
    BOOL Deactivate() override;
    CContexte* GetContext() override;
    void SetContext(CContexte* context) override;
    void Draw(const RECT* clip) override;
    void BuildSprites(StorageStack* screenFile) override;
    void AddContextMenuItems(CMonMenu* menu, CMonMenu* secondMenu, CWnd* clicked, int x, int y) override;
    void OnContextMenuCommand(UINT* command) override;
    void OnRecognition(int code) override;

    // Read by tests.
    const kestrova::lessons::PronState& State() const { return m_state; }
    int GetMode() const { return m_state.mode; }
    int GetActivity() const { return m_nActivity; }
    int GetAutoState() const { return m_nAuto; }
    CFenCourbe& ModelCurve() { return m_modelCurve; }
    CFenCourbe& AttemptCurve() { return m_attemptCurve; }
    CFenCarre& Score() { return m_score; }
    CSerieListe& Attempts() { return m_list; }
    const std::vector<CUneSerie*>& GetAttempts() const { return m_attempts; }
    CUneSerie* GetSelectedAttempt() const { return m_pSelected; }
    CSon* GetModelSound() const { return m_pModel; }
    const CString& GetRecordingFile() const { return m_strRecording; }
    const CRect& GetItemTextRect() const { return m_rcItemText; }
    // The activity the pause remembers, one for every training screen.
    static int GetRememberedActivity() { return s_nRemembered; }

protected:
    CBaseCours* Course() const;
    void SelectItem();
    void StepItem(UINT button_id, int step);
    void UpdateControls(UINT command);
    void StopAll();
    void Fail();
    void PostCommand(UINT command);
    void PostFrameCommand(UINT command);
    bool RecoBusy() const;
    void DropSelectedWord();
    void SelectWordAt(int x);
    void SetRange(int start, int end);
    void DrawItemText(const RECT* clip);
    int GlossaryWordForCommand();
    bool StartTimer(UINT id);
    COLORREF LevelColour(int level) const;
    void ShowAttempt(CUneSerie* attempt);

    afx_msg void OnPlayModel();
    afx_msg void OnPlayAttempt();
    afx_msg void OnRecord();
    afx_msg void OnToggleAuto();
    afx_msg void OnNextItem();
    afx_msg void OnPreviousItem();
    afx_msg void OnChooseItem();
    afx_msg void OnGlossaryWord();
    afx_msg void OnSelChangeSerie();
    afx_msg void OnDblClkSerie();
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
    afx_msg BOOL OnSetCursor(CWnd* window, UINT hitTest, UINT message);
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    DECLARE_MESSAGE_MAP()

    kestrova::lessons::PronState m_state;
    int m_nActivity = kIdle;
    int m_nAuto = kRunning;
    CFenCourbe m_modelCurve;
    CSon* m_pModel = nullptr;
    CRect m_rcItemText;
    CFenCourbe m_attemptCurve;
    std::vector<CUneSerie*> m_attempts;
    CFenCarre m_score;
    CUneSerie* m_pSelected = nullptr;
    CString m_strRecording;
    CSize m_modelSize;
    CSerieListe m_list;
    WORD m_wAttemptCount = 0;
    BOOL m_bDragging = FALSE;
    CRect m_rcPanel;

    static int s_nRemembered;
};
