#pragma once
// CType9: a picture beside two to four words; the student finds the word
// that names it. Mode 0 (no recognition): a click on a word or its button
// is judged at once. Mode 1: the words are listed, a spoken word is marked
// and the right one solves. Mode 2: the words are hidden, the last spoken
// word is shown until Finish judges it.
#include <vector>

#include "display/text/font_table.h"
#include "exercises/exercise_base.h"
#include "exercises/picture_word_rules.h"

class CFenTexte;
class CSprite;

class CType9 : public CTypeBase {
    DECLARE_SERIAL(CType9)
public:
    static constexpr UINT kFirstWord = 50000;
    static constexpr UINT kFirstButton = 50100;
    static constexpr UINT kPicture = 100000;
    static constexpr COLORREF kSelected = RGB(255, 0, 255);
    static constexpr COLORREF kRight = RGB(0, 128, 0);
    static constexpr COLORREF kWrong = RGB(255, 0, 0);

    CType9();
    ~CType9() override;

    void Serialize(CArchive& ar) override;
    CString GetTitle() override;
    void Layout(CRect* out, CDibDC* buffer, int left, int top, int right, int bottom, int originX,
                int originY) override;
    BOOL Enter() override;
    BOOL Leave() override;
    BOOL Activate() override;
    BOOL Deactivate() override;
    BOOL IsCommandEnabled(UINT command) override;
    void BuildSprites(StorageStack* screenFile) override;
    void OnRecognition(int code) override;
    int GetTypeNumber() override { return 9; }
    BOOL LoadExercise() override;
    DWORD GetTimeAllowance() override { return 1000; }
    void Check() override;
    void ShowSolution() override;
    SuiviExo* CreateSuiviExo() override;

    void SelectItem(int index);
    // The colour of shown word i now.
    COLORREF WordColour(int index) const;
    // The text shown for word i now (with its comment in mode 0 and once
    // finished).
    CString WordText(int index) const;

    int GetMode() const { return m_nMode; }
    int GetSelected() const { return m_nSelected; }
    int GetPhase() const { return m_nPhase; }
    const std::vector<exo::PictureWord>& Shown() const { return m_shown; }
    CFenTexte* WordWindow(int index) const;
    // The mode a new view takes from the settings.
    static int ModeFromSettings();

protected:
    void UpdateWordTexts();
    void ShowSpokenWord();
    void LoadPicture();
    void RemoveMarkers();
    void StartItemRecognition();
    void SendEndEvent();
    void SendAnswerEvent();
    afx_msg LRESULT OnTextClick(WPARAM wParam, LPARAM lParam);
    afx_msg void OnItemButton(UINT id);

    CString m_strSource;
    std::vector<exo::PictureWord> m_shown;
    int m_nSelected = -1;
    BYTE m_bJudged = 0;
    int m_nMode = 0;
    int m_nShownCount = 0;
    int m_nShownSetting = 2;
    CString m_strFolder;
    CRect m_rcPicture;
    CRect m_rcWords;
    CPolice m_font;
    int m_nTextWidth = 0;
    int m_nRowHeight = 0;
    CSize m_markerSize;
    int m_nPhase = 0;
    std::vector<CSprite*> m_markers;      // with recognition, in the sprite list
    std::vector<CFenTexte*> m_words;      // in the text window list
    CFenTexte* m_pSpoken = nullptr;       // mode 2
    // The word font shrunk until every shown word's full text fits a row.
    void FitWordFont();
    int m_nButtons = 0;                   // word buttons made (without recognition)

    DECLARE_MESSAGE_MAP()
};
