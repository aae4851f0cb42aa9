/*
 * Keeps a set of draggable text zones and the answer the user builds from them. The answer is
 * m_selection, a list of indices into m_zones, and the zones' rectangles in the answer area are
 * worked out from it again by Reset. Layout has to run before dragging or selecting, because it
 * measures the zones and sets their homes and both areas. During a drag, Track enters the base
 * tracker, which reports back through OnChangedRect to the array's virtual HitTest; that edits the
 * selection while the mouse moves, and Track settles the state afterwards. CTrackerArray closes
 * its row up without gaps, while CTrackerArray3 keeps one entry per place, -1 when free.
 */
#include "exercises/tracker_array.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/fs/archive.h"
#include "platform/base/exceptions.h"

// The runtime class data also serves the IsKindOf tests in Layout and SerializeZones, which treat
// the two classes differently.
IMPLEMENT_DYNCREATE(CTrackerArray, CObject)
IMPLEMENT_DYNCREATE(CTrackerArray3, CTrackerArray)

namespace {

constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kGreen = RGB(0, 128, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kMagenta = RGB(255, 0, 255);
// The fitting of a row stops here and accepts a second line.
constexpr double kSmallestPoints = 6.0;

// Dropped, home and answer zones share the default blue; only marking and dragging change the
// colour.
COLORREF state_colour(int state) {
    switch (state) {
        case CRectTrackerTest::kRight: return kGreen;
        case CRectTrackerTest::kWrong: return kRed;
        case CRectTrackerTest::kDragged: return kMagenta;
        default: return kBlue;
    }
}

}  // namespace

// ---- one zone

CRectTrackerTest::CRectTrackerTest(const CString& text) : m_strText(text) {
    m_nStyle = solidLine;
    m_nHandleSize = 0;
}

void CRectTrackerTest::AdjustRect(int, LPRECT) {}

// Track sets kDragged before it starts the base tracker, so a drag gets past the kAnswer test.
// HitTest is virtual, so the kind of array decides what the move means.
void CRectTrackerTest::OnChangedRect(const CRect& rectOld) {
    if (m_nState != kAnswer && m_pOwner) m_pOwner->HitTest(this, rectOld);
}

// Relies on the home and size measured by PlaceAtHome. The owner's selection is not touched, so a
// caller must also take the index out of it, or the next Reset moves the zone back into the
// answer.
void CRectTrackerTest::GoHome() {
    m_rect.SetRect(m_home.x, m_home.y, m_home.x + m_size.cx, m_home.y + m_size.cy);
    m_nState = kHome;
}

// Leaves the text colour, background colour and mode changed on the device context;
// CTrackerArray::Draw restores them after the last zone.
void CRectTrackerTest::Draw(CDC* pDC) const {
    const COLORREF colour = state_colour(m_nState);
    CRect r = m_rect;
    if (m_bHighlighted) {
        pDC->SetBkMode(OPAQUE);
        pDC->SetBkColor(colour);
        pDC->SetTextColor(RGB(255, 255, 255));
        pDC->FillSolidRect(&r, colour);
    } else {
        pDC->SetBkMode(TRANSPARENT);
        pDC->SetTextColor(colour);
    }
    pDC->DrawText(m_strText, &r, DT_CENTER | DT_SINGLELINE | DT_NOPREFIX);
    if (m_nState == kDragged) pDC->DrawFocusRect(&m_rect);
}

// ---- the array

CTrackerArray::CTrackerArray(BOOL recognition, CWnd* view) : m_pView(view) {
    SetSpacing(recognition);
    // The array needs its own copy because Layout may shrink it. If the table entry is not ready
    // yet, Layout tries again.
    if (TableFont(13).m_hObject) m_font.CreateCopy(TableFont(13), 1.0f);
}

// Adding a zone may move the whole vector, which invalidates pointers and references to zones, so
// it must not happen during a drag. The new zone has no size or home until the next Layout.
void CTrackerArray::AddZone(const CString& text) {
    CRectTrackerTest zone(text);
    zone.m_pOwner = this;
    m_zones.push_back(zone);
}

void CTrackerArray::Clear() {
    m_zones.clear();
    m_selection.clear();
    // Both are indices into the emptied vector and would otherwise point at zones of the next
    // exercise.
    m_nHighlight = m_nFocus = -1;
    m_bLocked = 0;
}

// Compares addresses, not texts, since two zones may carry the same word. A pointer to a copy of a
// zone gives -1.
int CTrackerArray::IndexOf(const CRectTrackerTest* zone) const {
    for (size_t i = 0; i < m_zones.size(); ++i)
        if (&m_zones[i] == zone) return static_cast<int>(i);
    return -1;
}

int CTrackerArray::SelectionPosition(int k) const {
    const auto it = std::find(m_selection.begin(), m_selection.end(), k);
    return it == m_selection.end() ? -1 : static_cast<int>(it - m_selection.begin());
}

void CTrackerArray::Invalidate(const CRect& r, BOOL erase) const {
    if (m_pView && m_pView->m_hWnd) m_pView->InvalidateRect(&r, erase);
}

void CTrackerArray::InvalidateAll(BOOL erase) const {
    if (m_pView && m_pView->m_hWnd) m_pView->InvalidateRect(nullptr, erase);
}

// Zones with equal text are interchangeable: if zones 1 and 4 both read "the", either one
// satisfies an expected 1. A free place (-1) matches nothing.
BOOL CTrackerArray::SameText(int zone, int expectedZone) const {
    if (zone < 0 || expectedZone < 0 || zone >= GetZoneCount() || expectedZone >= GetZoneCount()) return FALSE;
    // Byte comparison is multibyte-safe: equal strings have equal bytes.
    return m_zones[static_cast<size_t>(zone)].m_strText == m_zones[static_cast<size_t>(expectedZone)].m_strText;
}

// Fills lines from left to right and wraps when a zone would pass the right edge. With the area
// from 10 to 110, spacing 4 and widths 50, 40 and 30, the first two start at 10 and 64; the third
// would run from 108 to 138, so it starts a second line at 10 and the result is 2.
int CTrackerArray::PlaceAtHome(CDC* pDC) {
    CFont* previous = m_font.m_hObject ? pDC->SelectObject(&m_font) : nullptr;
    int x = m_source.left, y = m_source.top, lines = 0;
    BOOL tooWide = FALSE;
    for (CRectTrackerTest& zone : m_zones) {
        zone.m_size = pDC->GetTextExtent(zone.m_strText);
        if (x + zone.m_size.cx > m_source.right) {
            // A zone wider than the area at a line's start stays there
            // rather than leaving that line empty; it still counts as
            // wanting a line more, so that the row's font shrinks for it.
            if (x > m_source.left) {
                ++lines;
                x = m_source.left;
                y = m_source.top + zone.m_size.cy * lines;
            }
            if (x + zone.m_size.cx > m_source.right) tooWide = TRUE;
        }
        zone.m_home = CPoint(x, y);
        // Zones in the answer are moved home here as well; Layout calls Reset at the end to put
        // them back.
        zone.m_rect.SetRect(x, y, x + zone.m_size.cx, y + zone.m_size.cy);
        x += zone.m_size.cx + m_nSpacing;
    }
    if (previous) pDC->SelectObject(previous);
    return lines + 1 + (tooWide ? 1 : 0);
}

void CTrackerArray::Layout(const CRect& source, const CRect& answer, CDC* pDC) {
    m_source = source;
    m_answer = answer;
    if (!m_font.m_hObject && TableFont(13).m_hObject) m_font.CreateCopy(TableFont(13), 1.0f);
    int lines = PlaceAtHome(pDC);
    // Only the row class shrinks its font; the zones of CTrackerArray3 may take several lines.
    if (!IsKindOf(RUNTIME_CLASS(CTrackerArray3))) {
        // An answer row must fit one line: the font shrinks a point at a
        // time down to a smallest readable size.
        while (lines > 1 && m_font.m_hObject && m_font.GetSize() / 10.0 - 1.0 >= kSmallestPoints) {
            // GetSize is divided by ten before use, SetSize is not. A size of 80 becomes 7.0, then
            // 6.0, and stops there because 5.0 is below the limit. Each step measures every zone
            // again, as widths, homes and line count all depend on the font.
            m_font.SetSize(m_font.GetSize() / 10.0 - 1.0, FALSE, TRUE);
            lines = PlaceAtHome(pDC);
        }
    }
    Reset();
}

void CTrackerArray::ArrangeRow() {
    // One third of the way down the area: top 90 and bottom 150 give 60 + 50 = 110. Dividing
    // before adding can lose a pixel to rounding.
    const int y = (2 * m_answer.top) / 3 + m_answer.bottom / 3;
    int x = m_answer.left;
    for (int k : m_selection) {
        // A free entry takes no width, so the zones after it close up.
        if (k < 0) continue;
        CRectTrackerTest& zone = m_zones[static_cast<size_t>(k)];
        zone.m_rect.SetRect(x, y, x + zone.m_size.cx, y + zone.m_size.cy);
        x = zone.m_rect.right + m_nSpacing;
    }
}

void CTrackerArray::Reset() { ArrangeRow(); }

// Runs for each reported move of a drag, so the row rearranges under the mouse. The zone's centre
// alone decides whether it belongs to the answer.
void CTrackerArray::HitTest(CRectTrackerTest* zone, const CRect& previous) {
    const int k = IndexOf(zone);
    if (k < 0) return;
    const CPoint centre = zone->Centre();
    const BOOL inAnswer = m_answer.PtInRect(centre);
    const int oldPosition = SelectionPosition(k);
    if (m_bLocked) {
        // After the solution the answer no longer changes; the zone only
        // follows the mouse until it is released.
        Invalidate(zone->m_rect);
        Invalidate(previous);
        return;
    }
    if (oldPosition >= 0 || inAnswer) {
        // The zone leaves the row before its new position is counted, otherwise it would be
        // compared with itself.
        if (oldPosition >= 0) m_selection.erase(m_selection.begin() + oldPosition);
        int newPosition = -1;
        if (inAnswer) {
            newPosition = 0;
            for (int s : m_selection) {
                const CRect& r = m_zones[static_cast<size_t>(s)].m_rect;
                // Counts the zones whose middle lies left of the dragged centre. With middles at
                // 50, 100 and 150, a centre at 120 gives position 2, between the second and third.
                if (centre.x > (r.left + r.right) / 2) ++newPosition;
            }
            m_selection.insert(m_selection.begin() + newPosition, k);
        }
        // Also needed when the zone has just left the answer, to close the gap. It overwrites the
        // dragged zone's rectangle too, so a zone inside the answer snaps to its slot.
        ArrangeRow();
        if (newPosition != oldPosition) Invalidate(m_answer);
    } else {
        Invalidate(zone->m_rect);
    }
    Invalidate(previous);
}

// Returns TRUE only when a zone was moved and the array is not locked. A zone that was hit but not
// moved does not end the search, so another one under the same point gets its turn.
BOOL CTrackerArray::Track(CWnd* pWnd, CPoint point, BOOL bAllowInvert, CWnd* pWndClipTo) {
    int moved = -1;
    for (size_t i = 0; i < m_zones.size() && moved < 0; ++i) {
        CRectTrackerTest& zone = m_zones[i];
        if (zone.HitTest(point) != CRectTracker::hitMiddle) continue;
        SetHover(static_cast<int>(i));
        zone.m_nState = CRectTrackerTest::kDragged;
        const BOOL changed = zone.CRectTracker::Track(pWnd, point, bAllowInvert, pWndClipTo);
        // Taken in hand, moved or not, a zone loses its mark.
        zone.m_nState = CRectTrackerTest::kDropped;
        Invalidate(zone.m_rect);
        if (changed) moved = static_cast<int>(i);
    }
    if (moved < 0) return FALSE;
    CRectTrackerTest& zone = m_zones[static_cast<size_t>(moved)];
    if (m_bLocked) {
        // The solution's arrangement stands.
        Invalidate(zone.m_rect);
        // Reset may move the rectangle, so it is invalidated both before and after.
        Reset();
        Invalidate(zone.m_rect);
        return FALSE;
    }
    Invalidate(zone.m_rect);
    // HitTest has already decided during the drag whether the zone is selected; only its state
    // remains to be set.
    if (IsSelected(moved)) {
        zone.m_nState = CRectTrackerTest::kAnswer;
    } else if (m_source.PtInRect(zone.Centre())) {
        // The zone stays where it was dropped inside the source area. Only the state says home;
        // m_home keeps the laid-out position.
        zone.m_nState = CRectTrackerTest::kHome;
    } else {
        zone.GoHome();
        Invalidate(zone.m_rect);
    }
    return TRUE;
}

// Where zones overlap, the last one hit gets the focus rectangle. Leaving all zones returns FALSE
// and keeps m_nFocus as it was.
BOOL CTrackerArray::SetCursor(CWnd* pWnd, UINT nHitTest) {
    int found = -1;
    for (size_t i = 0; i < m_zones.size(); ++i) {
        if (m_zones[i].CRectTracker::SetCursor(pWnd, nHitTest)) {
            ::SetCursor(::LoadCursorA(nullptr, IDC_CROSS));
            found = static_cast<int>(i);
        }
    }
    if (found < 0) return FALSE;
    if (found != m_nFocus) {
        if (m_nFocus >= 0 && m_nFocus < GetZoneCount()) Invalidate(m_zones[static_cast<size_t>(m_nFocus)].m_rect);
        m_nFocus = found;
        if (pWnd && pWnd->m_hWnd) {
            CClientDC dc(pWnd);
            // DrawFocusRect works by XOR, so a second call on the same zone would erase the frame.
            // That is why it is drawn only when the focus changes, and the old frame is removed by
            // repainting.
            dc.DrawFocusRect(&m_zones[static_cast<size_t>(found)].m_rect);
        }
    }
    return TRUE;
}

void CTrackerArray::UpdateHover(CPoint point) {
    int found = -1;
    for (size_t i = 0; i < m_zones.size(); ++i)
        if (m_zones[i].HitTest(point) == CRectTracker::hitMiddle) found = static_cast<int>(i);
    if (found != m_nHighlight) SetHover(found);
}

void CTrackerArray::SetHover(int k) {
    if (k >= GetZoneCount()) k = -1;
    // The old index is checked again because loading replaces the zones without resetting the
    // highlight.
    if (m_nHighlight >= 0 && m_nHighlight < GetZoneCount()) {
        m_zones[static_cast<size_t>(m_nHighlight)].m_bHighlighted = FALSE;
        Invalidate(m_zones[static_cast<size_t>(m_nHighlight)].m_rect);
    }
    m_nHighlight = k;
    if (k >= 0) {
        m_zones[static_cast<size_t>(k)].m_bHighlighted = TRUE;
        Invalidate(m_zones[static_cast<size_t>(k)].m_rect);
    }
}

int CTrackerArray::GetHoverPosition(const std::vector<int>& order) const {
    // Without this test, -1 could match a free entry in the given order.
    if (m_nHighlight < 0) return -1;
    const auto it = std::find(order.begin(), order.end(), m_nHighlight);
    return it == order.end() ? -1 : static_cast<int>(it - order.begin());
}

void CTrackerArray::Draw(CDC* pDC) {
    const COLORREF text = pDC->GetTextColor(), back = pDC->GetBkColor();
    const int mode = pDC->GetBkMode();
    CFont* previous = m_font.m_hObject ? pDC->SelectObject(&m_font) : nullptr;
    for (const CRectTrackerTest& zone : m_zones) zone.Draw(pDC);
    if (previous) pDC->SelectObject(previous);
    pDC->SetTextColor(text);
    pDC->SetBkColor(back);
    pDC->SetBkMode(mode);
}

void CTrackerArray::SendAllHome() {
    for (CRectTrackerTest& zone : m_zones) zone.GoHome();
    m_selection.clear();
    InvalidateAll(FALSE);
}

// A full row starts over: with three zones all selected, choosing zone 1 sends everything home and
// leaves a row of just zone 1. In a row that is not full, choosing a selected zone again does
// nothing.
void CTrackerArray::SelectByIndex(int k) {
    if (k < 0 || k >= GetZoneCount()) return;
    CWaitCursor wait;
    if (m_selection.size() == m_zones.size()) SendAllHome();
    if (IsSelected(k)) return;
    CRectTrackerTest& zone = m_zones[static_cast<size_t>(k)];
    m_selection.push_back(k);
    Invalidate(zone.m_rect);
    zone.m_nState = CRectTrackerTest::kAnswer;
    ArrangeRow();
    Invalidate(zone.m_rect);
}

// Each character is a zero-based zone index. With three zones "2021" selects 2 and 0, then stops
// at the repeated 2; what was selected before the stop remains.
void CTrackerArray::SelectFromDigits(const CString& digits) {
    CWaitCursor wait;
    if (m_selection.size() == m_zones.size()) SendAllHome();
    for (int i = 0; i < digits.GetLength(); ++i) {
        const int k = digits[i] - '0';
        // A character that names no zone ends the phrase like a repeated one.
        if (k < 0 || k >= GetZoneCount() || IsSelected(k)) break;
        CRectTrackerTest& zone = m_zones[static_cast<size_t>(k)];
        m_selection.push_back(k);
        Invalidate(zone.m_rect);
        zone.m_nState = CRectTrackerTest::kAnswer;
        ArrangeRow();
        Invalidate(zone.m_rect);
    }
}

// Unlike SelectByIndex, a full row is not restarted: choosing a selected zone takes out that zone
// alone.
void CTrackerArray::ToggleByIndex(int k) {
    if (k < 0 || k >= GetZoneCount()) return;
    CWaitCursor wait;
    CRectTrackerTest& zone = m_zones[static_cast<size_t>(k)];
    const int position = SelectionPosition(k);
    if (position < 0) {
        m_selection.push_back(k);
        Invalidate(zone.m_rect);
        zone.m_nState = CRectTrackerTest::kAnswer;
        ArrangeRow();
        Invalidate(zone.m_rect);
        return;
    }
    // Collected before anything moves. The zones after the removed one shift left into the space
    // it leaves, so their old rectangles together also cover their new ones.
    CRect extent = zone.m_rect;
    for (size_t p = static_cast<size_t>(position); p < m_selection.size(); ++p)
        if (m_selection[p] >= 0) extent.UnionRect(&extent, &m_zones[static_cast<size_t>(m_selection[p])].m_rect);
    zone.GoHome();
    m_selection.erase(m_selection.begin() + position);
    ArrangeRow();
    Invalidate(extent);
    Invalidate(zone.m_rect);
}

// complete tells whether every position is filled, whether or not the texts are right, and may be
// null. An empty row against an empty order counts as complete and right.
BOOL CTrackerArray::IsOrderRight(const std::vector<int>& order, BOOL* complete) const {
    if (complete) *complete = FALSE;
    if (m_selection.size() != order.size()) return FALSE;
    for (int k : m_selection)
        if (k < 0) return FALSE;
    if (complete) *complete = TRUE;
    for (size_t p = 0; p < order.size(); ++p)
        if (!SameText(m_selection[p], order[p])) return FALSE;
    return TRUE;
}

// Divides by the longer of the two lists: two right out of three placed, with five expected, gives
// 0.4. Free places count in the length but never as right.
float CTrackerArray::GetScore(const std::vector<int>& order) const {
    if (m_selection.empty()) return 0.0f;
    // Over every expected position: a row only partly filled is not whole.
    const size_t n = std::max(m_selection.size(), order.size());
    size_t right = 0;
    for (size_t p = 0; p < m_selection.size() && p < order.size(); ++p)
        if (SameText(m_selection[p], order[p])) ++right;
    return static_cast<float>(right) / static_cast<float>(n);
}

// From the first wrong position on, everything is marked wrong. For order 0 1 2 3 and row 0 2 1 3
// with different texts, only the first zone is marked right, though GetScore gives 0.5. A row that
// is right so far but too short is marked right throughout and still returns FALSE.
BOOL CTrackerArray::MarkAnswer(const std::vector<int>& order) {
    bool wrongSeen = false;
    for (size_t p = 0; p < m_selection.size(); ++p) {
        const int k = m_selection[p];
        if (k < 0) continue;
        if (p >= order.size() || !SameText(k, order[p])) wrongSeen = true;
        CRectTrackerTest& zone = m_zones[static_cast<size_t>(k)];
        zone.m_nState = wrongSeen ? CRectTrackerTest::kWrong : CRectTrackerTest::kRight;
        Invalidate(zone.m_rect, FALSE);
    }
    return IsOrderRight(order, nullptr);
}

// Keeps the zones that are right, frees the other positions and fills them from the remaining
// zones. For order 0 1 2 and row 0 2 with different texts, zone 0 stays, zone 2 is freed, then
// zone 1 takes position 1 and zone 2 takes position 2.
BOOL CTrackerArray::ShowSolution(const std::vector<int>& order) {
    // Judged first, because the steps below rewrite the selection.
    const BOOL right = IsOrderRight(order, nullptr);
    for (CRectTrackerTest& zone : m_zones) zone.m_nState = CRectTrackerTest::kHome;
    if (m_selection.size() > order.size()) {
        for (size_t p = order.size(); p < m_selection.size(); ++p)
            if (m_selection[p] >= 0) m_zones[static_cast<size_t>(m_selection[p])].GoHome();
        m_selection.resize(order.size());
    }
    for (size_t p = 0; p < m_selection.size(); ++p) {
        const int k = m_selection[p];
        if (k < 0) continue;
        CRectTrackerTest& zone = m_zones[static_cast<size_t>(k)];
        if (SameText(k, order[p])) {
            zone.m_nState = CRectTrackerTest::kRight;
        } else {
            zone.GoHome();
            // Must follow GoHome, which sets kHome. The mark stays when the zone is later put in
            // its correct position, so the user sees which ones were misplaced.
            zone.m_nState = CRectTrackerTest::kWrong;
            m_selection[p] = -1;
        }
    }
    // A short row gets free entries up to the expected length; the loop below looks only at
    // entries that are free.
    m_selection.resize(order.size(), -1);
    for (size_t p = 0; p < order.size(); ++p) {
        if (m_selection[p] >= 0) continue;
        for (int k = 0; k < GetZoneCount(); ++k) {
            CRectTrackerTest& zone = m_zones[static_cast<size_t>(k)];
            if ((zone.m_nState != CRectTrackerTest::kHome && zone.m_nState != CRectTrackerTest::kWrong) ||
                IsSelected(k) || !SameText(k, order[p]))
                continue;
            // A zone the user had not placed gets the plain answer state, which sets it apart from
            // the right and wrong ones. If no zone has the expected text, the entry stays -1.
            if (zone.m_nState == CRectTrackerTest::kHome) zone.m_nState = CRectTrackerTest::kAnswer;
            m_selection[p] = k;
            break;
        }
    }
    Reset();
    InvalidateAll(TRUE);
    // From here on HitTest leaves the selection alone and Track puts a moved solution zone back.
    // Clear lifts the lock.
    m_bLocked = 1;
    return right;
}

void CTrackerArray::Serialize(CArchive& ar) {
    CObject::Serialize(ar);
    SerializeZones(ar);
}

void CTrackerArray::SerializeZones(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << static_cast<DWORD>(m_zones.size());
        for (const CRectTrackerTest& zone : m_zones) ar << zone.m_strText << static_cast<DWORD>(zone.m_nState);
        ar << static_cast<DWORD>(m_selection.size());
        for (int k : m_selection) ar << k;
        return;
    }
    DWORD count = 0;
    ar >> count;
    // Checked before the vector is allocated, so a damaged count cannot ask for a huge amount of
    // memory.
    if (count > kMaxZones) AfxThrowArchiveException(CArchiveException::badIndex, ar.m_strFileName);
    std::vector<CRectTrackerTest> zones(count);
    for (CRectTrackerTest& zone : zones) {
        DWORD state = 0;
        ar >> zone.m_strText >> state;
        if (state > CRectTrackerTest::kDragged) AfxThrowArchiveException(CArchiveException::badIndex, ar.m_strFileName);
        zone.m_nState = static_cast<int>(state);
        // The owner pointer is not stored, and without it OnChangedRect would drop every move.
        zone.m_pOwner = this;
    }
    DWORD selected = 0;
    ar >> selected;
    // A row holds each zone once; places may be free (-1) but never more
    // than the zones a text could carry.
    const bool places = IsKindOf(RUNTIME_CLASS(CTrackerArray3));
    // A row can hold no more entries than there are zones, but a text may have more places than
    // zones, so there only the general limit applies.
    if (selected > (places ? kMaxZones : count)) AfxThrowArchiveException(CArchiveException::badIndex, ar.m_strFileName);
    std::vector<int> selection(selected);
    std::vector<bool> seen(count, false);
    for (int& k : selection) {
        ar >> k;
        if (k == -1 && places) continue;
        // A zone listed twice is refused as well, since SelectionPosition finds only its first
        // entry.
        if (k < 0 || static_cast<DWORD>(k) >= count || seen[static_cast<size_t>(k)])
            AfxThrowArchiveException(CArchiveException::badIndex, ar.m_strFileName);
        seen[static_cast<size_t>(k)] = true;
    }
    // The members change only after everything has been read and checked, so an exception leaves
    // the old zones and selection in place.
    m_zones = std::move(zones);
    m_selection = std::move(selection);
}

// ---- placing

CTrackerArray3::CTrackerArray3(BOOL recognition, CWnd* view) : CTrackerArray(recognition, view) {}

// Has to be called again after the selection is emptied or replaced, because HitTest and
// ToggleByIndex index it by place. It only lengthens the selection; entries beyond the last place
// are kept.
void CTrackerArray3::SetPlaces(const std::vector<CPoint>& centres, CSize placeSize) {
    m_places = centres;
    m_placeSize = placeSize;
    if (m_selection.size() < m_places.size()) m_selection.resize(m_places.size(), -1);
}

void CTrackerArray3::CentreOn(CRectTrackerTest& zone, CPoint place) const {
    const int left = place.x - zone.m_size.cx / 2, top = place.y - zone.m_size.cy / 2;
    zone.m_rect.SetRect(left, top, left + zone.m_size.cx, top + zone.m_size.cy);
}

// Subtracting the rounded half on the right keeps odd sizes whole: width 25 around 100 runs from
// 88 to 113.
CRect CTrackerArray3::PlaceBox(int place) const {
    const CPoint c = m_places[static_cast<size_t>(place)];
    return CRect(c.x - m_placeSize.cx / 2, c.y - m_placeSize.cy / 2, c.x + m_placeSize.cx - m_placeSize.cx / 2,
                 c.y + m_placeSize.cy - m_placeSize.cy / 2);
}

// An entry beyond the last place counts as not placed.
int CTrackerArray3::PlaceOf(int k) const {
    const int p = SelectionPosition(k);
    return p >= 0 && static_cast<size_t>(p) < m_places.size() ? p : -1;
}

void CTrackerArray3::Reset() {
    for (size_t p = 0; p < m_selection.size() && p < m_places.size(); ++p)
        if (m_selection[p] >= 0) CentreOn(m_zones[static_cast<size_t>(m_selection[p])], m_places[p]);
}

void CTrackerArray3::HitTest(CRectTrackerTest* zone, const CRect& previous) {
    const int k = IndexOf(zone);
    if (k < 0) return;
    if (m_bLocked) {
        Invalidate(zone->m_rect);
        Invalidate(previous);
        return;
    }
    const int oldPlace = PlaceOf(k);
    // Freed before the search, so the zone's own old place is among the candidates and it can
    // settle there again.
    if (oldPlace >= 0) m_selection[static_cast<size_t>(oldPlace)] = -1;
    const CPoint centre = zone->Centre();
    int newPlace = -1;
    if (m_answer.PtInRect(centre)) {
        // Also an upper limit: a place at this weighted distance or farther is not taken.
        long best = 65535;
        for (size_t p = 0; p < m_places.size(); ++p) {
            if (p < m_selection.size() && m_selection[p] >= 0) continue;
            // Vertical distance weighs ten times as much, which favours the line the zone is over.
            // A place 80 pixels along the same line (80) beats one 12 pixels below (120). On a tie
            // the earlier place wins.
            const long d = std::labs(static_cast<long>(m_places[p].x) - centre.x) +
                           10 * std::labs(static_cast<long>(m_places[p].y) - centre.y);
            if (d < best) {
                best = d;
                newPlace = static_cast<int>(p);
            }
        }
        if (newPlace >= 0) CentreOn(*zone, m_places[static_cast<size_t>(newPlace)]);
    }
    if (oldPlace >= 0 || newPlace >= 0) {
        if (newPlace >= 0) m_selection[static_cast<size_t>(newPlace)] = k;
        if (newPlace != oldPlace) {
            if (newPlace >= 0) Invalidate(PlaceBox(newPlace));
            if (oldPlace >= 0) Invalidate(PlaceBox(oldPlace));
            Invalidate(previous);
        }
    } else {
        Invalidate(zone->m_rect);
        Invalidate(previous, FALSE);
    }
}

// Takes the first free place in text order, or frees the zone's own place without moving the
// others. If no place is free, the zone stays where it is.
void CTrackerArray3::ToggleByIndex(int k) {
    if (k < 0 || k >= GetZoneCount()) return;
    CWaitCursor wait;
    CRectTrackerTest& zone = m_zones[static_cast<size_t>(k)];
    const int place = PlaceOf(k);
    Invalidate(zone.m_rect);
    if (place >= 0) {
        zone.GoHome();
        m_selection[static_cast<size_t>(place)] = -1;
        Invalidate(zone.m_rect);
        return;
    }
    for (size_t p = 0; p < m_places.size(); ++p) {
        if (m_selection[p] >= 0) continue;
        m_selection[p] = k;
        zone.m_nState = CRectTrackerTest::kAnswer;
        CentreOn(zone, m_places[p]);
        Invalidate(zone.m_rect);
        return;
    }
}

// Each place is judged by itself, so one mistake does not mark the later ones wrong as it does in
// a row.
BOOL CTrackerArray3::MarkAnswer(const std::vector<int>& order) {
    for (size_t p = 0; p < m_selection.size(); ++p) {
        const int k = m_selection[p];
        if (k < 0) continue;
        CRectTrackerTest& zone = m_zones[static_cast<size_t>(k)];
        zone.m_nState = p < order.size() && SameText(k, order[p]) ? CRectTrackerTest::kRight : CRectTrackerTest::kWrong;
        Invalidate(zone.m_rect, FALSE);
    }
    return IsOrderRight(order, nullptr);
}

// The shared code ends in the virtual Reset, which centres the zones on their places here.
BOOL CTrackerArray3::ShowSolution(const std::vector<int>& order) {
    // The row's solution works per position; places only centre differently.
    return CTrackerArray::ShowSolution(order);
}
