#pragma once
// CTypeBase: the base of every exercise tab. It takes the exercise file its
// context names, lets the type read it, keeps the state, the checks and the
// score, times the exercise, answers Check and Finish, writes the results
// into the exercise catalogue and archives itself with the exercise screen.
#include <memory>

#include "display/screens/reco_screen.h"
#include "platform/base/sync.h"
#include "tracking/view_links.h"

class CChrono;
class CSprite;
class CContexte;
struct ExoRecord;
class CListeExercice;
class CTypeBase;

// What a tab asks of the exercise screen that holds it.
class ExerciseScreenLink {
public:
    virtual ~ExerciseScreenLink() = default;
    virtual void EnableNextExercise(BOOL enable) = 0;
    virtual void ShowRecoPad(BOOL show, CTypeBase* view) = 0;
    virtual CChrono* GetChrono() = 0;
    // The screen's own commands (its tabs, Next exercise) reaching a tab that
    // is the frame's active view; FALSE when the screen has no handler.
    virtual BOOL OnScreenCommand(UINT, int, void*, AFX_CMDHANDLERINFO*) { return FALSE; }
};

class CTypeBase : public CVueAvecReco, public ExerciseContentSource {
    DECLARE_DYNAMIC(CTypeBase)
public:
    CTypeBase();
    ~CTypeBase() override;

    // The screen slots.
    void Serialize(CArchive& ar) override;
    void Layout(CRect* out, CDibDC* buffer, int left, int top, int right, int bottom, int originX,
                int originY) override;
    BOOL Leave() override;
    BOOL Activate() override;
    BOOL Deactivate() override;
    CContexte* GetContext() override;
    void SetContext(CContexte* context) override;
    BOOL IsCommandEnabled(UINT command) override;
    void EnterViewStorage(StorageStack* screenFile) override;
    void BuildSprites(StorageStack* screenFile) override;
    // The glossary and pronunciation entries of a word's right-click menu;
    // the context they name is kept for the frame's command.
    void AddContextMenuItems(CMonMenu* menu, CMonMenu* secondMenu, CWnd* clicked, int x, int y) override;
    void OnContextMenuCommand(UINT* command) override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

    // The type's operations.
    virtual int GetTypeNumber() { return -1; }
    virtual BOOL IsSolved() { return m_bState == 6; }
    virtual BOOL IsSolutionShown() { return m_bState == 5; }
    virtual BOOL LoadExercise() { return TRUE; }
    virtual DWORD GetTimeAllowance() { return 0; }
    virtual void OnSolved();
    virtual void OnSolutionShown();
    virtual void UpdateResults();
    virtual int GetRecoSubIndex() { return 0; }
    virtual void Check() {}
    virtual void ShowSolution() {}
    SuiviExo* CreateSuiviExo() override { return nullptr; }

    void SetState(BYTE state);
    BYTE GetState() const { return m_bState; }
    BOOL IsFinished() const { return m_bState == 5 || m_bState == 6; }
    BOOL IsTimeOver() const;
    int GetExerciseNumber() const;
    ExoRecord* GetResultRecord(BOOL second);
    float ComputeFinalScore() const;
    void StartChrono();
    void StopChrono();
    afx_msg void OnCheck();
    afx_msg void OnFinish();
    void UpdateButtons();
    void UpdateScoreText();
    void ShowSolvedMark();
    void ShowSolutionMark();
    void SetTextById(UINT window, UINT textId);
    void SetInstructionText(UINT window, int fontIndex, int points);
    void LoadRecoVocabulary();
    void StartRecognition(BYTE mode, const CStringArray* texts);
    void PauseRecognition();
    void StopRecognition();

    // MAIN TimingEnable, read at every call.
    static BOOL IsTimingEnabled();
    // The exercise screen holding this tab (the parent window's, unless a
    // holder was named).
    ExerciseScreenLink* GetScreenLink();
    void SetScreenLink(ExerciseScreenLink* link) { m_pLink = link; }

    const CString& GetExercisePath() const { return m_strPath; }
    DWORD GetRechooseMode() const { return m_nRechoose; }
    BOOL CountsInResults() const { return m_bCountsInResults; }
    int GetChecks() const { return m_nChecks; }
    float GetScore() const { return m_fScore; }
    DWORD GetLimit() const { return m_nLimit; }
    DWORD GetElapsed() const { return m_nElapsed; }
    void SetElapsed(DWORD ms) { m_nElapsed = ms; }

protected:
    CString m_strPath;
    int m_nChronoA = 0;
    int m_nChronoB = 0;
    float m_fScore = 0;
    int m_nLevel = 0;
    int m_nChecks = 0;
    BYTE m_bRecoUsed = 0;
    DWORD m_nRecoState = 0;
    CEvent m_chronoKey;
    CContexte* m_pKeptContext = nullptr;
    BYTE m_bChronoShown = 1;
    DWORD m_nRechoose = 0;
    DWORD m_nElapsed = 0;
    DWORD m_nLimit = 0;
    float m_fElapsedRatio = 0;
    BYTE m_bState = 1;
    BYTE m_bCountsInResults = 1;

    ExerciseScreenLink* m_pLink = nullptr;
    CRect m_rcScoreLine;

    void mark_dirty(CSprite* sprite);

    // Tells the student why the file cannot be used (4752 with the section
    // and key); the type returns FALSE after it.
    void ReportUnusableFile(const CString& section, const CString& key);
    // The chronometer's display flags: 1 limit shown, 2 value B shown.
    int ChronoFlags() const;
    void RecomputeLimit();
    CListeExercice* Catalogue();

    DECLARE_MESSAGE_MAP()
};
