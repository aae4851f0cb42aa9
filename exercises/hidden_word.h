#pragma once
// CType4: the hidden word. The answer shows as a mask of "_" under a hint;
// each letter played (its on-screen key or the keyboard) uncovers every
// place it holds or advances the hangman, whose seventh step loses. The
// play itself is exo::HiddenWordGame.
#include <map>
#include <memory>
#include <vector>

#include "exercises/exercise_base.h"
#include "exercises/exercise_rules.h"
#include "exercises/hidden_word_rules.h"

class CBoutonLettre;

class CType4 : public CTypeBase {
    DECLARE_SERIAL(CType4)
public:
    CType4();
    ~CType4() override;

    // After the base's: the key availability bytes, answer, mask, hint,
    // extra letters, wrong letters (32 bits).
    void Serialize(CArchive& ar) override;
    CString GetTitle() override;
    void Layout(CRect* out, CDibDC* buffer, int left, int top, int right, int bottom, int originX,
                int originY) override;
    BOOL Enter() override;
    BOOL Leave() override;
    BOOL Activate() override;
    void Draw(const RECT* clip) override;
    void BuildSprites(StorageStack* screenFile) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

    int GetTypeNumber() override { return 4; }
    BOOL LoadExercise() override;
    DWORD GetTimeAllowance() override;
    void OnSolutionShown() override;
    void ShowSolution() override;
    SuiviExo* CreateSuiviExo() override;

    // Plays key `key` as its button does: state 2 becomes 3, and only in
    // state 3 the key is used. FALSE when it was not played.
    BOOL PlayKey(int key);
    // The key a typed character plays (either case), -1 for none.
    int KeyForChar(char c) const { return m_game.FindKey(c); }

    const exo::HiddenWordGame& Game() const { return m_game; }
    const CString& GetHint() const { return m_strHint; }
    int GetWrongLetters() const { return m_game.m_nWrong; }
    const std::vector<CRect>& KeyRects() const { return m_keyRects; }

protected:
    void OnLetter(int key);
    void ShowWord();
    void DrawHangman();
    void FinishSolved(BOOL sound);
    void FinishLost(BOOL sound);
    void LayoutLetters(const CRect& area);
    void SendEndEvent();
    afx_msg void OnLetterCommand(UINT id);

    exo::HiddenWordGame m_game;
    CString m_strHint;
    std::vector<std::unique_ptr<CBoutonLettre>> m_buttons;
    std::map<char, CBoutonLettre*> m_letterMap;
    std::vector<CRect> m_keyRects;
    CRect m_rcFrame;
    CRect m_rcHint;
    CRect m_rcWord;
    CRect m_rcLetters;

    DECLARE_MESSAGE_MAP()
};
