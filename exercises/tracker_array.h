#pragma once
// Movable text zones of the ordering and label-placing exercises. A zone is a
// rectangle tracker with its text and state; CTrackerArray holds the zones of
// one exercise with the student's answer row, CTrackerArray3 its variant with
// one zone per place in a text.
#include <vector>

#include "display/text/font_table.h"
#include "platform/afx/afx.h"
#include "platform/afx/rect_tracker.h"
#include "platform/gdi/afx_dc.h"

class CTrackerArray;

class CRectTrackerTest : public CRectTracker {
public:
    enum State { kDropped = 0, kHome = 1, kAnswer = 2, kRight = 3, kWrong = 4, kDragged = 5 };

    explicit CRectTrackerTest(const CString& text = CString());

    void Draw(CDC* pDC) const;
    // Back to the home rectangle, state 1.
    void GoHome();
    CPoint Centre() const { return CPoint((m_rect.left + m_rect.right) / 2, (m_rect.top + m_rect.bottom) / 2); }

    // No rubber rectangle and no adjustment: the zone itself is redrawn.
    void AdjustRect(int nHandle, LPRECT lpRect) override;
    void OnChangedRect(const CRect& rectOld) override;

    CString m_strText;
    int m_nState = kHome;
    CTrackerArray* m_pOwner = nullptr;
    BOOL m_bHighlighted = FALSE;
    CSize m_size;
    CPoint m_home;
};

class CTrackerArray : public CObject {
    DECLARE_DYNCREATE(CTrackerArray)
public:
    // Members that a history record may hold at most; more is a damaged file.
    static constexpr DWORD kMaxZones = 50;

    explicit CTrackerArray(BOOL recognition = FALSE, CWnd* view = nullptr);
    ~CTrackerArray() override = default;

    // Zones as a u32 count, then per zone its text and state (u32); the
    // selection as a u32 count of int32 entries. Areas, places and the font
    // come back from layout.
    void Serialize(CArchive& ar) override;

    virtual void Reset();
    virtual void HitTest(CRectTrackerTest* zone, const CRect& previous);
    virtual void SelectFromDigits(const CString& digits);
    virtual void SelectByIndex(int k);
    virtual void ToggleByIndex(int k);

    void AddZone(const CString& text);
    // No zones, no answer, unlocked: before an exercise is read.
    void Clear();
    void Layout(const CRect& source, const CRect& answer, CDC* pDC);
    BOOL Track(CWnd* pWnd, CPoint point, BOOL bAllowInvert = FALSE, CWnd* pWndClipTo = nullptr);
    BOOL SetCursor(CWnd* pWnd, UINT nHitTest);
    void UpdateHover(CPoint point);
    void SetHover(int k);
    int GetHoverPosition(const std::vector<int>& order) const;
    void Draw(CDC* pDC);

    BOOL IsOrderRight(const std::vector<int>& order, BOOL* complete) const;
    float GetScore(const std::vector<int>& order) const;
    virtual BOOL MarkAnswer(const std::vector<int>& order);
    virtual BOOL ShowSolution(const std::vector<int>& order);

    void SetView(CWnd* view) { m_pView = view; }
    void SetSpacing(BOOL recognition) { m_nSpacing = recognition ? 15 : 4; }
    // The last layout's font, smaller than entry 13 when the row was fitted.
    CPolice& GetFont() { return m_font; }
    int GetZoneCount() const { return static_cast<int>(m_zones.size()); }
    CRectTrackerTest& Zone(int k) { return m_zones[static_cast<size_t>(k)]; }
    const CRectTrackerTest& Zone(int k) const { return m_zones[static_cast<size_t>(k)]; }
    const std::vector<int>& Selection() const { return m_selection; }
    BOOL IsLocked() const { return m_bLocked; }
    const CRect& SourceArea() const { return m_source; }
    const CRect& AnswerArea() const { return m_answer; }
    int Spacing() const { return m_nSpacing; }

protected:
    int IndexOf(const CRectTrackerTest* zone) const;
    int SelectionPosition(int k) const;
    BOOL IsSelected(int k) const { return SelectionPosition(k) >= 0; }
    // Sets the answer row's rectangles from the answer area's left.
    void ArrangeRow();
    // Every zone home, the selection emptied, the view invalidated.
    void SendAllHome();
    // Lays the zones out from the source area's corner; the number of lines
    // they need, a zone wider than the area needing one more.
    int PlaceAtHome(CDC* pDC);
    void Invalidate(const CRect& r, BOOL erase = TRUE) const;
    void InvalidateAll(BOOL erase) const;
    BOOL SameText(int zone, int expectedZone) const;
    // Loads back and checks the bounds a history record may hold.
    void SerializeZones(CArchive& ar);

    std::vector<CRectTrackerTest> m_zones;
    std::vector<int> m_selection;
    int m_nSpacing = 4;
    int m_nHighlight = -1;
    int m_nFocus = -1;
    CWnd* m_pView = nullptr;
    CRect m_source;
    CRect m_answer;
    BYTE m_bLocked = 0;
    CPolice m_font;

    friend class CRectTrackerTest;
};

class CTrackerArray3 : public CTrackerArray {
    DECLARE_DYNCREATE(CTrackerArray3)
public:
    explicit CTrackerArray3(BOOL recognition = FALSE, CWnd* view = nullptr);

    void Reset() override;
    void HitTest(CRectTrackerTest* zone, const CRect& previous) override;
    void ToggleByIndex(int k) override;
    BOOL MarkAnswer(const std::vector<int>& order) override;
    BOOL ShowSolution(const std::vector<int>& order) override;

    // The centres of the places, in text order; the selection gets one free
    // entry (-1) per place it does not have yet.
    void SetPlaces(const std::vector<CPoint>& centres, CSize placeSize);
    const std::vector<CPoint>& Places() const { return m_places; }

protected:
    void CentreOn(CRectTrackerTest& zone, CPoint place) const;
    CRect PlaceBox(int place) const;
    int PlaceOf(int k) const;

    std::vector<CPoint> m_places;
    CSize m_placeSize;
};
