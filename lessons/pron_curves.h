#pragma once
// The pieces of the pronunciation training screen that show sound: an
// attempt (CUneSerie, a recorded sound that owns its file, with its number,
// level, item and envelope), the sound curve (CFenCourbe: an amplitude
// envelope drawn column by column, a range selection kept alike on the
// window and in the back buffer, an exclusive-or play cursor on the window
// only), the seven-cell level gauge (CFenCarre) and the owner-drawn list of
// attempts (CSerieListe).
//
// Only one attempt keeps its samples in memory: a shared pointer names it,
// and reading a sample of another attempt unloads it first.
#include <functional>
#include <vector>

#include "core/config/context.h"
#include "display/text/child_window.h"
#include "media/son.h"
#include "platform/afx/controls.h"

class CDC;
class CDib;
class CDibDC;
class CBufferView;

namespace kestrova::lessons {
constexpr COLORREF kNavy = RGB(0, 0, 128);
constexpr COLORREF kPurple = RGB(128, 0, 128);

// The envelope of S samples over N columns of half-heights for a height H.
// Columns take S / N samples or one more, spread evenly; a column without
// samples counts as one sample of 0; every value is at least 1. FALSE (and
// `out` empty) when memory runs out.
bool ComputeEnvelope(const std::function<int(DWORD)>& sample, DWORD S, int N, int H, std::vector<BYTE>& out);
}  // namespace kestrova::lessons

class CUneSerie : public CSon {
public:
    // The recording file becomes the attempt's: it goes with the attempt.
    // The envelope is computed for the model curve's size.
    CUneSerie(const CString& file, WORD number, const CContextePronon& context, int level, int width, int height);
    ~CUneSerie() override;

    int GetSample(DWORD index) override;

    WORD GetNumber() const { return m_wNumber; }
    int GetLevel() const { return m_nLevel; }
    const CContextePronon& GetContext() const { return m_context; }
    const BYTE* GetEnvelope() const { return m_envelope.empty() ? nullptr : m_envelope.data(); }
    int GetColumnCount() const { return static_cast<int>(m_envelope.size()); }
    // The attempt whose samples are in memory (null none).
    static CUneSerie* GetLoaded() { return s_pLoaded; }

private:
    void MakeLoaded();
    void ComputeEnvelope(int width, int height);

    WORD m_wNumber;
    int m_nLevel;
    CContextePronon m_context;
    std::vector<BYTE> m_envelope;
    static CUneSerie* s_pLoaded;
};

class CFenCourbe : public CFenFille {
    DECLARE_DYNAMIC(CFenCourbe)
public:
    // Narrower drags leave no selection.
    static constexpr int kMinSelection = 15;

    CFenCourbe() = default;
    ~CFenCourbe() override = default;

    // The curve's own envelope of the sound, as wide as the window.
    void DrawCurve(CSon* sound, COLORREF colour);
    // An attempt's envelope (borrowed); null empties the curve.
    void SetSerie(const CUneSerie* serie, COLORREF colour);
    void PaintCurve(CDC* buffer, POINT* origin, const RECT* clip);
    // -1.0: no cursor.
    void SetPlayPosition(double fraction);
    void StartSelection(int x, CDC* buffer);
    void ExtendSelection(int x, CDC* buffer);
    void EndSelection(int x, CDC* buffer);
    // Drops a shown selection (inverted back on both pictures).
    void ClearSelection(CDC* buffer);
    BOOL GetSelection(int* start, int* end) const;

    const BYTE* GetEnvelope() const { return m_pEnvelope; }
    int GetColumnCount() const { return m_nColumns; }
    COLORREF GetColour() const { return m_colour; }
    int GetPlayCursor() const { return m_nPlayCursor; }

protected:
    void InvertBand(int from, int to, CDC* buffer);
    void MarkForRedraw();

    afx_msg BOOL OnSetCursor(CWnd* window, UINT hitTest, UINT message);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()
    void Forward(UINT message, UINT flags, CPoint point);

    std::vector<BYTE> m_own;
    const BYTE* m_pEnvelope = nullptr;
    int m_nColumns = 0;
    COLORREF m_colour = 0;
    int m_nPlayCursor = 0;
    BOOL m_bSelection = FALSE;
    int m_nSelStart = 0;
    int m_nSelEnd = 0;
};

class CFenCarre : public CFenFille {
    DECLARE_DYNAMIC(CFenCarre)
public:
    void SetColours(int threshold, COLORREF below, COLORREF atOrAbove);
    void SetScore(int level);
    void PaintScore(CDC* buffer, POINT* origin, const RECT* clip, CDib* background);
    int GetScore() const { return m_nLevel; }

private:
    int m_nThreshold = 0;
    COLORREF m_below = 0;
    COLORREF m_atOrAbove = 0;
    int m_nLevel = 0;
};

class CSerieListe : public CListBox {
public:
    static constexpr UINT kId = 1125;

    BOOL Create(CWnd* screen);
    void SetMetrics(int screenWidth, int barStart);
    void SetBackground(CBufferView* screen) { m_pScreen = screen; }
    int AddSerie(CUneSerie* serie);
    CUneSerie* GetSerie(int row) const;

    void DrawItem(LPDRAWITEMSTRUCT item) override;
    int CompareItem(LPCOMPAREITEMSTRUCT item) override;
    // The level bars of a row (x positions from the row's left).
    static void DrawLevelBars(CDC* dc, const RECT& row, int barStart, int level, int acceptLevel);

    int GetBarStart() const { return m_nBarStart; }

private:
    CBufferView* m_pScreen = nullptr;
    int m_nScreenWidth = 640;
    int m_nBarStart = 0;
};
