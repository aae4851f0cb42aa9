/*
 * Turns sounds into envelope curves, draws them with a selection band and a play cursor, and lists
 * attempts with their scores. ComputeEnvelope reduces samples to one half-height per pixel column;
 * CUneSerie keeps that result for an attempt, while CFenCourbe computes its own from a sound or
 * borrows an attempt's. The attempts share s_pLoaded, which tracks the one whose samples are
 * loaded. Curves and scores are painted into a buffer the caller supplies; the play cursor goes
 * straight to the window, and selection changes can go to both.
 */
#include "lessons/pron_curves.h"

#include <algorithm>
#include <new>

#include "core/config/file_utils.h"
#include "core/config/settings.h"
#include "core/session/cursor_mode.h"
#include "display/bitmaps/dib.h"
#include "display/bitmaps/dib_dc.h"
#include "display/screens/buffer_view.h"
#include "media/reco_front.h"
#include "platform/gdi/afx_dc.h"
#include "platform/gdi/afx_gdi.h"

namespace kestrova::lessons {

// Scales the mean absolute value of each column so that the loudest reaches H / 2, within the
// limits of a BYTE. The result is moved to out at the very end, so a failure leaves out empty.
bool ComputeEnvelope(const std::function<int(DWORD)>& sample, DWORD S, int N, int H, std::vector<BYTE>& out) {
    out.clear();
    if (N <= 0) return false;
    try {
        std::vector<BYTE> values(static_cast<size_t>(N));
        std::vector<WORD> means(static_cast<size_t>(N));
        const DWORD n = static_cast<DWORD>(N);
        const DWORD q = S / n, r = S % n;
        DWORD remainder = 0, at = 0;
        // Starts at 1 so that pure silence does not divide by zero below.
        DWORD largest = 1;
        for (DWORD column = 0; column < n; ++column) {
            // Carries the fraction of S / N from column to column so that exactly S samples are
            // read. With S = 10 and N = 4, the columns take 2, 3, 2 and 3.
            remainder += r;
            DWORD take = q;
            if (remainder >= n) {
                remainder -= n;
                ++take;
            }
            uint32_t sum = 0;
            for (DWORD k = 0; k < take; ++k) {
                const int v = sample(at++);
                sum += static_cast<uint32_t>(v < 0 ? -v : v);
            }
            // With fewer samples than columns some columns take none; the divisor of 1 gives them
            // a mean of 0.
            const WORD mean = static_cast<WORD>(sum / std::max<DWORD>(take, 1));
            means[column] = mean;
            largest = std::max<DWORD>(largest, mean);
        }
        for (DWORD column = 0; column < n; ++column) {
            // For H = 100, a largest mean of 8000 and a mean of 2000, this is 200000 / 16000 = 12.
            // The floor of 1 keeps silence visible as a thin line.
            const long long v = static_cast<long long>(H) * means[column] / (2 * static_cast<long long>(largest));
            values[column] = static_cast<BYTE>(std::clamp<long long>(v, 1, 255));
        }
        out = std::move(values);
        return true;
    } catch (const std::bad_alloc&) {
        out.clear();
        return false;
    }
}

}  // namespace kestrova::lessons

// ---- CUneSerie ----

CUneSerie* CUneSerie::s_pLoaded = nullptr;

CUneSerie::CUneSerie(const CString& file, WORD number, const CContextePronon& context, int level, int width,
                     int height)
    : CSon(file, 2, kOwnFileAttempt), m_wNumber(number), m_nLevel(level), m_context(context) {
    if (!(m_wFlags & kFileRead)) return;
    // The front object may still hold this very recording: no need to read it again.
    short* samples = nullptr;
    DWORD count = 0, rate = 0;
    WORD bytes = 0;
    // Count, rate and sample size must all agree before the samples in memory are taken. Should
    // SetSamples fail, s_pLoaded stays null and the envelope below goes through LoadSamples.
    if (g_pReco && g_pReco->GetRecordedSamples(samples, count, rate, bytes) && samples && count == m_nSamples &&
        rate == m_nRate && bytes == m_nBytesPerSample) {
        if (s_pLoaded && s_pLoaded != this) s_pLoaded->Unload();
        s_pLoaded = nullptr;
        if (SetSamples(samples)) s_pLoaded = this;
    }
    ComputeEnvelope(width, height);
}

// Unloads whichever attempt is loaded, even another one, which MakeLoaded brings back when it is
// next asked for a sample.
CUneSerie::~CUneSerie() {
    if (s_pLoaded) s_pLoaded->Unload();
    s_pLoaded = nullptr;
}

// The former attempt is unloaded before this one is loaded, and s_pLoaded is set only on success.
void CUneSerie::MakeLoaded() {
    if (s_pLoaded == this) return;
    if (s_pLoaded) s_pLoaded->Unload();
    s_pLoaded = nullptr;
    if (LoadSamples()) s_pLoaded = this;
}

// Reading a sample first brings this attempt into memory, so alternating between two attempts
// reloads at every change. A failed load reads as 0.
int CUneSerie::GetSample(DWORD index) {
    MakeLoaded();
    if (s_pLoaded != this) return 0;
    return CSon::GetSample(index);
}

void CUneSerie::ComputeEnvelope(int width, int height) {
    m_envelope.clear();
    if (width <= 0 || m_nRangeLength == 0) return;
    kestrova::lessons::ComputeEnvelope([this](DWORD i) { return GetSample(i); }, m_nRangeLength, width, height,
                                       m_envelope);
}

// ---- CFenCourbe ----

IMPLEMENT_DYNAMIC(CFenCourbe, CFenFille)

BEGIN_MESSAGE_MAP(CFenCourbe, CFenFille)
    ON_WM_SETCURSOR()
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

void CFenCourbe::MarkForRedraw() { MarkDirtyInParent(GetRectInParent()); }

void CFenCourbe::DrawCurve(CSon* sound, COLORREF colour) {
    m_colour = colour;
    CRect client;
    if (m_hWnd) GetClientRect(&client);
    const DWORD samples = sound ? sound->m_nRangeLength : 0;
    std::vector<BYTE> values;
    if (sound && kestrova::lessons::ComputeEnvelope([sound](DWORD i) { return sound->GetSample(i); }, samples,
                                                    client.Width(), client.Height(), values)) {
        m_own = std::move(values);
    } else {
        m_own.clear();
    }
    m_pEnvelope = m_own.empty() ? nullptr : m_own.data();
    m_nColumns = static_cast<int>(m_own.size());
    MarkForRedraw();
}

// Borrows the attempt's envelope without copying it, so the attempt must outlive its display here
// or be replaced by another call first.
void CFenCourbe::SetSerie(const CUneSerie* serie, COLORREF colour) {
    m_colour = colour;
    m_pEnvelope = serie ? serie->GetEnvelope() : nullptr;
    m_nColumns = serie ? serie->GetColumnCount() : 0;
    MarkForRedraw();
}

void CFenCourbe::PaintCurve(CDC* buffer, POINT* origin, const RECT* clip) {
    if (!buffer || !m_hWnd) return;
    const CRect window = GetRectInParent();
    const CRect reach(window.left - 2, window.top - 2, window.right + 1, window.bottom + 1);
    CRect meet;
    if (clip && !meet.IntersectRect(reach, clip)) return;
    const POINT o = origin ? *origin : POINT{0, 0};
    CRect r = window;
    r.OffsetRect(o.x, o.y);
    buffer->FillSolidRect(&r, RGB(255, 255, 255));
    Draw3DFrame(buffer, r);
    if (!m_pEnvelope) return;
    CPen pen(PS_SOLID, 1, m_colour);
    CPen* old = buffer->SelectObject(&pen);
    // Values are half-heights: with the middle at 150, a value of 30 draws from 120 down to 180,
    // whose last pixel LineTo leaves out.
    const int m = (r.top + r.bottom) / 2;
    // An attempt envelope wider than this curve is drawn only as far as it goes.
    const int columns = std::min(r.Width(), m_nColumns);
    for (int x = 0; x < columns; ++x) {
        buffer->MoveTo(r.left + x, m - m_pEnvelope[x]);
        buffer->LineTo(r.left + x, m + m_pEnvelope[x]);
    }
    buffer->SelectObject(old);
    // The curve has just been redrawn plain, so the band is inverted again; InvertBand later
    // relies on finding it there.
    if (m_bSelection) {
        const int a = std::min(m_nSelStart, m_nSelEnd), b = std::max(m_nSelStart, m_nSelEnd);
        buffer->PatBlt(r.left + a, r.top, b - a, r.Height(), DSTINVERT);
    }
}

// Toggles a band on the window and, if given, in the buffer, so that a second call with the same
// limits undoes the first. The limits may come in either order.
void CFenCourbe::InvertBand(int from, int to, CDC* buffer) {
    if (!m_hWnd || from == to) return;
    const int a = std::min(from, to), b = std::max(from, to);
    CRect client;
    GetClientRect(&client);
    {
        CClientDC dc(this);
        dc.PatBlt(a, 0, b - a, client.Height(), DSTINVERT);
    }
    if (buffer) {
        POINT o{0, 0};
        if (auto* view = dynamic_cast<CBufferView*>(m_pParent)) o = view->GetBufferOrigin();
        const CRect window = GetRectInParent();
        buffer->PatBlt(window.left + o.x + a, window.top + o.y, b - a, window.Height(), DSTINVERT);
    }
}

// Takes an old selection off by inverting it once more, then begins an empty one at x.
void CFenCourbe::StartSelection(int x, CDC* buffer) {
    if (!m_pEnvelope) return;
    if (m_bSelection)
        InvertBand(m_nSelStart, m_nSelEnd, buffer);
    else
        m_bSelection = TRUE;
    m_nSelStart = m_nSelEnd = x;
}

void CFenCourbe::ExtendSelection(int x, CDC* buffer) {
    if (!m_pEnvelope || !m_bSelection) return;
    // Only the strip between the old and new end changes. With a start of 50, moving the end from
    // 80 to 30 inverts 30 to 80: 50 to 80 returns to normal and 30 to 50 becomes the band.
    InvertBand(m_nSelEnd, x, buffer);
    m_nSelEnd = x;
}

void CFenCourbe::EndSelection(int x, CDC* buffer) {
    if (!m_pEnvelope || !m_bSelection) return;
    // The band shown runs to the last extension; bring it to the end first.
    InvertBand(m_nSelEnd, x, buffer);
    m_nSelEnd = x;
    // A selection long enough is kept in ascending order; a shorter one is inverted away below.
    if (std::abs(m_nSelEnd - m_nSelStart) >= kMinSelection) {
        if (m_nSelStart > m_nSelEnd) std::swap(m_nSelStart, m_nSelEnd);
        return;
    }
    InvertBand(m_nSelStart, x, buffer);
    m_bSelection = FALSE;
    m_nSelStart = m_nSelEnd = 0;
}

void CFenCourbe::ClearSelection(CDC* buffer) {
    if (!m_bSelection) return;
    InvertBand(m_nSelStart, m_nSelEnd, buffer);
    m_bSelection = FALSE;
    m_nSelStart = m_nSelEnd = 0;
}

// The limits are filled in even when nothing is selected, so the return value decides. During a
// drag the start may exceed the end.
BOOL CFenCourbe::GetSelection(int* start, int* end) const {
    if (start) *start = m_nSelStart;
    if (end) *end = m_nSelEnd;
    return m_bSelection;
}

// XOR drawing removes a line when it is drawn twice, so the old cursor is drawn over before the
// new one. In a curve 200 wide, 0.25 gives column 50; a fraction of -1.0 only removes the cursor.
void CFenCourbe::SetPlayPosition(double fraction) {
    if (!m_hWnd) return;
    CRect client;
    GetClientRect(&client);
    CClientDC dc(this);
    CPen pen(PS_SOLID, 3, RGB(255, 255, 255));
    CPen* old = dc.SelectObject(&pen);
    const int mix = dc.SetROP2(R2_XORPEN);
    if (m_nPlayCursor != 0) {
        dc.MoveTo(m_nPlayCursor, client.top);
        dc.LineTo(m_nPlayCursor, client.bottom);
    }
    if (fraction != -1.0) {
        m_nPlayCursor = static_cast<int>(client.Width() * fraction);
        dc.MoveTo(m_nPlayCursor, client.top);
        dc.LineTo(m_nPlayCursor, client.bottom);
    } else {
        m_nPlayCursor = 0;
    }
    dc.SetROP2(mix);
    dc.SelectObject(old);
}

BOOL CFenCourbe::OnSetCursor(CWnd*, UINT, UINT) {
    if (kestrova::session::GetCursorMode() != kestrova::session::kCursorCurve)
        kestrova::session::SetCursorMode(kestrova::session::kCursorCurve);
    return TRUE;
}

// Hands the mouse to the parent in the parent's own coordinates; the curve does not change its
// selection by itself.
void CFenCourbe::Forward(UINT message, UINT flags, CPoint point) {
    if (!m_pParent || !m_pParent->m_hWnd) return;
    ClientToScreen(&point);
    m_pParent->ScreenToClient(&point);
    m_pParent->SendMessage(message, flags, MAKELPARAM(point.x, point.y));
}

void CFenCourbe::OnLButtonDown(UINT flags, CPoint point) { Forward(WM_LBUTTONDOWN, flags, point); }
void CFenCourbe::OnMouseMove(UINT flags, CPoint point) { Forward(WM_MOUSEMOVE, flags, point); }
void CFenCourbe::OnLButtonUp(UINT flags, CPoint point) { Forward(WM_LBUTTONUP, flags, point); }

// ---- CFenCarre ----

IMPLEMENT_DYNAMIC(CFenCarre, CFenFille)

void CFenCarre::SetColours(int threshold, COLORREF below, COLORREF atOrAbove) {
    m_nThreshold = threshold;
    m_below = below;
    m_atOrAbove = atOrAbove;
    if (m_hWnd) MarkDirtyInParent(GetRectInParent());
}

void CFenCarre::SetScore(int level) {
    if (level == m_nLevel) return;
    m_nLevel = level;
    if (m_hWnd) MarkDirtyInParent(GetRectInParent());
}

void CFenCarre::PaintScore(CDC* buffer, POINT* origin, const RECT* clip, CDib* background) {
    if (!buffer || !m_hWnd) return;
    const CRect window = GetRectInParent();
    CRect meet;
    if (clip && !meet.IntersectRect(window, clip)) return;
    const POINT o = origin ? *origin : POINT{0, 0};
    CRect r = window;
    r.OffsetRect(o.x, o.y);
    // The background goes back first, since a lower score would otherwise leave old boxes visible;
    // a level below 1 is therefore tested only afterwards.
    if (background)
        if (auto* dib = dynamic_cast<CDibDC*>(buffer); dib && dib->m_pDib)
            dib->m_pDib->Copy(r.left, r.top, r.Width(), r.Height(), background, r.left, r.top, -1, nullptr);
    if (m_nLevel < 1) return;
    const COLORREF colour = m_nLevel >= m_nThreshold ? m_atOrAbove : m_below;
    // A width of 140 gives boxes of 18 pixels at 0, 20, 40 and so on. The whole score picks one
    // colour for all of them.
    const int w = r.Width() / 7;
    for (int i = 0; i < m_nLevel; ++i) buffer->FillSolidRect(r.left + i * w, r.top, w - 2, r.Height(), colour);
}

// ---- CSerieListe ----

BOOL CSerieListe::Create(CWnd* screen) {
    // Owner-drawn without LBS_HASSTRINGS, so the list stores the pointer from AddSerie instead of
    // a text, and LBS_SORT asks CompareItem for the order.
    return CListBox::Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY | LBS_SORT |
                                LBS_OWNERDRAWFIXED | LBS_NOINTEGRALHEIGHT,
                            CRect(0, 0, 0, 0), screen, kId);
}

void CSerieListe::SetMetrics(int screenWidth, int barStart) {
    m_nScreenWidth = screenWidth;
    m_nBarStart = barStart;
    // A row is a fortieth of the screen width, 20 pixels for 800, and at least 1.
    if (m_hWnd) SetItemHeight(0, static_cast<UINT>(std::max(1, screenWidth / 40)));
}

// Returns the sorted row, or a negative value on failure. The attempt must stay alive as long as
// its row.
int CSerieListe::AddSerie(CUneSerie* serie) {
    return static_cast<int>(SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(serie)));
}

CUneSerie* CSerieListe::GetSerie(int row) const {
    const DWORD_PTR data = GetItemData(row);
    if (data == static_cast<DWORD_PTR>(LB_ERR)) return nullptr;
    return reinterpret_cast<CUneSerie*>(data);
}

int CSerieListe::CompareItem(LPCOMPAREITEMSTRUCT item) {
    const auto* a = reinterpret_cast<const CUneSerie*>(item->itemData1);
    const auto* b = reinterpret_cast<const CUneSerie*>(item->itemData2);
    const int x = a ? a->GetNumber() : 0, y = b ? b->GetNumber() : 0;
    return x < y ? -1 : (x > y ? 1 : 0);
}

void CSerieListe::DrawLevelBars(CDC* dc, const RECT& row, int barStart, int level, int acceptLevel) {
    const int width = row.right - row.left, height = row.bottom - row.top;
    const int w = (width - barStart) / 7;
    const COLORREF colour = level >= acceptLevel ? kestrova::lessons::kNavy : kestrova::lessons::kPurple;
    int x = row.left + barStart;
    for (int i = 1; i <= level; ++i) {
        // Leaves room for DrawItem's dividing line. With a width of 300, a start of 20 and an
        // accept level of 3, bars begin at 22, 62 and 106 and the line stands at 102.
        if (i == acceptLevel) x += 4;
        dc->FillSolidRect(x + 2, row.top + 2, w - 2, height - 4, colour);
        x += w;
    }
}

void CSerieListe::DrawItem(LPDRAWITEMSTRUCT item) {
    auto* serie = reinterpret_cast<CUneSerie*>(item->itemData);
    if (!serie || static_cast<int>(item->itemID) < 0) return;
    CDC* dc = CDC::FromHandle(item->hDC);
    if (!dc) return;
    CBrush black(RGB(0, 0, 0));
    const bool selected = (item->itemState & ODS_SELECTED) != 0;
    // Gaining the selection only adds a frame to the painted row. Losing it runs the full drawing
    // below, which removes the frame.
    if (item->itemAction == ODA_SELECT && selected) {
        dc->FrameRect(&item->rcItem, &black);
        return;
    }
    const RECT& row = item->rcItem;
    // Copies the screen behind the row from the back buffer, so the list looks transparent.
    if (m_pScreen && m_pScreen->GetBackBuffer()) {
        const CPoint o = m_pScreen->GetBufferOrigin();
        CRect place;
        GetWindowRect(&place);
        m_pScreen->ScreenToClient(&place);
        dc->BitBlt(row.left, row.top, row.right - row.left, row.bottom - row.top, m_pScreen->GetBackBuffer(),
                   place.left + o.x + row.left, place.top + o.y + row.top, SRCCOPY);
    }
    const CString text = " " + FormatNumber(serie->GetNumber(), 2);
    CRect textRect(row);
    const int mode = dc->SetBkMode(TRANSPARENT);
    const COLORREF oldColour = dc->SetTextColor(RGB(0, 0, 0));
    dc->DrawText(text, &textRect, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_NOCLIP);
    dc->SetTextColor(oldColour);
    dc->SetBkMode(mode);
    const int accept = g_Parametres.AcceptLevel;
    DrawLevelBars(dc, row, m_nBarStart, serie->GetLevel(), accept);
    CRect client;
    GetClientRect(&client);
    const int w = (client.Width() - m_nBarStart) / 7;
    // Drawn over the whole list height with each row, so the line also passes rows whose bars stop
    // short of it.
    dc->FillSolidRect(m_nBarStart + 2 + w * (accept - 1), client.top, 2, client.Height(), RGB(0, 0, 0));
    if (selected) dc->FrameRect(&row, &black);
}
