/*
 * Declares a sprite screen that shows numbered pages, keeping the page count and current page
 * number in the view itself. The rich text control and the sound belong to the view through
 * unique_ptr and go when it is destroyed.
 */
#pragma once
// CMarketing: the presentation pages (screen file "Mark"): a title, a rich
// text, a picture and a sound per page, and an optional link page.
#include <memory>

#include "display/screens/sprite_screen.h"

class CFile;
class CRichEditCtrl;
class CSon;

class CMarketing : public CVueSprite {
    DECLARE_SERIAL(CMarketing)
public:
    CMarketing();
    ~CMarketing() override;

    CString GetCaption() override;
    CString GetTitle() override;
    void Layout(CRect* out, CDibDC* backBuffer, int left, int top, int right, int bottom, int originX,
                int originY) override;
    BOOL Enter() override;
    BOOL Leave() override;
    BOOL Activate() override;
    BOOL Deactivate() override;
    void Serialize(CArchive& ar) override;

    DWORD m_bLinkPage = 0;
    DWORD m_bPageShown = 0;
    CString m_strBase;
    CString m_strSection;
    CString m_strTitle, m_strLinkDir, m_strPrintFile;
    DWORD m_nPageCount = 0;
    // Pages are numbered from 1 while the count starts at 0, so the current page lies beyond the
    // count until a count is set.
    DWORD m_nCurrentPage = 1;
    // CRichEditCtrl is only declared here, so the destructor has to be defined where the type is
    // complete.
    std::unique_ptr<CRichEditCtrl> m_pText;
    std::unique_ptr<CSon> m_pSound;

protected:
    CString PageFolder() const;
    CString IniPath() const;
    BOOL ReadPageSection();
    void ReadPageKeys();
    void ShowPage();
    void ShowPagePicture();
    void LoadPageText();
    void PlayPageSound();
    BOOL StreamFile(const CString& path);
    void OnNextPage();
    void OnPrevPage();
    void OnPrint();
    void OnLinkPage();
    DECLARE_MESSAGE_MAP()
};
