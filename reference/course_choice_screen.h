#pragma once
// CVueXCours: the course choice screen (screen file "ChoC"). The installed
// courses are shown by their Home pictures with their titles, six to a page;
// the student selects one and opens it: the application closes the current
// course and opens the chosen one behind the waiting dialog, then goes home.
// With more than 18 courses installed the screen lists one language at a
// time and offers a column of language buttons (sprites 2000 + the
// language's id).
//
// The screen keeps paths and titles, never the course list's records: the
// list may be read again, and the course is found again when it is opened.
#include <memory>

#include "display/screens/sprite_screen.h"
#include "display/text/font_table.h"
#include "platform/base/coll_array.h"

class CDialog;
class CResumeCours;


class CVueXCours : public CVueSprite {
    DECLARE_SERIAL(CVueXCours)
public:
    CVueXCours();
    ~CVueXCours() override;

    void Serialize(CArchive& ar) override;
    CString GetTitle() override;
    void Layout(CRect* out, CDibDC* buffer, int left, int top, int right, int bottom, int originX,
                int originY) override;
    BOOL Enter() override;
    BOOL Leave() override;
    BOOL Activate() override;
    void Draw(const RECT* clip) override;
    void AddContextMenuItems(CMonMenu* menu, CMonMenu* secondMenu, CWnd* clicked, int x, int y) override;

    // The listed courses of the language (all when the list is not wanted);
    // FALSE when there is nothing to choose among.
    BOOL BuildCourseList();
    void BuildLanguageList();
    // "<folder>\image\<E|L><06|10>Home.bmp" when it exists (the 'L' one when
    // the 'E' one is missing), else empty.
    static CString GetHomePicturePath(const CResumeCours& course);

    CPolice m_titleFont;
    int m_nTotal = 0;
    int m_nFirst = 0;
    int m_nSelected = 0;
    int m_nCurrent = -1;
    int m_nOnPage = 0;
    CString m_strLanguage;
    CString m_strStartLanguage;
    CWordArray m_languageButtons;
    UINT m_nSelectedLanguage = 0;
    UINT m_nCurrentLanguage = 0;
    BYTE m_bLanguageList = 0;
    BYTE m_bLanguagesShown = 0;
    CStringArray m_titles;
    CStringArray m_pictures;

    // The selection is the course that is open.
    BOOL IsSelectionCurrent() const;
    // The slot under a client point (picture or title), -1 none.
    int SlotUnder(CPoint point);

    afx_msg void OnOpenCourse();
    afx_msg void OnNextPage();
    afx_msg void OnPrevPage();

protected:
    void UpdateSelection(int slot);
    // The selected course's picture enlarged by 6 pixels; empty when the
    // selection is not on the page.
    CRect SelectionFrame();
    void MarkSelectionDirty();
    void ShowLanguageColumn();
    void RemoveLanguageButtons();
    CPoint LanguageColumnOrigin();
    void ReloadPageButtons();
    void RemovePage();
    void FitTitleFont();
    void ColourTitle(int index);
    // The language button under a client point, 0 none.
    UINT LanguageButtonUnder(CPoint point);

    static UINT SwitchCourseWorker(LPVOID argument, CDialog* waitingDialog);

    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
    afx_msg LRESULT OnReopenRecognizer(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    // The title font fits the titles listed; they change only with the list.
    bool m_bTitleFontFitted = false;
    CPoint m_columnOrigin{-1, -1};
    int m_nColumnStep = 0;
};
