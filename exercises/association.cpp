/*
 * Runs a matching exercise: two columns of texts that the learner joins by dragging a line from
 * one to the other. LoadExercise fills the columns, Layout places the text windows and anchor
 * dots, and the mouse handlers turn a drag into MakePair or Unpair. A pair is held twice, as
 * m_nPairing on both members, next to the expected m_nPartner, and m_nPairs and m_nWrong must
 * follow each change. Once each left member is joined, ApplyCompletionRule finishes or checks the
 * exercise. Check marks and scores the pairs, ShowSolution fills in the missing ones, and both
 * report to tracking.
 */
#include "exercises/association.h"

#include <algorithm>

#include "core/config/context.h"
#include "core/config/course_config.h"
#include "core/config/interface_texts.h"
#include "core/storage/storage_stack.h"
#include "display/bitmaps/dib_dc.h"
#include "display/text/text_window.h"
#include "display/text/text_window_list.h"
#include "exercises/exercise_windows.h"
#include "platform/fs/archive.h"
#include "platform/base/crt_rand.h"
#include "platform/base/ctime.h"
#include "platform/base/exceptions.h"
#include "platform/ui/input.h"
#include "tracking/exercise_content.h"
#include "tracking/student_record.h"
#include "tracking/tracking_events.h"
#include "tracking/tracking_host.h"

IMPLEMENT_DYNCREATE(CMembreAssociation, CObject)
IMPLEMENT_SERIAL(CType1, CTypeBase, 1)

BEGIN_MESSAGE_MAP(CType1, CTypeBase)
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

namespace {

// These two are marks as well as colours: Unpair looks for kWrong to correct m_nWrong, and Draw
// looks for kRight to choose a solid line. They are also stored with each member, so a new value
// would no longer match marks in existing archives.
constexpr COLORREF kRight = RGB(0, 128, 0);
constexpr COLORREF kWrong = RGB(255, 0, 0);
// Entry 0 is the fallback for the rubber line. Left member i draws its line with entry i + 1, so
// twelve members use entries 1 to 12.
constexpr COLORREF kPairColours[14] = {
    RGB(192, 192, 192), RGB(255, 0, 0),   RGB(0, 255, 0),  RGB(0, 0, 255),   RGB(128, 128, 0),
    RGB(128, 0, 128),   RGB(0, 128, 128), RGB(128, 0, 64), RGB(0, 128, 64),  RGB(0, 64, 128),
    RGB(64, 0, 128),    RGB(64, 128, 0),  RGB(128, 64, 0), RGB(0, 0, 0)};
constexpr double kSmallestPoints = 6.0;

// A column of members as a u32 count and the members; at most twelve, each
// pointing inside the other column (or -1).
void serialize_column(CArchive& ar, std::vector<CMembreAssociation>& column) {
    if (ar.IsStoring()) {
        ar << static_cast<DWORD>(column.size());
        for (CMembreAssociation& m : column) m.Serialize(ar);
        return;
    }
    // The count is tested before the column is sized, so a damaged archive cannot ask for a huge
    // allocation.
    DWORD n = 0;
    ar >> n;
    if (n > static_cast<DWORD>(exo::kMaxColumnMembers))
        AfxThrowArchiveException(CArchiveException::badIndex, ar.m_strFileName);
    column.assign(n, CMembreAssociation());
    for (CMembreAssociation& m : column) m.Serialize(ar);
}

void check_column(CArchive& ar, const std::vector<CMembreAssociation>& column, size_t other) {
    for (const CMembreAssociation& m : column)
        if (m.m_nPartner < -1 || m.m_nPartner >= static_cast<int>(other) || m.m_nPairing < -1 ||
            m.m_nPairing >= static_cast<int>(other))
            AfxThrowArchiveException(CArchiveException::badIndex, ar.m_strFileName);
}

}  // namespace

// The order of the four fields is the stored format. An index of -1 is written as 0xFFFFFFFF and
// turns back into -1 through the cast. Window, rectangle and anchor are not stored, because Layout
// sets them again.
void CMembreAssociation::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << static_cast<DWORD>(m_nPartner) << static_cast<DWORD>(m_nPairing) << static_cast<DWORD>(m_colour)
           << m_strText;
        return;
    }
    DWORD partner = 0, pairing = 0, colour = 0;
    ar >> partner >> pairing >> colour >> m_strText;
    m_nPartner = static_cast<int>(partner);
    m_nPairing = static_cast<int>(pairing);
    m_colour = colour;
}

CType1::CType1() = default;
CType1::~CType1() = default;

// Entries outside the table are clamped: -1 gives entry 0 and 20 gives entry 13.
COLORREF CType1::PairColour(int entry) { return kPairColours[std::clamp(entry, 0, 13)]; }

CString CType1::GetTitle() {
    CString s;
    LoadUiText(s, 5014);
    return s;
}

// Allows 1000 for each pair that can be made, so the shorter column decides: 5 left and 6 right
// members give 5000.
DWORD CType1::GetTimeAllowance() {
    return 1000 * static_cast<DWORD>(std::min(m_left.size(), m_right.size()));
}

BOOL CType1::LoadExercise() {
    crt_srand(static_cast<unsigned>(kestrova::crt_time()));
    exo::AssociationFile file;
    exo::LoadFailure failure;
    // The file is read into a local first, so a failed load leaves the present columns as they
    // were.
    if (!exo::LoadAssociationFile(m_strPath, file, failure)) {
        ReportUnusableFile(failure.section, failure.key);
        return FALSE;
    }
    m_bOpposite = file.opposite ? 1 : 0;
    m_left.assign(file.left.size(), CMembreAssociation());
    m_right.assign(file.right.size(), CMembreAssociation());
    for (size_t i = 0; i < file.left.size(); ++i) {
        m_left[i].m_strText = file.left[i];
        m_left[i].m_nPartner = file.leftPartner[i];
        m_right[i].m_strText = file.right[i];
        m_right[i].m_nPartner = file.rightPartner[i];
    }
    m_nWrong = m_nPairs = 0;
    return TRUE;
}

// Layout widens these two rectangles in place, so they must be read from the screen file before it
// runs.
void CType1::BuildSprites(StorageStack* screenFile) {
    CTypeBase::BuildSprites(screenFile);
    m_rcLeft = screenFile->GetLayoutRect(1301);
    m_rcRight = screenFile->GetLayoutRect(1302);
}

void CType1::Layout(CRect* out, CDibDC* buffer, int left, int top, int right, int bottom, int originX,
                    int originY) {
    Freeze();
    CTypeBase::Layout(out, buffer, left, top, right, bottom, originX, originY);
    if (m_bOpposite && !IsFinished()) SetTextById(1290, 4570);
    if (TableFont(13).m_hObject) m_font.CreateCopy(TableFont(13), TableFont(13).GetRatio());
    const int n = static_cast<int>(std::max(m_left.size(), m_right.size()));
    if (buffer && n > 0) {
        // The widest text must leave 150 pixels between the columns and fit
        // a row's height; the font shrinks two points at a time.
        CFont* previous = m_font.m_hObject ? buffer->SelectObject(&m_font) : nullptr;
        CSize widest;
        for (;;) {
            widest = CSize(0, 0);
            for (const auto* column : {&m_left, &m_right})
                for (const CMembreAssociation& m : *column) {
                    const CSize e = buffer->GetTextExtent(m.m_strText);
                    if (e.cx > widest.cx) widest = e;
                }
            // Rows are 5 pixels apart: 6 members in a height of 300 leave (300 - 25) / 6 = 45
            // pixels each. The longer column sets n, so the font chosen here fits the rows of
            // both.
            const int rowHeight = (m_rcLeft.Height() - 5 * (n - 1)) / n;
            const int widthSum = m_rcLeft.Width() + m_rcRight.Width();
            // GetSize counts in tenths of a point. A font of 8 points may still go down to 6, but
            // one of 7 stays, since 5 is below the limit; the loop then ends even if the text does
            // not fit. Without a font there is nothing to shrink, so it ends after one
            // measurement.
            if ((widthSum - 2 * widest.cx >= 150 && widest.cy <= rowHeight) || !m_font.m_hObject ||
                m_font.GetSize() / 10.0 - 2.0 < kSmallestPoints)
                break;
            m_font.SetSize(m_font.GetSize() / 10.0 - 2.0, FALSE, TRUE);
            buffer->SelectObject(&m_font);
        }
        if (previous) buffer->SelectObject(previous);
        const int box = std::max(static_cast<int>(widest.cx) + 10, 100);
        for (CRect* r : {&m_rcLeft, &m_rcRight}) {
            // Brings each column to about box + 10 pixels around its own centre; a wider column
            // shrinks. With box 140 and a width of 100, grow is 25 and the width becomes 150. A
            // second layout then gets (140 - 150) / 2 + 5 = 0, so repeated calls do not keep
            // widening the columns.
            const int grow = (box - r->Width()) / 2 + 5;
            r->InflateRect(grow, 0);
        }
    }
    // This union is the area where a drag can start and to which the cursor is confined, so it has
    // to be formed after the widening.
    m_rcExercise.UnionRect(&m_rcLeft, &m_rcRight);
    for (int side = 0; side < 2; ++side) {
        std::vector<CMembreAssociation>& column = side == 0 ? m_left : m_right;
        const CRect& area = side == 0 ? m_rcLeft : m_rcRight;
        const int count = static_cast<int>(column.size());
        if (count == 0) continue;
        const int h = (area.Height() - 5 * (count - 1)) / count;
        for (int i = 0; i < count; ++i) {
            CMembreAssociation& m = column[static_cast<size_t>(i)];
            CRect text(area.left, area.top + i * (h + 5), area.right, area.top + i * (h + 5) + h);
            // The two id ranges are 12 apart, which is just enough for a full column: the twelfth
            // left text has 1314 and the first right text 1315. More members would make the ids
            // collide.
            const UINT id = static_cast<UINT>((side == 0 ? 1303 : 1315) + i);
            // Layout can run again on the same view, so the window of the previous run goes first;
            // otherwise two would share one id.
            GetTextWindows().DestroyById(id);
            m.m_pWindow = m_hWnd ? GetTextWindows().CreateFenTexte(&text, id, this, 1, TRUE, TRUE, TRUE) : nullptr;
            if (m.m_pWindow) {
                auto* font = new CPolice;
                if (m_font.m_hObject) font->CreateCopy(m_font, m_font.GetRatio());
                // The right column's texts are numbered by the left text
                // they belong with, as the file numbers them.
                const int item = side == 0 ? i + 1 : m.m_nPartner + 1;
                m.m_pWindow->SetText(m.m_strText, font, exo::TextCode(1, GetExerciseNumber(), side, item), FALSE,
                                     nullptr, FALSE, TRUE);
                m.m_pWindow->SetColors(m.m_colour, CFenTexte::kNoColor, m.m_colour != RGB(0, 0, 0));
                if (IsFinished()) exo::MakePressable(m.m_pWindow);
            }
            m.m_rect = text;
            // The rectangle grows 15 pixels towards the other column to take in the anchor dot.
            // The dot's centre lies 9 pixels out with a radius of 6, so it covers 3 to 15 pixels
            // from the text's edge. Clicks on the dot therefore count as clicks on the member, and
            // RedrawMember repaints it too.
            if (side == 0) {
                m.m_rect.right += 15;
                m.m_anchor = CPoint(text.right + 9, text.top + h / 2);
            } else {
                m.m_rect.left -= 15;
                m.m_anchor = CPoint(text.left - 9, text.top + h / 2);
            }
        }
    }
    UpdateButtons();
    Unfreeze();
    // Stays 0 when there is no window or the colour depth is below 8; DrawRubber then uses the
    // first pair colour instead.
    m_crBackground = 0;
    if (m_hWnd && g_CourseConfig.GetColorDepth() >= 8) {
        CClientDC dc(this);
        m_crBackground = dc.GetPixel(9, 4);
    }
}

void CType1::Draw(const RECT* clip) {
    CTypeBase::Draw(clip);
    CDibDC* dc = GetBackBuffer();
    if (!dc) return;
    const CPoint origin = GetBufferOrigin();
    // Anchors are kept in view coordinates, while the back buffer has its own origin.
    auto at = [&](CPoint p) { return CPoint(p.x + origin.x, p.y + origin.y); };
    CBrush silver(RGB(192, 192, 192)), black(RGB(0, 0, 0));
    CBrush* oldBrush = dc->SelectObject(&silver);
    for (const auto* column : {&m_left, &m_right})
        for (const CMembreAssociation& m : *column) {
            const CPoint a = at(m.m_anchor);
            dc->Ellipse(a.x - 6, a.y - 6, a.x + 6, a.y + 6);
        }
    for (size_t i = 0; i < m_left.size(); ++i) {
        const CMembreAssociation& l = m_left[i];
        if (l.m_nPairing < 0 || static_cast<size_t>(l.m_nPairing) >= m_right.size()) continue;
        const CPoint a = at(l.m_anchor), b = at(m_right[static_cast<size_t>(l.m_nPairing)].m_anchor);
        CPen pen(PS_SOLID, 2, PairColour(static_cast<int>(i) + 1));
        CPen* oldPen = dc->SelectObject(&pen);
        // In state 5 solid lines are the learner's own right pairs, and dashed ones were added by
        // ShowSolution, which leaves their colour at 0. The test on x also keeps the slope below
        // from dividing by zero.
        if (m_bState == 5 && l.m_colour != kRight && b.x != a.x) {
            // Dashed: 5 pixels every 10 of x, from the left anchor.
            for (int x = a.x; x < b.x; x += 10) {
                // From x 100 to 123 the dashes run 100 to 105, 110 to 115 and 120 to 123. Each
                // end's y is worked out from the left anchor, so rounding does not add up along
                // the line.
                const int x2 = std::min(x + 5, b.x);
                dc->MoveTo(x, a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x));
                dc->LineTo(x2, a.y + (b.y - a.y) * (x2 - a.x) / (b.x - a.x));
            }
        } else {
            dc->MoveTo(a);
            dc->LineTo(b);
        }
        // The pen lives for one pass of the loop and must leave the device context before it is
        // destroyed.
        dc->SelectObject(oldPen);
        dc->SelectObject(&black);
        dc->Ellipse(a.x - 6, a.y - 6, a.x + 6, a.y + 6);
        dc->Ellipse(b.x - 6, b.y - 6, b.x + 6, b.y + 6);
        dc->SelectObject(&silver);
    }
    dc->SelectObject(oldBrush);
}

void CType1::InvalidateBand() {
    CRect band(m_rcLeft.right, m_rcLeft.top, m_rcRight.left, m_rcRight.bottom);
    // Columns that overlap would give a rectangle with left greater than right; normalizing swaps
    // the edges.
    band.NormalizeRect();
    AddDirtyRect(&band);
}

void CType1::RedrawMember(CMembreAssociation& m) {
    if (m.m_pWindow) {
        m.m_pWindow->SetColors(m.m_colour, CFenTexte::kNoColor, m.m_colour != RGB(0, 0, 0));
        if (m.m_pWindow->m_hWnd) m.m_pWindow->InvalidateRect(nullptr, FALSE);
    }
    AddDirtyRect(&m.m_rect);
}

// Side 0 is the left column and 1 the right. A bad index or a member without a pair is ignored, so
// callers need not test first. Both members carry the same mark, so the pair can be broken from
// either end.
void CType1::Unpair(int side, int index) {
    std::vector<CMembreAssociation>& column = side == 0 ? m_left : m_right;
    std::vector<CMembreAssociation>& other = side == 0 ? m_right : m_left;
    if (index < 0 || static_cast<size_t>(index) >= column.size()) return;
    CMembreAssociation& m = column[static_cast<size_t>(index)];
    if (m.m_nPairing < 0) return;
    CMembreAssociation& o = other[static_cast<size_t>(m.m_nPairing)];
    // The mark has to be read before the colours are cleared, or m_nWrong would still count a pair
    // that is gone.
    if (m.m_colour == kWrong) --m_nWrong;
    m.m_colour = o.m_colour = 0;
    RedrawMember(m);
    RedrawMember(o);
    m.m_nPairing = o.m_nPairing = -1;
    --m_nPairs;
    InvalidateBand();
    UpdateButtons();
    if (m_hWnd) UpdateWindow();
}

// Takes the left index first. Both members are freed before they are joined, so no third member
// keeps pointing at one of them: with 0-1 and 2-3 joined, MakePair(0, 3) drops both pairs and
// leaves 0-3, and m_nPairs goes from 2 to 1.
void CType1::MakePair(int l, int r) {
    if (l < 0 || r < 0 || static_cast<size_t>(l) >= m_left.size() || static_cast<size_t>(r) >= m_right.size()) return;
    Unpair(0, l);
    // Read after the left member was freed, so joining the same two again finds the target free.
    const BOOL targetWasPaired = m_right[static_cast<size_t>(r)].m_nPairing >= 0;
    Unpair(1, r);
    m_left[static_cast<size_t>(l)].m_nPairing = r;
    m_right[static_cast<size_t>(r)].m_nPairing = l;
    ++m_nPairs;
    if (!targetWasPaired) SetState(3);
    InvalidateBand();
    UpdateButtons();
    // Comes last because it may finish or check the exercise, which needs the new pair and the
    // counters in place.
    ApplyCompletionRule();
}

// Does nothing until each left member has a pair. An empty left column never counts as complete,
// and states other than 2 and 3 are left alone.
void CType1::ApplyCompletionRule() {
    if (m_bState != 2 && m_bState != 3) return;
    bool all = !m_left.empty(), right = true;
    for (const CMembreAssociation& m : m_left) {
        if (m.m_nPairing < 0) all = false;
        else if (m.m_nPairing != m.m_nPartner) right = false;
    }
    if (!all) return;
    if (right)
        OnFinish();
    else
        OnCheck();
}

// One byte for each left member, in order, holding the index of its right member or 255 for none:
// pairings 2, -1, 0 are sent as 2, 255, 0.
void CType1::SendAnswerEvent() {
    EvtExo1 answer;
    for (const CMembreAssociation& m : m_left)
        answer.m_items.push_back(m.m_nPairing < 0 ? BYTE(255) : static_cast<BYTE>(m.m_nPairing));
    exo::SendEvent(answer);
}

void CType1::SendEndEvent() {
    EvtFinExo1 end;
    end.m_checks = static_cast<BYTE>(m_nChecks);
    // The score goes out as a percentage with the fraction cut off: 2 right of 3 is sent as 66.
    end.m_score = static_cast<BYTE>(m_fScore * 100.0);
    end.m_state = m_bState;
    exo::SendEvent(end);
}

// Marks both ends of each pair and counts the wrong ones afresh, so repeated checks do not add up.
// Members without a pair get no mark but still lower the score, which is divided by the whole left
// column: 3 right of 4 gives 0.75. State 6 needs no wrong pair and as many pairs as the shorter
// column allows.
void CType1::Check() {
    SendAnswerEvent();
    m_nWrong = 0;
    int right = 0;
    for (CMembreAssociation& m : m_left) {
        if (m.m_nPairing < 0) continue;
        CMembreAssociation& o = m_right[static_cast<size_t>(m.m_nPairing)];
        if (m.m_nPairing == m.m_nPartner) {
            m.m_colour = o.m_colour = kRight;
            ++right;
        } else {
            m.m_colour = o.m_colour = kWrong;
            ++m_nWrong;
        }
        RedrawMember(m);
        RedrawMember(o);
    }
    if (m_nWrong == 0 && m_nPairs == static_cast<int>(std::min(m_left.size(), m_right.size()))) SetState(6);
    m_fScore = m_left.empty() ? 0.0f : static_cast<float>(right) / static_cast<float>(m_left.size());
}

void CType1::ShowSolution() {
    EndDrag();
    SendAnswerEvent();
    // Grading comes before the corrections, so the score counts only what the learner joined.
    Check();
    // Wrong pairs are all removed before any right one is made. Unpair also resets their colour,
    // which later gives the corrected pairs their dashed line.
    for (size_t i = 0; i < m_left.size(); ++i)
        if (m_left[i].m_nPairing >= 0 && m_left[i].m_nPairing != m_left[i].m_nPartner)
            Unpair(0, static_cast<int>(i));
    for (size_t i = 0; i < m_left.size(); ++i) {
        CMembreAssociation& m = m_left[i];
        const int p = m.m_nPartner;
        if (m.m_nPairing == p || p < 0) continue;
        // Frees the right member if some pair still holds it, which keeps both ends and m_nPairs
        // in step.
        Unpair(1, p);
        m.m_nPairing = p;
        m_right[static_cast<size_t>(p)].m_nPairing = static_cast<int>(i);
        ++m_nPairs;
    }
    for (std::vector<CMembreAssociation>* column : {&m_left, &m_right})
        for (CMembreAssociation& m : *column) exo::MakePressable(m.m_pWindow);
    if (m_bState != 6) SetState(5);
    InvalidateBand();
    SendEndEvent();
}

// Abandons a drag without making a pair. Whatever interrupts a drag has to come through here, or
// the cursor would stay confined and the rubber line would remain on screen. Capture is released
// only if this window holds it.
void CType1::EndDrag() {
    if (m_nDragSide == 0) return;
    DrawRubber();
    ::ClipCursor(nullptr);
    if (GetCapture() == this) ReleaseCapture();
    m_nDragSide = 0;
    m_nDragIndex = -1;
    UpdateButtons();
    if (m_hWnd) UpdateWindow();
}

// Draws in XOR mode, so a second call with the same ends wipes the line out. Callers must
// therefore call it before they change m_dragEnd or clear m_nDragSide, and again after a move. A
// pen of the background colour gives black over that background, since a value XORed with itself
// is 0.
void CType1::DrawRubber() {
    if (!m_hWnd || m_nDragSide == 0) return;
    CClientDC dc(this);
    CPen pen(PS_SOLID, 2, m_crBackground ? m_crBackground : PairColour(0));
    CPen* old = dc.SelectObject(&pen);
    const int rop = dc.SetROP2(R2_XORPEN);
    dc.MoveTo(m_dragStart);
    dc.LineTo(m_dragEnd);
    dc.SetROP2(rop);
    dc.SelectObject(old);
}

void CType1::OnLButtonDown(UINT nFlags, CPoint point) {
    if (m_bState == 2 || m_bState == 3) {
        m_nDragSide = 0;
        m_nDragIndex = -1;
        if (m_rcExercise.PtInRect(point)) {
            // The drag side is 1 for left and 2 for right, because 0 means no drag; Unpair counts
            // from 0, hence side - 1 below. The middle of the exercise area separates the columns:
            // with edges 100 and 500, x 299 is left and 300 is right.
            const int side = point.x < (m_rcExercise.left + m_rcExercise.right) / 2 ? 1 : 2;
            std::vector<CMembreAssociation>& column = side == 1 ? m_left : m_right;
            for (size_t i = 0; i < column.size(); ++i) {
                if (!column[i].m_rect.PtInRect(point)) continue;
                // Picking up a joined member breaks its pair at once, even if the drag then ends
                // on nothing.
                if (column[i].m_nPairing >= 0) Unpair(side - 1, static_cast<int>(i));
                m_nDragSide = side;
                m_nDragIndex = static_cast<int>(i);
                m_dragStart = m_dragEnd = column[i].m_anchor;
                SetCapture();
                CRect confine = m_rcExercise;
                // ClipCursor expects screen coordinates, so a converted copy is used and
                // m_rcExercise stays in client coordinates.
                ClientToScreen(&confine);
                ::ClipCursor(&confine);
                break;
            }
        }
    }
    CTypeBase::OnLButtonDown(nFlags, point);
}

void CType1::OnMouseMove(UINT nFlags, CPoint point) {
    if ((m_bState == 2 || m_bState == 3) && m_nDragSide != 0) {
        DrawRubber();
        m_dragEnd.x = std::clamp(point.x, m_rcExercise.left, m_rcExercise.right);
        m_dragEnd.y = std::clamp(point.y, m_rcExercise.top, m_rcExercise.bottom);
        DrawRubber();
    }
    CTypeBase::OnMouseMove(nFlags, point);
}

void CType1::OnLButtonUp(UINT nFlags, CPoint point) {
    if (IsFinished()) return;
    if (m_nDragSide != 0) {
        // Wipes the line while the drag fields are still set; they are cleared before MakePair, so
        // an EndDrag reached from there has nothing left to do.
        DrawRubber();
        const int side = m_nDragSide, index = m_nDragIndex;
        std::vector<CMembreAssociation>& other = side == 1 ? m_right : m_left;
        int target = -1;
        for (size_t i = 0; i < other.size(); ++i)
            if (other[i].m_rect.PtInRect(point)) {
                target = static_cast<int>(i);
                break;
            }
        ::ClipCursor(nullptr);
        if (GetCapture() == this) ReleaseCapture();
        m_nDragSide = 0;
        m_nDragIndex = -1;
        CTypeBase::OnLButtonUp(nFlags, point);
        if (target >= 0) {
            // MakePair wants the left index first, so a drag begun on the right passes its two
            // indexes the other way round.
            if (side == 1)
                MakePair(index, target);
            else
                MakePair(target, index);
        } else {
            UpdateButtons();
        }
        if (m_hWnd) UpdateWindow();
        return;
    }
    CTypeBase::OnLButtonUp(nFlags, point);
}

void CType1::AddContextMenuItems(CMonMenu* menu, CMonMenu* secondMenu, CWnd* clicked, int x, int y) {
    // Ends the drag first, so the cursor is free to move over the menu.
    EndDrag();
    CTypeBase::AddContextMenuItems(menu, secondMenu, clicked, x, y);
}

BOOL CType1::Deactivate() {
    EndDrag();
    return CTypeBase::Deactivate();
}

BOOL CType1::Enter() {
    EvtDebutExo1 start;
    start.m_pView = this;
    start.m_number = static_cast<BYTE>(GetExerciseNumber());
    for (size_t i = 0; i < m_left.size(); ++i) {
        // A partner of -1 becomes 255 in a byte, the same value that SendAnswerEvent uses for no
        // pair.
        start.m_leftPartners.push_back(static_cast<BYTE>(m_left[i].m_nPartner));
        start.m_rightPartners.push_back(static_cast<BYTE>(i < m_right.size() ? m_right[i].m_nPartner : 255));
    }
    exo::SendEvent(start);
    return CVueAvecReco::Enter();
}

BOOL CType1::Leave() {
    SendEndEvent();
    return CTypeBase::Leave();
}

CContexte* CType1::GetContext() {
    if (m_pKeptContext) return m_pKeptContext->Clone();
    CContexte* context = CTypeBase::GetContext();
    CFenTexte* selected = GetTextWindows().m_pSelected;
    if (!context || !selected) return context;
    for (int side = 0; side < 2; ++side) {
        const std::vector<CMembreAssociation>& column = side == 0 ? m_left : m_right;
        for (size_t i = 0; i < column.size(); ++i) {
            if (column[i].m_pWindow != selected) continue;
            // Cells are numbered from 1 by the left text, as in the text codes of Layout: a right
            // text that belongs with left index 2 gives 3, whatever row it stands in.
            context->SetExerciseCell(side, side == 0 ? static_cast<int>(i) + 1 : column[i].m_nPartner + 1);
            const int line = selected->m_nSelLine, word = selected->m_nSelWord;
            // The selection may name no valid word; the context then carries the cell without a
            // word.
            if (line >= 0 && line < selected->m_Lignes.GetSize() && word >= 0 &&
                word < selected->m_Lignes[line].m_Mots.GetSize()) {
                const auto& w = selected->m_Lignes[line].m_Mots[word];
                context->SetWord(w.m_nId + 1);
                context->SetText(w.m_strText);
            }
            return context;
        }
    }
    return context;
}

// Stops at the shorter column. Each partner byte belongs to the right text at the same position
// and gives the index of its left text.
SuiviExo* CType1::CreateSuiviExo() {
    auto* content = new SuiviExo1;
    for (size_t i = 0; i < m_left.size() && i < m_right.size(); ++i) {
        content->m_left.push_back(m_left[i].m_strText);
        content->m_right.push_back(m_right[i].m_strText);
        content->m_partners.push_back(static_cast<BYTE>(m_right[i].m_nPartner));
    }
    return content;
}

void CType1::Serialize(CArchive& ar) {
    CTypeBase::Serialize(ar);
    serialize_column(ar, m_left);
    serialize_column(ar, m_right);
    if (ar.IsStoring()) {
        ar << static_cast<DWORD>(m_nWrong) << static_cast<DWORD>(m_nPairs) << m_bOpposite;
        return;
    }
    DWORD wrong = 0, pairs = 0;
    ar >> wrong >> pairs >> m_bOpposite;
    // Each column's indexes point into the other, so they can be tested only after both have been
    // read. A stored value above the int range turns negative and is refused as well, unless it is
    // -1.
    check_column(ar, m_left, m_right.size());
    check_column(ar, m_right, m_left.size());
    if (wrong > m_left.size() || pairs > m_left.size())
        AfxThrowArchiveException(CArchiveException::badIndex, ar.m_strFileName);
    m_nWrong = static_cast<int>(wrong);
    m_nPairs = static_cast<int>(pairs);
    m_bOpposite = m_bOpposite != 0;
}
