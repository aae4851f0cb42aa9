#pragma once
// CBarreDesTaches: the bar of bitmap buttons along the bottom of the page for
// the screens that want it. Its buttons and help map come from the course's
// "Barre" screen file, read again only when that file's name changes.
#include <map>
#include <memory>
#include <vector>

#include "display/screens/sprite_screen.h"
#include "platform/afx/afx.h"

class CBouton256;
class CDibDC;
class ToolTip;

class CBarreDesTaches : public CDialogBar {
    DECLARE_DYNAMIC(CBarreDesTaches)
public:
    CBarreDesTaches();
    ~CBarreDesTaches() override;

    BOOL Create(CWnd* parent, UINT templateId, UINT style, UINT id) override;
    // Places the bar at the bottom of the page; *out is the page above it.
    virtual CRect* Layout(CRect* out, CDibDC* buffer, RECT page, int, int);
    void SetTranslationPressed();
    void SetTranslationReleased();
    BOOL PreTranslateMessage(MSG* pMsg) override;
    // A button's command: the keyboard first goes back to where it was
    // before the button was pressed.
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    // The help id at a point of the screen (WM_HELPHITTEST's answer).
    UINT HelpAt(POINT screenPoint);

    // The fields, in the class's order.
    CArray<CBouton256*, CBouton256*> m_buttons;  // owned
    ToolTip* m_pToolTip = nullptr;               // owned
    CString m_strScreenFile;
    std::map<UINT, UINT> m_controlHelp;
    std::vector<HelpRect> m_rectHelp;
    // The window that had the keyboard when a button of the bar was last
    // pressed (the press gives the button the keyboard).
    HWND m_hWndKeyboard = nullptr;

protected:
    void DeleteButtons();
    void AddButtons(StorageStack& storage, BOOL twoSets);
    void WriteButtonNames(StorageStack& root);

    afx_msg void OnPaint();
    afx_msg void OnSetFocus(CWnd* pOldWnd);
    afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);
    afx_msg void OnPronunciation();
    afx_msg LRESULT OnGetToolTipText(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnHelpHitTest(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()
};
