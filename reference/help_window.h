#pragma once
// The help viewer's windows: a topic window owned by the main window (its
// title, the paragraphs wrapped to its width, jumps drawn as links; the
// wheel and the Page keys scroll; Escape, Alt+F4 or a click outside it
// closes it) and a popup at the mouse that any click or key closes. While
// one is up it takes every click and key, as the help system's windows are
// another program's: the click or key that closes it does nothing else.
// Either goes when it loses the focus (a screen entered, a box shown) and
// the popup also when the program is left. Whichever way it goes, the
// keyboard goes back to the control that had it when the window came,
// unless the keyboard has gone on elsewhere (a box, another screen) or that
// control is gone or out of use. The keyword list is a topic window whose
// lines are all jumps, one of them selected, as in a list: the arrows, the
// Page keys, Home and End move the selection, a keyword's first letters
// typed select the first that begins with them, and Return opens it as a
// click does. Both are sized, and their texts set, for a screen
// 640 pixels wide and scaled to the screen's width, as the program's fonts
// are; the topic window stands in a raised frame, the popup in a
// one-pixel border, apart from the page below.
#include <functional>
#include <string>
#include <vector>

#include "display/text/glyph_reach.h"
#include "platform/afx/wnd.h"
#include "platform/base/geometry.h"
#include "reference/help_viewer.h"

namespace kestrova::reference {

class HelpWindow : public CWnd {
public:
    // `follow` is called with a jump's paragraph index when one is clicked;
    // `closed` when the student closes the window.
    HelpWindow(std::function<void(std::size_t)> follow, std::function<void()> closed);
    ~HelpWindow() override;

    // Shows the page (a new window when the kind changes), owned by `owner`.
    void Show(const HelpPage& page, HWND owner);
    void Hide();
    bool IsShown() const { return m_hWnd != nullptr; }
    int GetScroll() const { return m_nScroll; }
    // The keyword list's selected jump (its paragraph index).
    std::size_t GetSelected() const { return m_nSelected; }
    // The places of the jumps drawn last (client coordinates, unscrolled
    // paragraph index).
    const std::vector<std::pair<CRect, std::size_t>>& JumpRects() const { return m_jumps; }

    // Its keys are its own: they never reach the main window's accelerators.
    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    afx_msg void OnPaint();
    afx_msg void OnNcPaint();
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnRButtonDown(UINT flags, CPoint point);
    afx_msg void OnMButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnRButtonUp(UINT flags, CPoint point);
    afx_msg void OnMButtonUp(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
    afx_msg void OnChar(UINT ch, UINT repeat, UINT flags);
    afx_msg BOOL OnMouseWheel(UINT flags, short delta, CPoint point);
    afx_msg void OnKillFocus(CWnd* next);
    afx_msg void OnCaptureChanged(CWnd* next);
    afx_msg void OnActivateApp(BOOL active, DWORD thread);
    afx_msg void OnClose();
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    struct Face {
        HFONT font = nullptr;
        GlyphReach reach;
    };
    // A title, paragraph or jump broken into its lines: where it stands on
    // the page (unscrolled, the margin included) and what it draws.
    struct Block {
        int top = 0;
        int height = 0;
        int widest = 0;
        std::vector<std::string> lines;
        const Face* face = nullptr;
        COLORREF colour = 0;
        std::size_t jump = 0;  // the jump's paragraph index, when isJump
        bool isJump = false;
        bool isTitle = false;
    };
    // The page is laid out as far as it is shown: a long keyword list is
    // broken into lines once, and a paint lays out only what comes into
    // sight. Lays the blocks of a client area `width` wide (anew when the
    // width changed) until they reach `bottom` (page coordinates) or the
    // page ends, measuring in the dc.
    void LayOutTo(HDC dc, int width, int bottom);
    void ForgetLayout();
    // The height of the whole page (every block laid out).
    int PageHeight(HDC dc, int width);
    // The fonts for the screen's width, made again when it changed.
    void MakeFaces();
    void DeleteFaces();
    // A length given for a screen 640 pixels wide, on this screen.
    int Scaled(int pixels) const;
    void ScrollBy(int pixels);
    // Closed by the student, or because the window lost the mouse; the
    // keyboard goes back where it was.
    void CloseByStudent();
    // Destroys the window; with `giveBack`, the keyboard it held goes back
    // to the control that had it when the window came.
    void Close(bool giveBack);
    void GiveKeyboardBack();
    bool IsPopup() const { return m_page.kind == HelpPageKind::Popup; }
    // Whether a press there (client coordinates) closes the window: anywhere
    // on a popup, outside a topic window.
    bool PressCloses(CPoint point) const;
    // A press that closes the window takes it out of sight at once; it
    // goes when that button is released, so that the release reaches no
    // window below.
    // Whether the press closed it.
    bool Pressed(UINT button, CPoint point);
    void Released(UINT button);
    // A key down (flags as WM_KEYDOWN's lParam).
    void Key(UINT key, LPARAM flags);
    bool IsIndex() const { return m_page.kind == HelpPageKind::Keywords && !m_page.paragraphs.empty(); }
    // The keyword list's keys: whether the key was one of them.
    bool IndexKey(UINT key, bool held);
    // A character typed (the time of its message, in milliseconds).
    void Typed(unsigned char ch, DWORD time);
    // The block of a paragraph, laid out as far as it; null past the page.
    const Block* BlockOf(HDC dc, int width, std::size_t paragraph);
    // Selects a jump of the keyword list and scrolls it into sight.
    void Select(std::size_t paragraph);

    std::function<void(std::size_t)> m_follow;
    std::function<void()> m_closed;
    HelpPage m_page;
    double m_scale = 0;  // the screen's width / 640, 0 before any fonts
    Face m_title, m_text, m_link;
    int m_nScroll = 0;
    std::vector<Block> m_blocks;
    int m_nLaidWidth = -1;       // the client width the blocks are laid for
    std::size_t m_nNextBlock = 0;  // 0 the title, then paragraph n - 1
    int m_nNextTop = 0;          // where the next block starts
    bool m_bLaidOut = false;     // every block is laid
    std::vector<std::pair<CRect, std::size_t>> m_jumps;
    UINT m_nReleaseAwaited = 0;  // the button (MK_LBUTTON...) whose release ends a closed window
    bool m_bGoing = false;       // the window is being destroyed, or is gone
    // The window that had the keyboard when this window came (kept while
    // pages follow one another in it, and while a popup is made anew).
    HWND m_hWndKeyboard = nullptr;
    std::size_t m_nSelected = 0;   // the keyword list's selected paragraph
    std::string m_typed;           // the letters typed in a row, as an index reads them
    DWORD m_typedAt = 0;           // when the last of them came
};

}  // namespace kestrova::reference
