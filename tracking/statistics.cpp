/*
 * Draws a student's course results as a row of bars, with column headers, a colour legend and a
 * total score, and handles the replay and reset commands. StatRowTable ties each bar's sprite and
 * label to a getter; Enter builds one StatInfo per row, Layout loads the screen file, and
 * BuildSprites reads the fixed text rectangles from it. The getters ask the tracking host for
 * fresh counts at each bar draw, while the total score is computed once in the constructor and set
 * to zero by a reset. The counts are cumulative, inner within middle within total, which is what
 * lets PartsOf stack them from the bottom of the bar. Enter has to set up the fonts and the text
 * height before it creates the bars, because each bar takes the height by value and keeps pointers
 * to the fonts.
 */
#include "tracking/statistics.h"

#include <algorithm>

#include "core/config/context.h"
#include "core/config/course_config.h"
#include "core/config/interface_texts.h"
#include "core/course/exercise_catalogue.h"
#include "display/bitmaps/dib_dc.h"
#include "display/screens/sprite.h"
#include "display/screens/sprite_button.h"
#include "platform/afx/win_thread.h"
#include "platform/base/exception_owner.h"
#include "platform/gdi/text_watch.h"
#include "tracking/scores.h"
#include "tracking/spoken_records.h"
#include "tracking/student_record.h"
#include "tracking/tracking_host.h"

BYTE g_bResultsReset = 0;

namespace {

constexpr int kCrosswordType = 11;
constexpr UINT kTextTitle = 5008;
constexpr UINT kTextScoreLabel = 5065;
// The legend and header ids must stay consecutive: Draw adds an index to each first id, so the
// legends use 5066 to 5068 and the four headers 5069 to 5072.
constexpr UINT kTextLegendFirst = 5066;
constexpr UINT kTextHeaderFirst = 5069;

CString InterfaceText(UINT id) {
    CString text;
    g_TexteLangue.GetText(id, &text);
    return text;
}

DialogueStoreHost g_defaultStore;
// Null selects g_defaultStore, so SetDialogueStoreHost(nullptr) goes back to the placeholder. The
// pointer is not owned: a host must stay alive for as long as it is set here.
DialogueStoreHost* g_store = nullptr;

// The drawing state of the back buffer, given back when the scope ends.
class DcState {
public:
    // SaveDC returns a level and RestoreDC goes back to exactly that level, so the scope of a
    // bar's Draw can nest within another without disturbing it.
    explicit DcState(CDC* dc) : m_dc(dc), m_saved(::SaveDC(dc->m_hDC)) {}
    ~DcState() { ::RestoreDC(m_dc->m_hDC, m_saved); }
    // A copy would restore the same saved level a second time.
    DcState(const DcState&) = delete;
    DcState& operator=(const DcState&) = delete;

private:
    CDC* m_dc;
    int m_saved;
};

}  // namespace

DialogueStoreHost& GetDialogueStoreHost() { return g_store ? *g_store : g_defaultStore; }
void SetDialogueStoreHost(DialogueStoreHost* host) { g_store = host; }

// Enter stops at the entry whose control id is 0, so that row must stay last, and the array size
// here and in the header counts it. The template getters are defined further down in this file and
// are instantiated by being named here, so a new type or category needs only a row.
const StatRow StatRowTable[14] = {
    {3132, 5073, &CDialogueStatistiques::GetExerciseStats<1>},
    {3133, 5074, &CDialogueStatistiques::GetExerciseStats<2>},
    {3134, 5075, &CDialogueStatistiques::GetExerciseStats<3>},
    {3135, 5076, &CDialogueStatistiques::GetExerciseStats<4>},
    {3136, 5077, &CDialogueStatistiques::GetExerciseStats<5>},
    {3137, 5078, &CDialogueStatistiques::GetExerciseStats<7>},
    {3138, 5079, &CDialogueStatistiques::GetExerciseStats<9>},
    {3139, 5080, &CDialogueStatistiques::GetCrosswordStats},
    {3140, 5081, &CDialogueStatistiques::GetVideoStats},
    {3141, 5082, &CDialogueStatistiques::GetDialogueStats<1>},
    {3142, 5083, &CDialogueStatistiques::GetDialogueStats<2>},
    {3143, 5084, &CDialogueStatistiques::GetPronunciationStats<1>},
    {3144, 5085, &CDialogueStatistiques::GetPronunciationStats<2>},
    {0, 0, nullptr},
};

// ---- StatInfo

StatInfo::StatInfo(UINT controlId, UINT textId, StatGetter getter, int textHeight, CPolice* labelFont,
                   CPolice* numberFont, CDialogueStatistiques* screen)
    : m_nControlId(controlId),
      m_nTextId(textId),
      m_getter(getter),
      m_nTextHeight(textHeight),
      m_pLabelFont(labelFont),
      m_pNumberFont(numberFont),
      m_pScreen(screen) {}

StatInfo::~StatInfo() { delete m_pSprite; }

CRect StatInfo::GetSpriteRect() const {
    CRect r;
    if (m_pSprite) m_pSprite->GetRect(&r, FALSE);
    return r;
}

// The old sprite is deleted and the pointer cleared before anything can throw, so a failed load
// leaves null and not a pointer the destructor would delete again. TRUE is returned in either
// case.
BOOL StatInfo::LoadFromScreen(CVueSprite*, StorageStack* screenFile) {
    delete m_pSprite;
    m_pSprite = nullptr;
    try {
        m_pSprite = CSprite::CreateFromStorage(screenFile, static_cast<int>(m_nControlId));
        const CRect s = GetSpriteRect();
        // One rectangle serves all bars: its width is centred on the sprite, and its top and
        // bottom are offsets below the sprite. With a sprite from x 100 to 140 ending at y 300,
        // and a rectangle 60 wide from 5 to 35, the label spans x 90 to 150 and y 305 to 335.
        const CRect t = screenFile->GetLayoutRect(3145);
        const int width = t.right - t.left;
        m_rcLabel.SetRect(((s.left + s.right) - width) / 2, s.bottom + t.top, ((s.left + s.right) + width) / 2,
                          s.bottom + t.bottom);
    } catch (CException* e) {
        // A bar missing from the file shows nothing; the screen still opens.
        CaughtException<CException> owner(e);
    }
    return TRUE;
}

// The fitted font is made at the first call that has a DC and then kept for the life of the bar.
// The early returns hand out the screen's own font without storing it, so a later call can still
// do the fitting. The DC is left with the trial font selected; Draw's DcState undoes that.
CPolice* StatInfo::LabelFont(CDC* dc) {
    if (m_pFittedLabelFont) return m_pFittedLabelFont.get();
    if (!m_pLabelFont || !dc) return m_pLabelFont;
    auto font = std::make_unique<CPolice>();
    if (!font->CreateCopy(*m_pLabelFont, 1.0f)) return m_pLabelFont;
    const CString text = InterfaceText(m_nTextId);
    // Two pixels clear of each side (as drawn), so that neighbouring labels
    // never touch.
    const int width = m_rcLabel.Width() - 4, height = m_rcLabel.Height();
    // A long word ran into the next column's label: the font shrinks by half
    // points until each word fits and the lines do, or it reaches 4 points.
    for (int step = 0; step < 40; ++step) {
        // Selected again at each pass, because SetSize below changes the font that the
        // measurements depend on.
        dc->SelectObject(font.get());
        int widest = 0;
        for (int at = 0; at < text.GetLength();) {
            while (at < text.GetLength() && text[at] == ' ') ++at;
            int end = at;
            while (end < text.GetLength() && text[end] != ' ') ++end;
            // Words are measured one by one because DT_WORDBREAK breaks only between words: a
            // single long word would stick out of the column even when the height fits.
            if (end > at) widest = std::max(widest, static_cast<int>(dc->GetTextExtent(text.Mid(at, end - at)).cx));
            at = end;
        }
        // DT_CALCRECT draws nothing; it keeps the wrapping width and extends the bottom, so
        // Height() is then the height of the wrapped text.
        CRect lines(0, 0, width, 0);
        dc->DrawText(text, &lines, DT_CENTER | DT_WORDBREAK | DT_CALCRECT);
        if (widest <= width && lines.Height() <= height) break;
        // GetSize is in tenths of a point multiplied by the font's ratio, while SetSize is given
        // plain points, so both factors are taken out before the half point is subtracted.
        const double points = font->GetSize() * 0.1 / font->GetRatio() - 0.5;
        if (points < 4) break;
        const int before = font->GetSize();
        font->SetSize(points, FALSE, FALSE);
        // Rounding may leave the size unchanged; without this exit the remaining passes would
        // repeat the same measurement.
        if (font->GetSize() >= before) break;
    }
    m_pFittedLabelFont = std::move(font);
    return m_pFittedLabelFont.get();
}

// The base lays the control out, but the rectangle reported is empty: a bar's place comes from its
// sprite and not from the layout. The caller may pass null for it.
void StatInfo::Layout(CRect* out, CDibDC* buffer, int left, int top, int right, int bottom, int originX,
                      int originY) {
    CInterfaceControle::Layout(out, buffer, left, top, right, bottom, originX, originY);
    if (out) out->SetRectEmpty();
}

void StatInfo::GetCounts(int& total, int& middle, int& inner) const {
    total = middle = inner = 0;
    if (m_pScreen && m_getter) (m_pScreen->*m_getter)(total, middle, inner);
    // Keeps PartsOf from dividing by zero when a getter reports no total but some results: counts
    // of 0, 3, 2 become 3, 3, 2. With the middle at 0 too, the total stays 0 and PartsOf returns
    // empty parts.
    if (total < 1) total = middle;
}

// Heights are measured up from the bottom as shares of the total. For a sprite from y 100 to 200
// and counts 20, 15, 10, yInner is 150 and yMiddle 125: inner covers 150 to 200, middle 125 to
// 150, filled 125 to 200.
StatInfo::Parts StatInfo::PartsOf(const CRect& s, int total, int middle, int inner) {
    Parts p;
    if (total < 1) {
        p.yInner = p.yMiddle = s.bottom;
        p.inner.SetRect(s.left, s.bottom, s.right, s.bottom);
        p.middle = p.filled = p.inner;
        return p;
    }
    // Held as a double so that the shares below are not cut by integer division before they are
    // scaled.
    const double h = s.bottom - s.top;
    p.yInner = static_cast<int>(s.bottom - inner * h / total);
    p.yMiddle = static_cast<int>(s.bottom - middle * h / total);
    p.inner.SetRect(s.left, p.yInner, s.right, s.bottom);
    p.middle.SetRect(s.left, p.yMiddle, s.right, p.yInner);
    p.filled.SetRect(s.left, p.yMiddle, s.right, s.bottom);
    return p;
}

std::vector<StatInfo::Number> StatInfo::NumbersOf(const CRect& s, int h, int total, int middle, int inner) {
    std::vector<Number> out;
    if (total == 0) return out;
    const Parts p = PartsOf(s, total, middle, inner);
    const CRect totalRect(s.left, s.top - h, s.right, s.top);
    out.push_back({total, totalRect});
    // Each number keeps clear of the one above it, written or not.
    CRect middleRect(s.left, p.yMiddle - h, s.right, p.yMiddle);
    CRect overlap;
    // For a sprite from y 100 to 200, a text height of 12 and counts with total 20 and middle 19,
    // yMiddle is 105 and the rectangle 93 to 105. It overlaps the total's 88 to 100 by 7 and moves
    // to 100 to 112.
    if (overlap.IntersectRect(&middleRect, &totalRect)) middleRect.OffsetRect(0, overlap.Height());
    // Equal counts are written once: 10, 10, 4 gives the numbers 10 and 4, and 10, 10, 10 gives a
    // single 10.
    if (middle != total) out.push_back({middle, middleRect});
    CRect innerRect(s.left, p.yInner - h, s.right, p.yInner);
    if (overlap.IntersectRect(&innerRect, &middleRect)) innerRect.OffsetRect(0, overlap.Height());
    if (inner != middle) out.push_back({inner, innerRect});
    return out;
}

void StatInfo::Draw(const RECT* clip) {
    if (!m_pBuffer || !clip || !m_pOwner) return;
    CDC* dc = m_pBuffer;
    DcState state(dc);
    // The sprite and label rectangles are in the owner's coordinates; this shifts them to the
    // owner's place in the buffer.
    dc->SetViewportOrg(m_pOwner->GetBufferOrigin());
    const CRect s = GetSpriteRect();
    const int h = m_nTextHeight;
    CRect above = s;
    // The total is written above the sprite, so a clip that touches only that strip must still
    // redraw the bar.
    above.top -= h;
    CRect meet;
    if (m_pSprite && meet.IntersectRect(&above, clip)) {
        int total, middle, inner;
        GetCounts(total, middle, inner);
        const Parts p = PartsOf(s, total, middle, inner);

        dc->SetROP2(R2_XORPEN);
        dc->SetBkMode(OPAQUE);
        CBrush green(CDialogueStatistiques::kGreen), red(CDialogueStatistiques::kRed);
        CPen greenPen(PS_SOLID, 1, CDialogueStatistiques::kGreen), redPen(PS_SOLID, 1, CDialogueStatistiques::kRed);
        // Run twice in XOR mode around the mask. Where the mask leaves a pixel alone, the second
        // pass cancels the first and the background returns; where it has written black, the
        // second pass leaves the plain colour. Both passes must therefore use the same rectangles,
        // pens and brushes.
        auto paint = [&] {
            if (!p.inner.IsRectEmpty()) {
                dc->SelectObject(&green);
                dc->SelectObject(&greenPen);
                dc->Rectangle(&p.inner);
            }
            if (!p.middle.IsRectEmpty()) {
                dc->SelectObject(&red);
                dc->SelectObject(&redPen);
                dc->Rectangle(&p.middle);
            }
        };
        paint();
        dc->SetROP2(R2_COPYPEN);
        // Limited to the filled part, so the share of the bar above yMiddle keeps the look the
        // screen already gave it.
        if (!p.filled.IsRectEmpty()) m_pSprite->DrawMaskToDC(dc, &p.filled);
        dc->SetROP2(R2_XORPEN);
        paint();
        dc->SetROP2(R2_COPYPEN);

        const std::vector<Number> numbers = NumbersOf(s, h, total, middle, inner);
        if (!numbers.empty()) {
            dc->SetTextColor(RGB(0, 0, 0));
            dc->SetBkMode(TRANSPARENT);
            if (m_pNumberFont) dc->SelectObject(m_pNumberFont);
            for (const Number& n : numbers) {
                CString text;
                text.Format("%d", n.value);
                CRect r = n.rect;
                dc->DrawText(text, &r, DT_SINGLELINE | DT_LEFT | DT_TOP | DT_NOCLIP);
            }
        }
    }
    // Tested apart from the bar, since the label lies below the sprite and may be the only part
    // the clip touches.
    if (meet.IntersectRect(&m_rcLabel, clip)) {
        dc->SetTextColor(RGB(0, 0, 0));
        dc->SetBkMode(TRANSPARENT);
        if (CPolice* font = LabelFont(dc)) dc->SelectObject(font);
        CRect r = m_rcLabel;
        // The same two pixels on each side that LabelFont subtracts as 4 from the width; changing
        // one without the other would make the fitted font wrong.
        r.DeflateRect(2, 0);
        dc->DrawText(InterfaceText(m_nTextId), &r, DT_CENTER | DT_WORDBREAK | DT_NOCLIP);
    }
}

// ---- CDialogueStatistiques

IMPLEMENT_DYNCREATE(CDialogueStatistiques, CVueSprite)

BEGIN_MESSAGE_MAP(CDialogueStatistiques, CVueSprite)
    ON_COMMAND(CDialogueStatistiques::kCommandReplay, OnReplayDialogue)
    ON_COMMAND(CDialogueStatistiques::kCommandReset, OnResetResults)
END_MESSAGE_MAP()

CDialogueStatistiques::CDialogueStatistiques() : CVueSprite("Synth", 127), m_nTotalScore(CalculateScore()) {}

CDialogueStatistiques::~CDialogueStatistiques() { RemoveBars(); }

// m_controls holds bare pointers to bars that m_bars owns, so each bar is taken out of the list
// and detached before clear() frees it.
void CDialogueStatistiques::RemoveBars() {
    for (auto& bar : m_bars) {
        // Runs from the end so that RemoveAt does not shift entries still to be visited.
        for (INT_PTR i = m_controls.GetSize() - 1; i >= 0; --i)
            if (m_controls[i] == bar.get()) m_controls.RemoveAt(i);
        bar->Detach();
    }
    m_bars.clear();
}

CString CDialogueStatistiques::GetTitle() { return InterfaceText(kTextTitle); }

// Gives a context only after OnReplayDialogue has set m_bReplay. It is newly allocated and the
// screen keeps no pointer to it.
CContexte* CDialogueStatistiques::GetContext() {
    if (!m_bReplay) return nullptr;
    auto* context = new CContexteSynthese;
    context->m_bFromStatistics = 1;
    return context;
}

BOOL CDialogueStatistiques::Enter() {
    // A second entry starts afresh; otherwise the bars of the first would stay in the list beside
    // the new ones.
    RemoveBars();

    struct FontSize {
        CPolice* font;
        double points;
    };
    const FontSize sizes[6] = {{&m_barLabelFont, 7},   {&m_headerFont, 11}, {&m_legendFont, 7},
                               {&m_scoreLabelFont, 9}, {&m_scoreFont, 19},  {&m_numberFont, 9}};
    for (const FontSize& f : sizes) {
        f.font->CreateCopy(TableFont(0), 1.0f);
        f.font->SetSize(f.points, TRUE, FALSE);
    }
    int textHeight = 0;
    {
        // The screen's DC serves for measuring, as no drawing buffer is needed for the text
        // metrics. If they cannot be read, the height stays 0.
        CClientDC dc(static_cast<HWND>(nullptr));
        CFont* old = dc.SelectObject(&m_numberFont);
        TEXTMETRICA tm{};
        if (dc.GetTextMetrics(&tm)) textHeight = tm.tmHeight;
        if (old) dc.SelectObject(old);
    }
    for (const StatRow* row = StatRowTable; row->controlId != 0; ++row) {
        auto bar = std::make_unique<StatInfo>(row->controlId, row->textId, row->getter, textHeight, &m_barLabelFont,
                                              &m_numberFont, this);
        // Taken before the move empties the unique_ptr: m_bars becomes the owner, and the control
        // list gets only this pointer.
        StatInfo* raw = bar.get();
        m_bars.push_back(std::move(bar));
        AddControl(raw);
    }
    // Called last, so the base finds the bars already among its controls.
    return CVueSprite::Enter();
}

void CDialogueStatistiques::Layout(CRect* out, CDibDC* backBuffer, int left, int top, int right, int bottom,
                                   int originX, int originY) {
    CBufferView::Layout(out, backBuffer, left, top, right, bottom, originX, originY);
    // Comes before the button lookups below, which set the state of the buttons for the screen
    // just loaded. A button that is not found is passed over.
    LoadScreen(g_CourseConfig.MakeScreenFileName("Synth"));
    EnableReplay();
    if (CBoutonDeSprite* reset = FindButton(kCommandReset))
        reset->Enable(GetTrackingHost().GetProfileInt("Pro", "ReportResetEnabled", TRUE) != 0);
    if (out) *out = GetViewRect();
}

void CDialogueStatistiques::EnableReplay() {
    if (CBoutonDeSprite* replay = FindButton(kCommandReplay))
        replay->Enable(GetDialogueStoreHost().HasStoredDialogue());
}

void CDialogueStatistiques::BuildSprites(StorageStack* screenFile) {
    CVueSprite::BuildSprites(screenFile);
    // Emptied first, because loading the screen again would otherwise append a second set of
    // rectangles.
    m_headers.clear();
    m_legends.clear();
    try {
        // Reading stops at the first rectangle that throws, so the headers kept are an unbroken
        // run from the first and their index still matches their text id in Draw.
        for (int id = 3146; id <= 3149; ++id) m_headers.push_back(screenFile->GetLayoutRect(id));
        for (int id = 3150; id <= 3153; ++id) m_legends.push_back(screenFile->GetLayoutRect(id));
        m_rcScore = screenFile->GetLayoutRect(3154);
        m_rcScoreLabel = screenFile->GetLayoutRect(3155);
    } catch (CException* e) {
        // An incomplete file draws what it has.
        CaughtException<CException> owner(e);
    }
}

void CDialogueStatistiques::Draw(const RECT* clip) {
    CVueSprite::Draw(clip);
    if (!m_pBackBuffer) return;
    CDC* dc = m_pBackBuffer;
    DcState state(dc);
    dc->SetViewportOrg(GetBufferOrigin());
    dc->SetBkMode(TRANSPARENT);

    dc->SelectObject(&m_headerFont);
    dc->SetTextColor(RGB(255, 255, 255));
    for (size_t i = 0; i < m_headers.size(); ++i) {
        CRect r = m_headers[i];
        dc->DrawText(InterfaceText(kTextHeaderFirst + static_cast<UINT>(i)), &r, DT_CENTER | DT_WORDBREAK | DT_NOCLIP);
    }

    // The code below indexes all four rectangles, three colour swatches and one for the texts, so
    // a partly read legend is left out whole.
    if (m_legends.size() == 4) {
        dc->SelectObject(&m_legendFont);
        dc->SetTextColor(RGB(0, 0, 0));
        const CRect& texts = m_legends[3];
        // Integer division: a text rectangle 50 high from y 40 gives slots of 16, at 40, 56 and
        // 72, with two rows left over at the bottom.
        const int third = texts.Height() / 3;
        struct Legend {
            const CRect* swatch;
            COLORREF colour;
            UINT text;
            int slot;  // which third of the text rectangle
        };
        // The swatches are taken in reverse order, so the last of the three goes with the top line
        // of text. Red and green are the same constants the bars use for the middle and inner
        // parts.
        const Legend legends[3] = {{&m_legends[2], kGreyBlue, kTextLegendFirst, 0},
                                   {&m_legends[1], kRed, kTextLegendFirst + 1, 1},
                                   {&m_legends[0], kGreen, kTextLegendFirst + 2, 2}};
        for (const Legend& l : legends) {
            dc->FillSolidRect(l.swatch, l.colour);
            CRect r(texts.left, texts.top + l.slot * third, texts.right, texts.top + (l.slot + 1) * third);
            dc->DrawText(InterfaceText(l.text), &r, DT_RIGHT | DT_NOCLIP);
        }
    }

    // The score's green is the screen's own, whatever the course's ground.
    const kestrova::gdi::GivenColours given;
    dc->SelectObject(&m_scoreLabelFont);
    dc->SetTextColor(kGreen);
    CRect label = m_rcScoreLabel;
    dc->DrawText(InterfaceText(kTextScoreLabel), &label, DT_RIGHT | DT_NOCLIP);
    dc->SelectObject(&m_scoreFont);
    CString score;
    // Padded to three places, so a score of 7 is drawn after two blanks; a longer number is not
    // cut.
    score.Format("%3d", m_nTotalScore);
    CRect at = m_rcScore;
    dc->DrawText(score, &at, DT_LEFT | DT_NOCLIP);
}

void CDialogueStatistiques::OnReplayDialogue() {
    // Set before the command is posted, so GetContext already returns the replay context when the
    // command is handled. Posting lets this handler return first.
    m_bReplay = 1;
    if (CWnd* main = AfxGetMainWnd()) main->PostMessage(WM_COMMAND, kCommandOpenDialogue, 0);
}

// Clears the results in the catalogue, the stored dialogue and the student record, between Freeze
// and Unfreeze. A missing catalogue or record is skipped and the rest is still reset.
void CDialogueStatistiques::OnResetResults() {
    Freeze();
    g_bResultsReset = 1;
    TrackingHost& host = GetTrackingHost();
    if (CListeExercice* catalogue = host.GetCatalogue()) catalogue->ResetResults();
    GetDialogueStoreHost().DeleteDialogueRecordings();
    if (CSuiviEleve* student = host.GetStudentRecord()) student->ResetRecords();
    m_nTotalScore = 0;
    // Must follow the deletion above, since the button's state is asked from the store again.
    EnableReplay();
    CRect client;
    if (m_hWnd)
        GetClientRect(&client);
    else
        client.SetRect(0, 0, GetViewRect().Width(), GetViewRect().Height());
    // The whole view is marked, because the bars hold no counts of their own and show the cleared
    // results only when they are drawn again.
    AddDirtyRect(&client);
    Unfreeze();
}

// ---- getters

template <int Type>
void CDialogueStatistiques::GetExerciseStats(int& total, int& middle, int& inner) {
    total = middle = inner = 0;
    CListeExercice* catalogue = GetTrackingHost().GetCatalogue();
    if (!catalogue) return;
    // Code 6 is counted first because the middle adds it to code 5: four exercises with 6 and
    // three with 5 give inner 4 and middle 7. Without the sum the red part would not sit on top of
    // the green one.
    inner = catalogue->CountExercises(6, Type, nullptr, FALSE, TRUE);
    middle = catalogue->CountExercises(5, Type, nullptr, FALSE, TRUE) + inner;
    total = catalogue->CountExercises(0, Type, nullptr, FALSE, TRUE);
}

void CDialogueStatistiques::GetCrosswordStats(int& total, int& middle, int& inner) {
    int solved = 0, shown = 0;
    if (CListeExercice* catalogue = GetTrackingHost().GetCatalogue())
        catalogue->CountResultKinds(kCrosswordType, 0, &solved, &shown);
    inner = solved;
    middle = solved + shown;
    // The scale is at least 10 and grows with the results: 3 solved and 1 shown give 3, 4, 10,
    // while 8 and 5 give 8, 13, 13.
    total = std::max(middle, 10);
}

void CDialogueStatistiques::GetVideoStats(int& total, int& middle, int& inner) {
    DWORD correct = 0, answered = 0, count = 0;
    if (CListeExercice* catalogue = GetTrackingHost().GetCatalogue())
        catalogue->GetVideoExScore(&correct, &answered, &count);
    inner = static_cast<int>(correct);
    // Taken over as it is, with no sum as in the exercise getter; PartsOf treats it as a count
    // that includes the correct answers.
    middle = static_cast<int>(answered);
    total = static_cast<int>(count);
}

template <int Category>
void CDialogueStatistiques::GetDialogueStats(int& total, int& middle, int& inner) {
    total = middle = inner = 0;
    // GetStatistics takes the counts from inner to total, the reverse of the getter's own
    // parameters. All are ints, so the compiler would not notice a swap.
    if (CSuiviDialogue* record = GetTrackingHost().GetDialogueRecord())
        record->GetStatistics(Category, inner, middle, total);
}

template <int Category>
void CDialogueStatistiques::GetPronunciationStats(int& total, int& middle, int& inner) {
    total = middle = inner = 0;
    // The same reversed order as for the dialogues; without a record the three counts stay 0 and
    // the bar is drawn empty.
    if (CSuiviPrononciation* record = GetTrackingHost().GetPronunciationRecord())
        record->GetStatistics(Category, inner, middle, total);
}

