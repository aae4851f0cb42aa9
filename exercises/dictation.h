#pragma once
// CType5: the dictation. Up to six sentences (CUneDictee) are first heard
// in turn; then each is played and typed into the edit box, compared while
// the student types; Check circles the first error and plays the sentence
// again, Finish gives the current sentence up. Each sentence has its own
// result entry.
#include <memory>
#include <vector>

#include "display/text/font_table.h"
#include "exercises/dictation_sentence.h"
#include "exercises/exercise_base.h"

class CBoutonLettre;
class CCercle;
class CEditW;

class CType5 : public CTypeBase {
    DECLARE_SERIAL(CType5)
public:
    // The dictation's own phases.
    enum : int { kNotStarted = 0, kAllHeard = 1, kDictating = 2, kDone = 3 };

    CType5();
    ~CType5() override;

    // After the base's: the sentences, typed text, letters, current
    // sentence, comparison level, correct and failed counts (8 bits each),
    // play-all index, phase, chronometer shown (32 bits).
    void Serialize(CArchive& ar) override;
    CString GetTitle() override;
    void Layout(CRect* out, CDibDC* buffer, int left, int top, int right, int bottom, int originX,
                int originY) override;
    BOOL Enter() override;
    BOOL Leave() override;
    BOOL Activate() override;
    BOOL Deactivate() override;
    void Draw(const RECT* clip) override;
    void BuildSprites(StorageStack* screenFile) override;

    int GetTypeNumber() override { return 5; }
    BOOL IsSolved() override { return m_nCorrect != 0; }
    BOOL IsSolutionShown() override { return m_nFailed != 0; }
    BOOL LoadExercise() override;
    DWORD GetTimeAllowance() override;
    void UpdateResults() override;
    SuiviExo* CreateSuiviExo() override;

    afx_msg void OnTimer(UINT_PTR id);
    void OnListen();
    void OnNextSentence();
    void OnDictationCheck();
    void OnDictationFinish();
    void OnEditUpdate();
    afx_msg void OnEditVScroll();
    afx_msg void OnLetterCommand(UINT id);
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    void ComputeScore();

    int GetPhase() const { return m_nPhase; }
    int GetCurrentSentence() const { return m_nCurrent; }
    int GetPlayAllIndex() const { return m_nPlayAll; }
    int GetLevel() const { return m_nCompareLevel; }
    int GetCorrectCount() const { return m_nCorrect; }
    int GetFailedCount() const { return m_nFailed; }
    UINT GetCurrentTimer() const { return m_nTimer; }
    std::vector<std::unique_ptr<CUneDictee>>& Sentences() { return m_sentences; }
    CEditW* Edit() const { return m_pEdit.get(); }
    const CCercle* Marker() const { return m_pMarker.get(); }
    // The text the student typed (the edit's, or the kept one).
    CString TypedText() const;

protected:
    void StopTimer();
    void StopAllSounds();
    void StartTimer(UINT id, UINT ms);
    void EndOfFirstListening();
    void ShowNumber(int index);
    void HideNumber(int index);
    BOOL CheckCurrent(BOOL countTry);
    // A match reached by typing closes the sentence only once the text ends
    // as the matching line does (its final full stop or question mark typed
    // too), so that the stop never falls into the next sentence.
    BOOL TypedToTheEnd() const;
    void CloseSentence();
    void HideMarker();
    void PlaceMarker(int position);
    void UpdateDictationButtons();
    void ShowSentenceResult(int i);
    void SendEndEvent();
    void PlaceLetters();

    UINT m_nTimer = 0;
    int m_nBlink = 1;
    int m_nPlayAll = 0;
    int m_nCurrent = -1;
    std::vector<std::unique_ptr<CUneDictee>> m_sentences;
    std::vector<std::unique_ptr<CBoutonLettre>> m_buttons;
    CString m_strLetters;
    int m_nCompareLevel = CUneDictee::kLenient;
    BYTE m_nCorrect = 0;
    BYTE m_nFailed = 0;
    CString m_strTyped;
    std::unique_ptr<CEditW> m_pEdit;
    CRect m_rcEdit;
    std::unique_ptr<CCercle> m_pMarker;
    CRect m_rcLetters;
    CRect m_rcLines;
    CRect m_rcAnswers;
    CPolice m_rowFont;
    int m_nPhase = kNotStarted;

    DECLARE_MESSAGE_MAP()
};
