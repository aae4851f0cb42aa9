#pragma once
// CVueChoixPronon: the screen "CHOP" on which the student picks what to
// practise in pronunciation training: a sentence of the course, a word of
// the glossary or a pronunciation rule, in one list with three mode buttons.
// The chosen entry becomes the context the main frame hands to the training
// screen (frame command 3790). Never kept in the history.
#include <memory>

#include "display/screens/sprite_screen.h"
#include "display/widgets/wide_controls.h"
#include "platform/gdi/afx_gdi.h"

class CFenTexte;

class CVueChoixPronon : public CVueSprite {
    DECLARE_DYNCREATE(CVueChoixPronon)
public:
    static constexpr UINT kList = 1186;
    static constexpr UINT kTitleText = 1189;
    static constexpr UINT kSentences = 1180, kWords = 1181, kRules = 1182, kPractise = 1187;
    enum : int { kModeSentences = 0, kModeWords = 1, kModeRules = 2 };

    CVueChoixPronon();
    ~CVueChoixPronon() override;

    BOOL KeepInHistory() override { return FALSE; }
    CString GetTitle() override;
    void Layout(CRect* out, CDibDC* backBuffer, int left, int top, int right, int bottom, int originX,
                int originY) override;
    BOOL Enter() override;
    CContexte* GetContext() override;
    void SetContext(CContexte* context) override;
    void BuildSprites(StorageStack* screenFile) override;
    void AddContextMenuItems(CMonMenu* menu, CMonMenu* secondMenu, CWnd* clicked, int x, int y) override;

    int GetMode() const { return m_nMode; }
    int GetSelection() const { return m_nSelection; }
    CListBoxW& GetList() { return m_list; }
    // How many times the list was filled (a mode chosen again does not refill).
    int GetFillCount() const { return m_nFills; }

protected:
    void FillList(int select);
    void UpdateModeButtons();
    void SetMode(int mode);
    void UpdatePractise();

    afx_msg void OnSentences();
    afx_msg void OnWords();
    afx_msg void OnRules();
    afx_msg void OnSelChangeList();
    afx_msg void OnPractise();
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    DECLARE_MESSAGE_MAP()

    CListBoxW m_list;
    int m_nMode = kModeSentences;
    int m_nSelection = 0;
    int m_nPreselection = -1;
    CFenTexte* m_pTitle = nullptr;
    CBrush m_white;
    int m_nFills = 0;
};
