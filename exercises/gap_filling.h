#pragma once
// CType7: gap filling. A sentence with one gap above a column of proposals;
// the student picks one by its button, its text or by voice, and it is
// judged at once. The file and the shuffle are exo::LoadGapFillingFile.
#include <vector>

#include "display/text/font_table.h"
#include "exercises/exercise_base.h"
#include "exercises/exercise_rules.h"
#include "exercises/gap_filling_rules.h"

class CType7 : public CTypeBase {
    DECLARE_SERIAL(CType7)
public:
    CType7();
    ~CType7() override;

    // After the base's: start, longest, end, selected (32 bits), correct,
    // count (32 bits), each {text, number (32 bits)}, RecoEnable (32 bits).
    void Serialize(CArchive& ar) override;
    CString GetTitle() override;
    void Layout(CRect* out, CDibDC* buffer, int left, int top, int right, int bottom, int originX,
                int originY) override;
    BOOL Enter() override;
    BOOL Leave() override;
    BOOL Activate() override;
    BOOL Deactivate() override;
    BOOL IsCommandEnabled(UINT command) override;
    // The selected word's context; a word of the sentence's end is numbered
    // after the words of its start.
    CContexte* GetContext() override;
    void BuildSprites(StorageStack* screenFile) override;
    void OnRecognition(int code) override;

    int GetTypeNumber() override { return 7; }
    BOOL LoadExercise() override;
    DWORD GetTimeAllowance() override { return 2000; }
    void Check() override;
    void ShowSolution() override;
    SuiviExo* CreateSuiviExo() override;

    // Picks proposal i (shown order) and judges it at once.
    void SelectChoice(int i);
    // A proposal's button (command 50100 + i).
    void OnChoiceButton(int i);

    const std::vector<exo::GapChoice>& Choices() const { return m_choices; }
    int GetSelected() const { return m_nSelected; }
    const CString& GetCorrect() const { return m_strCorrect; }
    BOOL IsAnsweredByVoice() const { return m_bRecoUsed; }
    // The text the gap shows now.
    CString GapText() const;
    COLORREF ChoiceColour(int i) const;

protected:
    afx_msg LRESULT OnTextClick(WPARAM wParam, LPARAM lParam);
    void SendEndEvent();
    afx_msg void OnChoiceCommand(UINT id);
    void ShowGap();
    void RecolourChoice(int i);
    void RemoveMarkers();

    BYTE m_bVoiceAsked = 0;
    BYTE m_bRecoAvailable = 0;
    CString m_strStart;
    CString m_strLongest;
    CString m_strEnd;
    CString m_strCorrect;
    int m_nSelected = -1;
    std::vector<exo::GapChoice> m_choices;
    CSize m_marker;
    CRect m_rcSentence;
    CRect m_rcChoices;
    CPolice m_choiceFont;
    CPolice m_sentenceFont;
    int m_nChoiceWidth = 0;
    int m_nRowHeight = 0;
    int m_nMarkers = 0;

    DECLARE_MESSAGE_MAP()
};
