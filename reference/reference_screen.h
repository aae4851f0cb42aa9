#pragma once
// CVueGramDico: the reference screen (screen file "GraDi"): the glossary,
// grammar and dictionary tabs, the two text columns the glossary and
// dictionary tabs draw into, and the dictionary of the course's pair.
// CVueDico: the dictionary tab, a word's article two pages at a time.
#include "display/screens/tab_screen.h"
#include "display/text/font_table.h"
#include "platform/gdi/gdi.h"

class CVueGramDico : public CVueAOnglet {
    DECLARE_SERIAL(CVueGramDico)
public:
    CVueGramDico();
    ~CVueGramDico() override;

    void SetContext(CContexte* context) override;
    void BuildSprites(StorageStack* screenFile) override;
    int CreateTab(int tab) override;
    // The selected glossary word's context (caller owns), null without a glossary tab.
    CContexte* GetGlossaryContext();

    CPolice m_labelFont;
    CRect m_rcColumnA;  // layout rectangle 2116
    CRect m_rcColumnB;  // layout rectangle 2117
    // A column in the client coordinates of the tab views, which lie at the
    // tab area: their text windows, sprites and dirty rectangles use these;
    // what they draw into the shared back buffer uses the columns as read.
    CRect ColumnInTab(const CRect& column) const {
        CRect r(column);
        r.OffsetRect(-m_rcTabArea.left, -m_rcTabArea.top);
        return r;
    }

protected:
    void OnNextPage();
    void OnPrevPage();
    DECLARE_MESSAGE_MAP()
};

class CVueDico : public CVueSprite {
    DECLARE_SERIAL(CVueDico)
public:
    CVueDico();
    ~CVueDico() override;

    void Serialize(CArchive& ar) override;
    CString GetTitle() override;
    void Layout(CRect* out, CDibDC* backBuffer, int left, int top, int right, int bottom, int originX,
                int originY) override;
    BOOL Activate() override;
    CContexte* GetContext() override;
    void SetContext(CContexte* context) override;
    void Draw(const RECT* clip) override;
    void AddContextMenuItems(CMonMenu* menu, CMonMenu* secondMenu, CWnd* clicked, int x, int y) override;
    void OnContextMenuCommand(UINT* command) override;
    void EnterViewStorage(StorageStack* screenFile) override;

    int m_nDoublePage = 0;
    int m_nPageCount = 0;
    int m_nPageHeight = 0;
    int m_nEntry = -1;
    CPolice m_font;
    HMETAFILE m_hMetafile = nullptr;

protected:
    CVueGramDico* Reference() const;
    void RenderTranslation();
    void UpdatePageButtons();
    void DropMetafile();
    void OnNextPage();
    void OnPrevPage();
    void OnPlayWord();
    DECLARE_MESSAGE_MAP()
};
