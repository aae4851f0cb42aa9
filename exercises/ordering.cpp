/*
 * Runs two exercises built on movable zones: one puts shuffled parts in order by mouse or voice,
 * the other places labels in the gaps of a text. Zones are numbered in display order, and m_order
 * gives for each position in the file the zone that shows it, so marking, spoken answers and
 * contexts go through that map. Mouse and voice input change the zones and then reach
 * ApplyCompletionRule, which finishes, checks or waits. The zones are painted over the back
 * buffer's picture, so OnDraw and Refresh both draw them after the base class. Loading an archive
 * rebuilds the same state and throws when its pieces disagree.
 */
#include "exercises/ordering.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/config/context.h"
#include "core/config/course_config.h"
#include "core/config/settings.h"
#include "core/course/exercise_catalogue.h"
#include "core/storage/storage_stack.h"
#include "display/bitmaps/dib_dc.h"
#include "display/text/font_table.h"
#include "display/text/text_window.h"
#include "display/text/text_window_list.h"
#include "core/config/interface_texts.h"
#include "display/screens/sprite_button.h"
#include "exercises/exercise_windows.h"
#include "media/reco_front.h"
#include "platform/fs/archive.h"
#include "platform/fs/archive_collections.h"
#include "platform/base/crt_rand.h"
#include "platform/base/ctime.h"
#include "platform/base/exceptions.h"
#include "tracking/exercise_content.h"
#include "tracking/student_record.h"
#include "tracking/tracking_events.h"
#include "tracking/tracking_host.h"

IMPLEMENT_SERIAL(CType2, CTypeBase, 1)
IMPLEMENT_SERIAL(CType3, CTypeBase, 1)

BEGIN_MESSAGE_MAP(CType2, CTypeBase)
    ON_WM_SETCURSOR()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_LBUTTONDBLCLK()
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CType3, CTypeBase)
    ON_WM_SETCURSOR()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_LBUTTONDBLCLK()
END_MESSAGE_MAP()

namespace {

CString ui_text(UINT id) {
    CString s;
    LoadUiText(s, id);
    return s;
}

// History counts: a u32 and 4-byte entries, each a zone of `zones`.
void serialize_order(CArchive& ar, std::vector<int>& order, size_t most) {
    if (ar.IsStoring()) {
        ar << static_cast<DWORD>(order.size());
        for (int v : order) ar << v;
        return;
    }
    DWORD n = 0;
    ar >> n;
    // The count is checked before the vector grows, so a damaged archive cannot ask for a huge
    // allocation. The entries themselves are checked later by check_order, once the zones are read
    // and their number is known.
    if (n > most) AfxThrowArchiveException(CArchiveException::badIndex, ar.m_strFileName);
    order.assign(n, 0);
    for (int& v : order) ar >> v;
}

// String arrays in the framework's own form.
void serialize_texts(CArchive& ar, std::vector<CString>& texts) {
    CStringArray array;
    if (ar.IsStoring()) {
        for (const CString& t : texts) array.Add(t);
        SerializeCollection(ar, array);
        return;
    }
    SerializeCollection(ar, array);
    if (array.GetSize() > exo::kMaxParts) AfxThrowArchiveException(CArchiveException::badIndex, ar.m_strFileName);
    texts.clear();
    for (INT_PTR i = 0; i < array.GetSize(); ++i) texts.push_back(array[i]);
}

// An order must name every zone once.
void check_order(CArchive& ar, const std::vector<int>& order, int zones) {
    // Entries that are in range and never repeated form a full permutation only because the
    // callers have already compared the order's length with the zone count. With three zones 2, 0,
    // 1 passes, while 0, 0, 1 throws at the second 0.
    std::vector<bool> seen(static_cast<size_t>(zones), false);
    for (int v : order) {
        if (v < 0 || v >= zones || seen[static_cast<size_t>(v)])
            AfxThrowArchiveException(CArchiveException::badIndex, ar.m_strFileName);
        seen[static_cast<size_t>(v)] = true;
    }
}

CRect narrowed(const CRect& r) { return CRect(r.left + 5, r.top, r.right - 5, r.bottom); }

// The values "<prefix>1", "<prefix>2", ... of a section up to the first
// missing one; at most `most` of them (0: no limit).
std::vector<CString> numbered_values(const CString& path, LPCSTR section, LPCSTR prefix, int most) {
    std::vector<CString> values;
    // Numbering starts at 1 and a hole ends the list: with PART1, PART2 and PART4 present, only
    // the first two are returned. An empty value counts as missing.
    for (int i = 1; most == 0 || i <= most; ++i) {
        CString key;
        key.Format("%s%d", prefix, i);
        const CString v = ReadIniString(path, section, key);
        if (v.IsEmpty()) break;
        values.push_back(v);
    }
    return values;
}

// What the ordering and label-placing tabs share.

// The rectangles a refresh is about to blit; none when it blits nothing.
std::vector<CRect> about_to_blit(CBufferView& view, CDC* dc) {
    std::vector<CRect> rects;
    // With a DC given, a freeze in force or no visible window the list stays empty, and
    // draw_zones_over then does nothing. Callers take this copy before the base Refresh and use it
    // afterwards.
    if (dc || view.GetFreezeCount() > 0 || !view.m_hWnd || !::IsWindowVisible(view.m_hWnd)) return rects;
    for (POSITION pos = view.m_dirty.GetHeadPosition(); pos;) rects.push_back(view.m_dirty.GetNext(pos));
    return rects;
}

// The zones drawn again over each rectangle just blitted from the buffer.
template <class View>
void draw_zones_over(View& view, const std::vector<CRect>& blitted) {
    if (blitted.empty() || !view.m_hWnd || !::IsWindow(view.m_hWnd)) return;
    CClientDC dc(&view);
    for (const CRect& r : blitted) {
        // The saved state brings back the full clip region after each rectangle. Without it every
        // clip would be intersected with the earlier ones, and separate rectangles would leave
        // nothing to draw in.
        const int saved = dc.SaveDC();
        dc.IntersectClipRect(&r);
        view.DrawZones(&dc);
        dc.RestoreDC(saved);
    }
}

// Button down: a zone dragged while answering (not by voice), else the zone
// under the point highlighted; a highlighted zone takes the selection from
// the screen's text windows.
template <class View>
void zones_button_down(View& view, CTrackerArray& zones, const std::vector<int>& order, CPoint point,
                       BOOL voice) {
    // States 2 and 3 are the ones in which zones can be moved; the first successful move turns 2
    // into 3. The state is read again after Track, because tracking runs before this line's copy
    // is used any further.
    const BYTE state = view.GetState();
    if ((state == 2 || state == 3) && !voice) {
        if (zones.Track(&view, point, TRUE, &view)) {
            if (view.GetState() == 2) view.SetState(3);
            view.UpdateButtons();
            // Comes after the change to state 3, so that a state set by finishing or checking is
            // not overwritten.
            view.ApplyCompletionRule();
        }
    } else {
        zones.UpdateHover(point);
    }
    if (zones.GetHoverPosition(order) != -1) view.GetTextWindows().ClearSelection(TRUE);
}

// Button up, before the screen's own handling: a selected word takes the
// highlight from the zones.
void zones_button_up(CVueSprite& view, CTrackerArray& zones) {
    if (view.GetTextWindows().m_pSelected) zones.SetHover(-1);
}

// Child windows of the view count as well as the view itself, since the pointer may be over one of
// its text windows. FALSE leaves the cursor to the base class.
BOOL zones_set_cursor(CTypeBase& view, CTrackerArray& zones, CWnd* pWnd, UINT nHitTest) {
    const BYTE state = view.GetState();
    return (state == 2 || state == 3) && pWnd && (pWnd == &view || pWnd->GetParent() == &view) &&
           zones.SetCursor(&view, nHitTest);
}

}  // namespace

// ================================================================ ordering

CType2::CType2() : m_bRecoSetting(g_Parametres.RecoEnable) {}

CString CType2::GetTitle() { return ui_text(5015); }

// The generator is seeded before the file is loaded, so that anything the loader draws from it
// depends on the time. A failed load reports the section and key and returns before any member is
// changed.
BOOL CType2::LoadExercise() {
    crt_srand(static_cast<unsigned>(kestrova::crt_time()));
    exo::OrderingFile file;
    exo::LoadFailure failure;
    if (!exo::LoadOrderingFile(m_strPath, m_bRecoSetting, file, failure)) {
        ReportUnusableFile(failure.section, failure.key);
        return FALSE;
    }
    m_bRecoUsed = file.recognitionUsed;
    m_parts = file.parts;
    m_order = file.order;
    m_zones.Clear();
    m_zones.SetSpacing(m_bRecoUsed);
    m_zones.SetView(this);
    // Zones are added in the sequence of m_parts, so zone k shows m_parts[k]. GetContext and the
    // entries of m_order rely on this numbering.
    for (const CString& part : m_parts) m_zones.AddZone(part);
    m_nLevel = m_bRecoUsed ? 1 : 0;
    return TRUE;
}

void CType2::BuildSprites(StorageStack* screenFile) {
    CTypeBase::BuildSprites(screenFile);
    m_rcAnswer = screenFile->GetLayoutRect(1341);
    m_rcSource = screenFile->GetLayoutRect(1343);
}

void CType2::Layout(CRect* out, CDibDC* buffer, int left, int top, int right, int bottom, int originX,
                    int originY) {
    // The freeze covers the whole rebuild: about_to_blit returns nothing while the count is above
    // zero, so no zones are drawn over a half-finished layout. Each Freeze needs its Unfreeze.
    Freeze();
    CTypeBase::Layout(out, buffer, left, top, right, bottom, originX, originY);
    if (buffer) m_zones.Layout(narrowed(m_rcSource), narrowed(m_rcAnswer), buffer);
    if (m_bRecoUsed) RemoveButton(1291);  // answered by voice: no Check
    UpdateButtons();
    // The instruction differs between voice and mouse, and is left alone once the exercise is
    // finished.
    if (!IsFinished()) SetTextById(1290, m_bRecoUsed ? 4586 : 4585);
    Unfreeze();
}

void CType2::DrawZones(CDC* pDC) { m_zones.Draw(pDC); }

void CType2::OnDraw(CDC* pDC) {
    CTypeBase::OnDraw(pDC);
    DrawZones(pDC);
}

void CType2::Refresh(CDC* dc) {
    // The rectangles must be collected before the base class blits them; afterwards the zones are
    // repainted in just those areas, since the blit from the buffer covers them.
    const std::vector<CRect> blitted = about_to_blit(*this, dc);
    CTypeBase::Refresh(dc);
    draw_zones_over(*this, blitted);
}

void CType2::Draw(const RECT* clip) {
    CTypeBase::Draw(clip);
    CDibDC* dc = GetBackBuffer();
    if (!dc) return;
    const CPoint origin = GetBufferOrigin();
    for (CRect area : {m_rcSource, m_rcAnswer}) {
        // The area is widened to take in the frame around it: 100, 50, 300, 200 is tested as 98,
        // 48, 301, 201. The test uses view coordinates, so it comes before the shift by the buffer
        // origin. The loop works on copies, and the member rectangles stay in view coordinates.
        CRect reach(area.left - 2, area.top - 2, area.right + 1, area.bottom + 1);
        if (clip && !reach.IntersectRect(&reach, clip)) continue;
        area.OffsetRect(origin.x, origin.y);
        Draw3DFrame(dc, area);
    }
}

BOOL CType2::Enter() {
    // Spacing is set here as well as in LoadExercise, because Serialize restores the zones without
    // calling SetSpacing.
    m_zones.SetSpacing(m_bRecoUsed);
    m_zones.SetView(this);
    EvtDebutExo2 start;
    start.m_pView = this;
    start.m_number = static_cast<BYTE>(GetExerciseNumber());
    start.m_flag = m_bRecoUsed;
    // The start event carries the display permutation, which is needed to read the zone numbers
    // sent later in the answer events.
    for (int p : m_order) start.m_order.push_back(static_cast<BYTE>(p));
    exo::SendEvent(start);
    return CVueAvecReco::Enter();
}

void CType2::SendEndEvent() {
    EvtFinExo2 end;
    end.m_checks = static_cast<BYTE>(m_nChecks);
    // The score is a fraction sent as a whole percentage, cut off and not rounded: two thirds
    // gives 66.
    end.m_score = static_cast<BYTE>(m_fScore * 100.0);
    end.m_state = m_bState;
    exo::SendEvent(end);
}

BOOL CType2::Leave() {
    StopRecognition();
    SendEndEvent();
    return CTypeBase::Leave();
}

BOOL CType2::Activate() {
    StartRecognition(0, nullptr);
    return CTypeBase::Activate();
}

BOOL CType2::Deactivate() {
    PauseRecognition();
    return CTypeBase::Deactivate();
}

void CType2::SendAnswerEvent() {
    EvtExo2 answer;
    // Negative entries stand for empty places and are skipped, so a selection of 2, -1, 0 is sent
    // as 2, 0. The numbers are zone numbers in display order, not positions in the file.
    for (int k : m_zones.Selection())
        if (k >= 0) answer.m_items.push_back(static_cast<BYTE>(k));
    exo::SendEvent(answer);
}

void CType2::Check() {
    // The answer is recorded before MarkAnswer works on the zones. A wrong answer ends here with
    // state and score unchanged, so the student can go on.
    SendAnswerEvent();
    if (m_zones.MarkAnswer(m_order)) {
        StopRecognition();
        m_fScore = m_zones.GetScore(m_order);
        SetState(6);
        SendEndEvent();
    }
}

void CType2::ShowSolution() {
    SendAnswerEvent();
    StopRecognition();
    // The score is taken from the student's own arrangement and so has to be read before the zones
    // are told to show the solution. State 6 means that arrangement was already right, 5 that it
    // was not.
    m_fScore = m_zones.GetScore(m_order);
    const BOOL right = m_zones.ShowSolution(m_order);
    SetState(right ? 6 : 5);
    SendEndEvent();
}

void CType2::ApplyCompletionRule() {
    // An incomplete order does nothing, a right one finishes, and a complete but wrong one is
    // checked at once without the button.
    BOOL complete = FALSE;
    if (m_zones.IsOrderRight(m_order, &complete))
        OnFinish();
    else if (complete)
        OnCheck();
}

BOOL CType2::ApplySpokenParts(const CString& accepted) {
    CString digits;
    for (int i = 0; i < accepted.GetLength(); ++i) {
        // Each accepted character is a part number in the file, counted from 1, and is turned into
        // the digit of the zone showing it. With m_order 2, 0, 1 the text "132" becomes "210". A
        // character outside the range returns before the zones are touched.
        const int part = accepted[i] - '1';
        if (part < 0 || static_cast<size_t>(part) >= m_order.size()) return FALSE;
        digits += static_cast<char>('0' + m_order[static_cast<size_t>(part)]);
    }
    m_zones.SelectFromDigits(digits);
    ApplyCompletionRule();
    return TRUE;
}

void CType2::OnRecognition(int code) {
    if (IsFinished() || !g_pReco) return;
    // A non-zero code shows the rejection and leaves the state as it was. Past this point the
    // exercise counts as begun, even when no text reaches the accept level.
    if (code != 0) {
        g_pReco->ShowRejected();
        return;
    }
    SetState(3);
    const CString accepted = g_pReco->GetAcceptedText(g_Parametres.AcceptLevel);
    if (accepted.IsEmpty()) {
        g_pReco->ShowRejected();
        return;
    }
    ApplySpokenParts(accepted);
}

BOOL CType2::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message) {
    if (zones_set_cursor(*this, m_zones, pWnd, nHitTest)) return TRUE;
    return CTypeBase::OnSetCursor(pWnd, nHitTest, message);
}

void CType2::OnLButtonDown(UINT nFlags, CPoint point) {
    zones_button_down(*this, m_zones, m_order, point, m_bRecoUsed);
    CTypeBase::OnLButtonDown(nFlags, point);
}

void CType2::OnLButtonUp(UINT nFlags, CPoint point) {
    zones_button_up(*this, m_zones);
    CTypeBase::OnLButtonUp(nFlags, point);
    // The rule is applied after the base class has handled the release, and is skipped when the
    // exercise is finished by then.
    if (!IsFinished()) ApplyCompletionRule();
}

void CType2::OnLButtonDblClk(UINT, CPoint point) {
    if (!m_bRecoUsed && !IsFinished()) {
        // The highlight is moved to the clicked point first, because the position asked for next
        // is that of the highlighted zone.
        m_zones.UpdateHover(point);
        const int p = m_zones.GetHoverPosition(m_order);
        if (p >= 0) {
            m_zones.ToggleByIndex(m_order[static_cast<size_t>(p)]);
            if (m_bState == 2) SetState(3);
            ApplyCompletionRule();
        }
    }
    Default();
}

CContexte* CType2::GetContext() {
    // A kept context takes precedence over the current highlight. The caller gets a clone, so the
    // kept one stays with the exercise.
    if (m_pKeptContext) return m_pKeptContext->Clone();
    CContexte* context = CTypeBase::GetContext();
    // The position in the file of the highlighted zone; the zones hold the
    // parts in display order.
    const int p = m_zones.GetHoverPosition(m_order);
    if (context && p >= 0 && static_cast<size_t>(p) < m_order.size()) {
        // The position p counts from 0 in the file, the cell from 1. With m_order 2, 0, 1 and zone
        // 0 highlighted, p is 1, the cell is 2 and the text is m_parts[0].
        const size_t shown = static_cast<size_t>(m_order[static_cast<size_t>(p)]);
        context->SetExerciseCell(m_bRecoSetting ? 1 : 0, p + 1);
        context->SetWord(1);
        if (shown < m_parts.size()) context->SetText(m_parts[shown]);
    }
    return context;
}

SuiviExo* CType2::CreateSuiviExo() {
    auto* content = new SuiviExo2;
    // The parts are read again from the exercise file, because the tracking content lists them in
    // file order while m_parts is in display order.
    content->m_first = numbered_values(m_strPath, "Type2", "PART", exo::kMaxParts);
    content->m_second = numbered_values(m_strPath, "Type2", "RECOPART", exo::kMaxParts);
    return content;
}

void CType2::Serialize(CArchive& ar) {
    // Reading and writing follow one sequence: base class, order, parts, zones, setting. Changing
    // it on one side makes existing archives unreadable.
    CTypeBase::Serialize(ar);
    serialize_order(ar, m_order, exo::kMaxParts);
    serialize_texts(ar, m_parts);
    m_zones.Serialize(ar);
    if (ar.IsStoring()) {
        ar << static_cast<DWORD>(m_bRecoSetting);
        return;
    }
    DWORD setting = 0;
    ar >> setting;
    // Order, parts and zones must have the same length, since each is used to index the others.
    // This check also completes the permutation test below.
    if (m_order.size() != m_parts.size() || static_cast<int>(m_parts.size()) != m_zones.GetZoneCount())
        AfxThrowArchiveException(CArchiveException::badIndex, ar.m_strFileName);
    check_order(ar, m_order, m_zones.GetZoneCount());
    m_zones.SetView(this);
    const BYTE now = g_Parametres.RecoEnable;
    // The voice setting may have changed since the archive was written. m_nRechoose becomes 1 for
    // any change, or 2 when voice is now on but the file's RECO is missing, zero or negative. The
    // saved setting is still the one restored.
    if ((setting != 0) != (now != 0)) {
        m_nRechoose = 1;
        if (now && std::atoi(ReadIniString(m_strPath, "Type2", "RECO")) <= 0) m_nRechoose = 2;
    }
    m_bRecoSetting = setting != 0;
}

// ================================================================ placing

CType3::CType3() = default;

CString CType3::GetTitle() { return ui_text(5016); }

BOOL CType3::LoadExercise() {
    crt_srand(static_cast<unsigned>(kestrova::crt_time()));
    exo::PlacingFile file;
    exo::LoadFailure failure;
    if (!exo::LoadPlacingFile(m_strPath, file, failure)) {
        ReportUnusableFile(failure.section, failure.key);
        return FALSE;
    }
    m_strText = file.text;
    m_labels = file.labels;
    m_order = file.order;
    m_nGaps = file.gaps;
    m_zones.Clear();
    m_zones.SetView(this);
    for (const CString& label : m_labels) m_zones.AddZone(label);
    return TRUE;
}

std::vector<int> CType3::PlaceOrder() const {
    // There may be more labels than gaps, and only the first m_nGaps entries of the order belong
    // to a gap. With 3 gaps the order 4, 1, 0, 3, 2 gives 4, 1, 0; labels 3 and 2 fit nowhere.
    const size_t n = std::min(m_order.size(), static_cast<size_t>(m_nGaps));
    return std::vector<int>(m_order.begin(), m_order.begin() + static_cast<long>(n));
}

void CType3::BuildSprites(StorageStack* screenFile) {
    CTypeBase::BuildSprites(screenFile);
    m_rcLabels = screenFile->GetLayoutRect(1354);
    m_rcText = screenFile->GetLayoutRect(1352);
}

void CType3::Layout(CRect* out, CDibDC* buffer, int left, int top, int right, int bottom, int originX,
                    int originY) {
    Freeze();
    CTypeBase::Layout(out, buffer, left, top, right, bottom, originX, originY);
    // The text with its gaps as wide as the longest label plus two.
    GetTextWindows().DestroyById(1352);
    CFenTexte* text = GetTextWindows().CreateFenTexte(&m_rcText, 1352, this, 3, TRUE, TRUE, TRUE);
    m_places.clear();
    if (text) {
        CStringArray gapTexts;
        for (const CString& label : m_labels) gapTexts.Add(label);
        auto* font = new CPolice;
        font->CreateCopy(TableFont(13));
        text->SetText(m_strText, font, exo::TextCode(3, GetExerciseNumber(), 0, 1), TRUE, &gapTexts, FALSE, TRUE);
        exo::MakePressable(text);
        CRect window;
        text->GetWindowRect(&window);
        // GetWindowRect answers in screen coordinates, whereas the places are kept in the view's
        // client coordinates.
        ScreenToClient(&window);
        const int height = text->GetPolice() ? text->GetPolice()->GetHeight() : 0;
        for (INT_PTR g = 0; g < text->m_GapPositions.GetSize(); ++g) {
            // A gap position holds the line in y and the word within that line in x. An index out
            // of range leaves an empty rectangle, which is still added so that place k keeps
            // matching gap k.
            const CPoint at = text->m_GapPositions[g];
            CRect r;
            if (at.y >= 0 && at.y < text->m_Lignes.GetSize() && at.x >= 0 &&
                at.x < text->m_Lignes[at.y].m_Mots.GetSize()) {
                const auto& word = text->m_Lignes[at.y].m_Mots[at.x];
                const int top = text->m_Lignes[at.y].m_nTop;
                r.SetRect(word.m_nX, top, word.m_nX + word.m_nWidth, top + height);
                // Word positions are relative to the text window. With the window at 40, 100, a
                // word at x 30, top 48, 80 wide and 20 high gives the place 70, 148, 150, 168.
                r.OffsetRect(window.left, window.top);
            }
            m_places.push_back(r);
        }
        if (text->GetPolice()) m_zones.GetFont().CreateCopy(*text->GetPolice());
    }
    std::vector<CPoint> centres;
    for (const CRect& r : m_places) centres.push_back(r.CenterPoint());
    // All places share the size of the first one. They are handed over before the zones are laid
    // out, and an empty list gives a zero size.
    m_zones.SetPlaces(centres, m_places.empty() ? CSize(0, 0) : m_places.front().Size());
    if (buffer) m_zones.Layout(narrowed(m_rcLabels), m_rcText, buffer);
    UpdateButtons();
    Unfreeze();
}

void CType3::DrawZones(CDC* pDC) {
    if (CFenTexte* text = exo::FindTextWindow(GetTextWindows(), 1352))
        if (text->GetPolice() && text->GetPolice()->m_hObject) m_zones.GetFont().CreateCopy(*text->GetPolice());
    m_zones.Draw(pDC);
    // A dotted blue line under every empty place.
    CRect box;
    pDC->GetClipBox(&box);
    CPen dotted(PS_DOT, 1, RGB(0, 0, 255));
    CPen* old = pDC->SelectObject(&dotted);
    const std::vector<int>& filled = m_zones.Selection();
    for (size_t k = 0; k < m_places.size(); ++k) {
        // A place is empty when the selection is too short to reach it or holds a negative entry
        // there.
        if (k < filled.size() && filled[k] >= 0) continue;
        CRect place = m_places[k];
        place.DeflateRect(0, 2);
        CRect meet;
        if (place.IsRectEmpty() || !meet.IntersectRect(&place, &box)) continue;
        pDC->MoveTo(place.left, place.bottom);
        pDC->LineTo(place.right, place.bottom);
    }
    // The old pen goes back before the dotted one is destroyed at the end of the function, as GDI
    // objects must not be deleted while selected.
    pDC->SelectObject(old);
}

void CType3::OnDraw(CDC* pDC) {
    CTypeBase::OnDraw(pDC);
    DrawZones(pDC);
}

void CType3::Refresh(CDC* dc) {
    const std::vector<CRect> blitted = about_to_blit(*this, dc);
    CTypeBase::Refresh(dc);
    draw_zones_over(*this, blitted);
}

void CType3::Draw(const RECT* clip) {
    CTypeBase::Draw(clip);
    CDibDC* dc = GetBackBuffer();
    if (!dc) return;
    CRect area = m_rcLabels;
    CRect reach(area.left - 2, area.top - 2, area.right + 1, area.bottom + 1);
    if (clip && !reach.IntersectRect(&reach, clip)) return;
    const CPoint origin = GetBufferOrigin();
    area.OffsetRect(origin.x, origin.y);
    Draw3DFrame(dc, area);
}

BOOL CType3::Enter() {
    m_zones.SetSpacing(FALSE);
    m_zones.SetView(this);
    EvtDebutExo3 start;
    start.m_pView = this;
    start.m_number = static_cast<BYTE>(GetExerciseNumber());
    // The whole order is sent, including the labels that belong to no gap.
    for (int p : m_order) start.m_zones.push_back(static_cast<BYTE>(p));
    exo::SendEvent(start);
    return CVueAvecReco::Enter();
}

void CType3::SendEndEvent() {
    EvtFinExo3 end;
    end.m_checks = static_cast<BYTE>(m_nChecks);
    end.m_score = static_cast<BYTE>(m_fScore * 100.0);
    end.m_state = m_bState;
    exo::SendEvent(end);
}

BOOL CType3::Leave() {
    SendEndEvent();
    return CTypeBase::Leave();
}

void CType3::SendAnswerEvent() {
    EvtExo3 answer;
    for (int k : m_zones.Selection())
        if (k >= 0) answer.m_items.push_back(static_cast<BYTE>(k));
    exo::SendEvent(answer);
}

void CType3::Check() {
    SendAnswerEvent();
    // Marking uses the shortened order, so surplus labels count neither for nor against the
    // answer.
    const std::vector<int> order = PlaceOrder();
    if (m_zones.MarkAnswer(order)) {
        m_fScore = m_zones.GetScore(order);
        SetState(6);
        SendEndEvent();
    }
}

void CType3::ShowSolution() {
    SendAnswerEvent();
    const std::vector<int> order = PlaceOrder();
    m_fScore = m_zones.GetScore(order);
    const BOOL right = m_zones.ShowSolution(order);
    SetState(right ? 6 : 5);
    SendEndEvent();
}

void CType3::ApplyCompletionRule() {
    BOOL complete = FALSE;
    if (m_zones.IsOrderRight(PlaceOrder(), &complete))
        OnFinish();
    else if (complete)
        OnCheck();
}

BOOL CType3::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message) {
    if (zones_set_cursor(*this, m_zones, pWnd, nHitTest)) return TRUE;
    return CTypeBase::OnSetCursor(pWnd, nHitTest, message);
}

void CType3::OnLButtonDown(UINT nFlags, CPoint point) {
    // The full order is passed here and not PlaceOrder, so that a highlighted label without a gap
    // is also found and clears the text selection.
    zones_button_down(*this, m_zones, m_order, point, FALSE);
    CTypeBase::OnLButtonDown(nFlags, point);
}

void CType3::OnLButtonUp(UINT nFlags, CPoint point) {
    zones_button_up(*this, m_zones);
    CTypeBase::OnLButtonUp(nFlags, point);
    if (!IsFinished()) ApplyCompletionRule();
}

void CType3::OnLButtonDblClk(UINT, CPoint point) {
    if (IsFinished()) return;
    m_zones.UpdateHover(point);
    const int p = m_zones.GetHoverPosition(m_order);
    if (p >= 0) {
        m_zones.ToggleByIndex(m_order[static_cast<size_t>(p)]);
        if (m_bState == 2) SetState(3);
    }
    Default();
    // The rule runs only if a label was under the pointer, and after the default handling of the
    // message.
    if (p >= 0) ApplyCompletionRule();
}

namespace exo {

std::pair<int, int> PlaceOfTextWord(const CString& text, int word) {
    // Digits, the listed signs and the underscores of gaps separate words; apostrophe and hyphen
    // do not, so "l'eau" is one word. The zero test is needed because strchr also finds the
    // string's terminator.
    auto separator = [](unsigned char c) {
        if (c >= '0' && c <= '9') return true;
        static const char kSigns[] = "_ \t\n,;.?!\"$#&`()[]*+/:<>=\\|{}%";
        if (c != 0 && std::strchr(kSigns, c)) return true;
        return c == 0xBF || c == 0xA1 || c == 0xAB || c == 0xBB || c == 0xBD || c == 0xBC || c == 0xB0;
    };
    int line = 1, inLine = 0, seen = 0;
    const int n = text.GetLength();
    for (int i = 0; i < n;) {
        // The unsigned value lets characters above 127 compare equal to the codes in the separator
        // test.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (separator(c)) {
            if (c == '\n') {
                ++line;
                inLine = 0;
            }
            ++i;
            continue;
        }
        while (i < n && !separator(static_cast<unsigned char>(text[i]))) ++i;
        ++inLine;
        if (++seen == word) return {line, inLine};
    }
    return {0, 0};
}

}  // namespace exo

CContexte* CType3::GetContext() {
    if (m_pKeptContext) return m_pKeptContext->Clone();
    auto* context = new CContexteExercice;
    context->SetExercise(GetTypeNumber(), GetExerciseNumber());
    context->m_strExercisePath = m_strPath;
    CFenTexte* selected = GetTextWindows().m_pSelected;
    // The text window's context belongs to this function and is freed on return. A selected word
    // comes before a highlighted label; if its place in the text is not found, the label is tried.
    const std::unique_ptr<CContexte> word(selected ? selected->GetContext() : nullptr);
    if (word && word->GetWord() > 0) {
        const auto [line, number] = exo::PlaceOfTextWord(m_strText, word->GetWord());
        if (line > 0) {
            context->SetExerciseCell(0, line);
            context->SetWord(number);
            context->SetText(word->GetText());
            return context;
        }
    }
    // The position in the file of the highlighted label; the zones hold the
    // labels in display order.
    const int p = m_zones.GetHoverPosition(m_order);
    if (p >= 0 && static_cast<size_t>(p) < m_order.size()) {
        const size_t shown = static_cast<size_t>(m_order[static_cast<size_t>(p)]);
        // The first cell number tells the two cases apart: 0 with a line for a word of the text, 1
        // with a file position for a label.
        context->SetExerciseCell(1, p + 1);
        context->SetWord(1);
        if (shown < m_labels.size()) context->SetText(m_labels[shown]);
    }
    return context;
}

SuiviExo* CType3::CreateSuiviExo() {
    auto* content = new SuiviExo3;
    content->m_first = numbered_values(m_strPath, "Type3", "TEXT", 0);
    content->m_second = numbered_values(m_strPath, "Type3", "PART", exo::kMaxParts);
    return content;
}

void CType3::Serialize(CArchive& ar) {
    CTypeBase::Serialize(ar);
    serialize_order(ar, m_order, exo::kMaxParts);
    serialize_texts(ar, m_labels);
    m_zones.Serialize(ar);
    if (ar.IsStoring()) {
        ar << m_strText;
        return;
    }
    ar >> m_strText;
    if (m_order.size() != m_labels.size() || static_cast<int>(m_labels.size()) != m_zones.GetZoneCount())
        AfxThrowArchiveException(CArchiveException::badIndex, ar.m_strFileName);
    check_order(ar, m_order, m_zones.GetZoneCount());
    // The gap count is not stored but counted again from the text. Rejecting more gaps than labels
    // keeps PlaceOrder at one entry per gap, and the selection may not name more places than there
    // are gaps.
    m_nGaps = exo::CountGaps(m_strText);
    if (m_nGaps > static_cast<int>(m_labels.size()) ||
        m_zones.Selection().size() > static_cast<size_t>(m_nGaps))
        AfxThrowArchiveException(CArchiveException::badIndex, ar.m_strFileName);
    m_zones.SetView(this);
}
