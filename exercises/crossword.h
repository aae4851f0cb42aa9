#pragma once
// CType11: the crossword tab. It reads only the letters of "Type11.cfg",
// has its grid window build a crossword from the course glossary at the
// size the student chose, shows letter keys under it and presents the
// chosen word's definition as text (the glossary translation) or as the
// word's sound. Every crossword played adds a result entry to the record.
#include <map>
#include <memory>
#include <vector>

#include "exercises/crossword_grid.h"
#include "exercises/exercise_base.h"

class CBoutonLettre;
class CSon;

class CType11 : public CTypeBase {
    DECLARE_SERIAL(CType11)
public:
    static constexpr UINT kFirstKey = 1500;
    static constexpr UINT kGridId = 3052;
    static constexpr UINT kDefinition = 3055;
    static constexpr UINT kRepeat = 3058;

    CType11();
    ~CType11() override;

    void Serialize(CArchive& ar) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    CString GetTitle() override;
    void Layout(CRect* out, CDibDC* buffer, int left, int top, int right, int bottom, int originX,
                int originY) override;
    BOOL Enter() override;
    BOOL Leave() override;
    BOOL Activate() override;
    BOOL Deactivate() override;
    CContexte* GetContext() override;
    void BuildSprites(StorageStack* screenFile) override;
    int GetTypeNumber() override { return 11; }
    BOOL LoadExercise() override;
    DWORD GetTimeAllowance() override;
    void UpdateResults() override;
    void Check() override;
    void ShowSolution() override;
    SuiviExo* CreateSuiviExo() override;

    FenMotsCroises* Grid() const { return m_pGrid.get(); }
    const std::vector<std::unique_ptr<CBoutonLettre>>& Keys() const { return m_keys; }
    BOOL IsSoundMode() const { return m_bSoundMode != 0; }
    int GetSize() const { return m_nSize; }
    const CString& GetDefinition() const { return m_strDefinition; }
    int GetDefinitionIndex() const { return m_nDefinition; }
    DWORD GetSeed() const { return m_nSeed; }
    void SetSeed(DWORD seed) { m_nSeed = seed; }
    // The key for a typed character (either case), or null.
    CBoutonLettre* KeyOf(char c) const;

    // EXERCISES CrossWordDim brought into 5 to 11.
    static int SizeSetting();
    // (int)((size - 5) * 1.5).
    static int LevelOf(int size);

protected:
    void LayoutLetterButtons(const CRect& area);
    void ShowDefinition(const CString& definition, int form);
    afx_msg LRESULT OnWordSelected(WPARAM wParam, LPARAM lParam);
    afx_msg void OnRepeatDefinition();
    afx_msg void OnLetterKey(UINT id);
    void SendEndEvent();
    void MakeGrid();
    static void FinishFromGrid(void* view);

    CRect m_rcGrid;
    CRect m_rcLetters;
    DWORD m_nSeed = 0;
    std::unique_ptr<FenMotsCroises> m_pGrid;
    CString m_strKeyLetters;
    CString m_strFirstBlock;
    CString m_strSecondBlock;
    CString m_strGridLetters;
    std::vector<std::unique_ptr<CBoutonLettre>> m_keys;
    std::map<char, CBoutonLettre*> m_letterMap;
    BYTE m_bSoundMode = 0;
    std::unique_ptr<CSon> m_pSound;
    int m_nDefinition = -1;
    int m_nSize = 0;
    CString m_strDefinition;
    int m_nSizeSetting = 5;
    int m_nResultEntry[2] = {-1, -1};

    DECLARE_MESSAGE_MAP()
};
