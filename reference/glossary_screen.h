#pragma once
// CVueGlossaire: the glossary tab of the reference screen: one tab per
// letter, the letter's entries page by page (the word beside its
// translation), a click plays the word.
#include <vector>

#include "display/screens/sprite_screen.h"
#include "display/text/font_table.h"

class CGlossaire;
class CVueGramDico;

namespace kestrova::reference {
// The entry's remark (".sup" bytes 0-7: u32 offset, u16 length, u16 0 into
// the text file); empty outside it.
CString GetFormeNeutreNote(const CGlossaire& glossary, int form);
// The letter's character (its low byte) as a text.
CString GetLetterChar(const CGlossaire& glossary, int letter);
// The letter's entries: first and last neutral-form index (last < first: none).
std::pair<int, int> LetterEntries(const CGlossaire& glossary, int letter);
// The letter tabs stop at 50 (commands 1500-1549).
inline constexpr int kMaxLetterTabs = 50;
}  // namespace kestrova::reference

class CVueGlossaire : public CVueSprite {
    DECLARE_SERIAL(CVueGlossaire)
public:
    CVueGlossaire();
    ~CVueGlossaire() override;

    void Serialize(CArchive& ar) override;
    CString GetTitle() override;
    BOOL CanTranslate() override;
    void Layout(CRect* out, CDibDC* backBuffer, int left, int top, int right, int bottom, int originX,
                int originY) override;
    CContexte* GetContext() override;
    void SetContext(CContexte* context) override;
    void Draw(const RECT* clip) override;
    void BuildSprites(StorageStack* screenFile) override;
    void AddContextMenuItems(CMonMenu* menu, CMonMenu* secondMenu, CWnd* clicked, int x, int y) override;
    void EnterViewStorage(StorageStack* screenFile) override;

    int m_nPage = 0;
    int m_nLetter = 0;
    int m_nSelected = -1;
    CPolice m_tabFont, m_headingFont, m_wordFont, m_translationFont;
    std::vector<std::pair<int, int>> m_pages;  // first, last entry
    int m_nRowStep = 0;

protected:
    // What the pages were measured for.
    struct PagesKey {
        int letter = -1;
        CRect column;
        bool operator==(const PagesKey&) const = default;
    };
    PagesKey m_pagesKey;
    CVueGramDico* Reference() const;
    void BuildLetterPages();
    void FillPage();
    void SwitchTab(int letter);
    CString WordLine(int entry) const;
    void OnLetter(UINT id);
    void OnNextPage();
    void OnPrevPage();
    void OnShowDictionary();
    afx_msg LRESULT OnEntryClicked(WPARAM window, LPARAM value);
    DECLARE_MESSAGE_MAP()
};
