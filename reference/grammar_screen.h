#pragma once
// CVueGrammaire: the grammar tab of the reference screen: the chapter list,
// twelve titles to a list page over the two columns, and a chapter's pages
// (title, picture, rich text, sound), each staying its display time.
#include <memory>

#include "display/screens/sprite_screen.h"
#include "display/text/font_table.h"

class CRichEditCtrl;
class CSon;
class CVueGramDico;

class CVueGrammaire : public CVueSprite {
    DECLARE_SERIAL(CVueGrammaire)
public:
    CVueGrammaire();
    ~CVueGrammaire() override;

    void Serialize(CArchive& ar) override;
    CString GetTitle() override;
    BOOL CanTranslate() override;
    void Layout(CRect* out, CDibDC* backBuffer, int left, int top, int right, int bottom, int originX,
                int originY) override;
    BOOL Enter() override;
    BOOL Activate() override;
    BOOL Deactivate() override;
    void SetContext(CContexte* context) override;
    BOOL ShowTranslation(BOOL show) override;
    BOOL IsTranslationShown() override;
    void Draw(const RECT* clip) override;
    void AddContextMenuItems(CMonMenu* menu, CMonMenu* secondMenu, CWnd* clicked, int x, int y) override;
    void OnContextMenuCommand(UINT* command) override;
    void EnterViewStorage(StorageStack* screenFile) override;

    CString GetChapterTitle(int chapter, BOOL translatedOnly);
    void ShowCurrent(BOOL start);

    int m_nMode = 0;  // 0 chapter list, 1 chapter page
    int m_nChapter = 1;
    int m_nPage = 1;
    int m_nChapterCount = 0;
    int m_nPageCount = 0;
    std::unique_ptr<CRichEditCtrl> m_pText;
    std::unique_ptr<CSon> m_pSound;
    BYTE m_bStopped = 0;
    int m_nDisplayTime = 0;
    int m_nMenuChapter = 0;
    CPolice m_statusFont;

protected:
    CVueGramDico* Reference() const;
    CString ChapterFolder(int chapter) const;  // with a backslash
    CString IniPath(int chapter) const;
    CString LanguageCode() const;
    void ShowChapterList();
    void LoadPage();
    void FitTextBox();
    void UpdatePageButtons();
    BOOL StartTimer(UINT ms);
    void OnNextPage();
    void OnPrevPage();
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()
};
