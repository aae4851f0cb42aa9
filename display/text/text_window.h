#pragma once
// CFenTexte: a text cut into words and laid out in lines inside a child
// window. The window paints nothing itself: its screen draws it through Draw
// into the back buffer; the window serves for placement and mouse input
// (word selection, clicks passed on to the screen).
#include "display/text/child_window.h"
#include "platform/base/coll_array.h"
#include "platform/base/cstring.h"
#include "platform/base/geometry.h"

class CContexte;
class CDib;
class CFile;
class CListeFenTexte;
class CPolice;

// Posted to the owner (else the parent): wParam the CFenTexte*, lParam its id
// or context code.
#define WM_TEXTCLICK (WM_USER + 21)
#define WM_TEXTDBLCLICK (WM_USER + 22)

class CFenTexte : public CFenFille {
    DECLARE_DYNAMIC(CFenTexte)
public:
    class CLigne {
    public:
        class CMot {
        public:
            CString m_strText;
            int m_nX = 0;      // left edge, client coordinates (margins included)
            int m_nWidth = 0;  // pixels
            int m_nId = -1;    // running number of the word; -1: not selectable
        };
        CLigne() { m_Mots.SetSize(0, 10); }
        CArray<CMot, const CMot&> m_Mots;
        int m_nTop = 0;
    };

    // Style flags.
    static constexpr DWORD kSpreadLines = 0x02;   // lines spread over the height
    static constexpr DWORD kGapMode = 0x04;       // exercise text with gaps
    static constexpr DWORD kPressable = 0x08;     // words can be pressed and selected
    static constexpr DWORD kSeveralLines = 0x10;  // more than one line allowed
    static constexpr COLORREF kNoColor = 0xFF000000;

    CFenTexte();
    ~CFenTexte() override;

    using CFenFille::Create;
    BOOL Create(const RECT* rect, CWnd* parent, UINT id, CListeFenTexte* group, int alignment, BOOL spreadLines,
                BOOL framed, BOOL severalLines);

    // Lays the text out; returns (text width, text height), (0, 0) for an
    // empty text. A null font keeps the current one.
    CSize SetText(CString text, CPolice* font, UINT id, BOOL shrinkToFit, CStringArray* gapTexts, BOOL redraw,
                  BOOL ownsFont);
    void Clear(BOOL redraw);
    BYTE Show(BYTE shown);
    // given: colours the screen's own design fixes for this text (a
    // highlight, a state's grey), which test mode's contrast check names as
    // such rather than as a fault of the ground.
    void SetColors(COLORREF text, COLORREF background, BOOL given = FALSE);
    // A new context (the caller deletes it) for a context code from 256 up,
    // with the selected word; null otherwise.
    CContexte* GetContext() const;
    BOOL Draw(CDC* buffer, POINT* origin, const RECT* clip, CDib* background) override;

    // Layout steps, on the words of m_Lignes.
    void BreakLines(CArray<CLigne::CMot, const CLigne::CMot&>& words);
    int PlaceWordsHorizontally();
    int PlaceLinesVertically();

    // Input and selection.
    CPoint HitTest(CPoint point) const;  // (word, line), (-1, -1) for none
    void ClearSelection(BOOL redraw);
    void InvalidateWord(int word, int line);
    // Reads one 27-byte "Texte%d" record (missing bytes read as 0) and makes
    // the window from it. TRUE.
    BOOL LoadFromStream(CWnd* parent, CFile* stream, CListeFenTexte* group);

    CPolice* GetPolice() const { return m_pFont; }
    int GetLineHeight() const;

    CArray<CLigne, const CLigne&> m_Lignes;
    CStringArray m_GapTexts;
    CArray<CPoint, const CPoint&> m_GapPositions;  // (word index, line index)
    COLORREF m_crBackground = kNoColor;
    COLORREF m_crText = 0;
    BOOL m_bGivenColors = FALSE;
    int m_nSelWord = -1;
    int m_nSelLine = -1;
    CListeFenTexte* m_pGroup = nullptr;
    int m_nAlign = 0;  // 0 left, 1 centred, 2 right, 3 justified
    DWORD m_dwStyle = kSeveralLines;
    UINT m_nId = 0;  // id or context code (from 256 up)
    CPolice* m_pFont = nullptr;
    BOOL m_bOwnsFont = FALSE;
    CRect m_rcMargins{2, 0, 2, 0};
    int m_nCharExtra = 0;
    int m_nPressedWord = -1;
    int m_nPressedLine = -1;
    BYTE m_bShown = 1;
    // How the last layout fitted the text (test mode says so when drawn).
    enum Fit : BYTE { kFits, kWordCut, kLinesDropped };
    Fit m_nFit = kFits;
    CString m_strLaidOut;  // the text that did not fit

    // The window whose word is pressed, and the hook following that press
    // (process-wide: one press at a time).
    static CFenTexte* s_pPressed;
    static HHOOK s_hHook;
    static LRESULT MouseHookProc(int code, WPARAM wParam, LPARAM lParam);

protected:
    // The window's own modifiable copy of its font (made once).
    void TakeOwnFontCopy();
    void SelectWord(int word, int line);
    void DropSelection(BOOL redraw);
    void ForwardToParent(UINT message, UINT flags, CPoint point, BOOL post);
    CWnd* NotifyTarget() const;
    static void EndPress();

    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
    afx_msg void OnContextMenu(CWnd* wnd, CPoint point);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()
};
