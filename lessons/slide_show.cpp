// CDiaporama and its strips CBande.
#include "lessons/slide_show.h"

#include <algorithm>

#include "core/config/context.h"
#include "core/config/course_config.h"
#include "core/config/interface_texts.h"
#include "core/config/trace.h"
#include "core/course/course_file.h"
#include "core/session/cursor_mode.h"
#include "core/session/session_host.h"
#include "core/storage/storage_stack.h"
#include "display/bitmaps/dib.h"
#include "display/bitmaps/dib_dc.h"
#include "display/screens/sprite.h"
#include "display/screens/sprite_button.h"
#include "platform/afx/app.h"
#include "platform/base/exception_owner.h"

using namespace kestrova::lessons;
using namespace kestrova::session;

namespace kestrova::lessons {

// With height 60 and frameHeight 80 in the 830 layout, gap is (830 - 480) / 8 = 43, so cells start
// at x = 21, 124, 227 and y = 10. At most kCellsPerStrip cells come back, however large count is.
std::vector<CRect> StripCells(const CString& fileName, int height, int frameHeight, int count) {
    std::vector<CRect> cells;
    const int n = fileName.GetLength();
    // In a name from StripFileName the two-digit number, "B" and ".BMP" take seven characters, so
    // the eighth from the end is the last character of the prefix.
    const int width = n >= 8 && fileName[n - 8] == '6' ? 530 : 830;
    const int gap = (width - kCellsPerStrip * height) / kCellsPerStrip;
    const int y = (frameHeight - height) / 2;
    for (int k = 0; k < std::min(count, kCellsPerStrip); ++k) {
        const int x = gap / 2 + k * (gap + height);
        cells.emplace_back(x, y, x + height, y + height);
    }
    return cells;
}

// Files are numbered from 1: index 0 with prefix "6" ends in IMAGE\L6B01.BMP. No separator is
// added, so courseFolder must already end with one.
CString StripFileName(const CString& courseFolder, const CString& prefix, int index) {
    CString name;
    name.Format("%sIMAGE\\L%sB%02d.BMP", (LPCSTR)courseFolder, (LPCSTR)prefix, index + 1);
    return name;
}

// The 24 is the three strips above the last visible one. Picture 31 gives 7 / 8 = 0 and sits in
// the fourth strip; picture 32 gives 1, which brings strip 4 into the last place. No selection
// (-1) gives 0.
int FirstStripFor(int selectedPicture) { return std::max(0, (selectedPicture - 24) / kCellsPerStrip); }

}  // namespace kestrova::lessons

// ---- CBande

BEGIN_MESSAGE_MAP(CBande, CWnd)
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_SETCURSOR()
END_MESSAGE_MAP()

CBande::CBande() = default;

CBande::~CBande() {
    if (m_hWnd) DestroyWindow();
}

// The 10 by 10 window is only a start; ShowPicture moves it to its place. m_pOwner is set after
// creation succeeded, so a strip that threw has no owner and Draw ignores it.
void CBande::Attach(CBufferView* view) {
    if (!CreateEx(0, AfxRegisterWndClass(0), "Bande", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10,
                  view ? view->m_hWnd : nullptr, nullptr))
        AfxThrowUserException();  // the framework here has no resource exception
    m_pOwner = view;
}

// The frame is borrowed and must outlive the strip. Old picture and cells go first, so a failed
// load leaves no cells from the previous file; m_nSelected may then stay set, but Draw checks it
// against the empty list.
BOOL CBande::SetPicture(CSprite* frame, const CString& file, int cells, int selected) {
    m_pFrame = frame;
    m_pStrip.reset();
    m_cells.clear();
    m_nSelected = selected;
    try {
        m_pStrip.reset(CreateDibFromFile(file));
    } catch (CException* raw) {
        CaughtException<CException> e(raw);
        m_pStrip.reset();
    }
    if (!m_pStrip || m_pStrip->GetHeight() <= 0) {
        // The frame picture alone, without cells to click.
        m_pStrip.reset();
        TracePrintf("slide show: strip picture %s cannot be read\n", (LPCSTR)file);
        return FALSE;
    }
    CRect frameRect;
    if (m_pFrame) m_pFrame->GetRect(&frameRect, FALSE);
    m_cells = StripCells(file, m_pStrip->GetHeight(), frameRect.Height(), cells);
    return TRUE;
}

// PtInRect leaves out the right and bottom edges, and a point in the gap between two cells belongs
// to neither.
int CBande::CellAt(CPoint point) const {
    for (size_t k = 0; k < m_cells.size(); ++k)
        if (m_cells[k].PtInRect(point)) return static_cast<int>(k);
    return -1;
}

// Goes from screen to the owner's client coordinates, in which clip is given, and from there to
// the buffer by adding its origin. The frame is copied first, then the pictures, then the
// selection, so each covers the one before.
void CBande::Draw(const RECT* clip) {
    if (!m_hWnd || !IsWindowVisible() || !m_pBuffer || !m_pOwner || !m_pBuffer->m_pDib) return;
    RECT place{};
    GetWindowRect(&place);
    ::MapWindowPoints(nullptr, m_pOwner->m_hWnd, reinterpret_cast<POINT*>(&place), 2);
    RECT meet{};
    if (clip && !::IntersectRect(&meet, clip, &place)) return;
    const CPoint origin = m_pOwner->GetBufferOrigin();
    const int x = place.left + origin.x, y = place.top + origin.y;
    if (m_pFrame && m_pFrame->m_pDib) {
        CDib* d = m_pFrame->m_pDib;
        m_pBuffer->m_pDib->Copy(x, y, d->GetWidth(), d->GetHeight(), d, 0, 0, d->m_nTransparent, nullptr);
    }
    if (m_pStrip && !m_cells.empty()) {
        const CRect& lastCell = m_cells.back();
        // The strip picture has the same gaps as the cells, so one copy from its left edge serves
        // them all. Ending at the last cell keeps places without a lesson blank: three cells of
        // height 60 in the 830 layout copy 287 pixels.
        m_pBuffer->m_pDib->Copy(x, y + m_cells.front().top, lastCell.right, lastCell.Height(), m_pStrip.get(), 0, 0,
                                m_pStrip->m_nTransparent, nullptr);
    }
    if (m_nSelected >= 0 && static_cast<size_t>(m_nSelected) < m_cells.size()) {
        CRect r = m_cells[static_cast<size_t>(m_nSelected)];
        // Rectangle leaves out the right and bottom edges, so those sides grow by 2 and the others
        // by 1 to put the two-pixel line around the cell.
        r.left -= 1;
        r.top -= 1;
        r.right += 2;
        r.bottom += 2;
        r.OffsetRect(x, y);
        CDC& dc = *m_pBuffer;
        CPen pen(PS_SOLID, 2, RGB(0, 255, 0));
        CPen* oldPen = dc.SelectObject(&pen);
        CGdiObject* oldBrush = dc.SelectStockObject(HOLLOW_BRUSH);
        dc.Rectangle(&r);
        // The pen is destroyed at the end of this block while the buffer's device context lives
        // on, so the old objects must be selected back first.
        if (oldBrush) dc.SelectObject(oldBrush);
        if (oldPen) dc.SelectObject(oldPen);
    }
}

// The code sent is the cell within this strip; CDiaporama::OnControlNotify adds the strip's
// offset. It only posts a command, so this strip still exists for the base call below.
void CBande::OnLButtonDown(UINT flags, CPoint point) {
    const int cell = CellAt(point);
    if (cell >= 0 && m_pOwner) m_pOwner->OnControlNotify(this, cell);
    CWnd::OnLButtonDown(flags, point);
}

void CBande::OnMouseMove(UINT flags, CPoint point) {
    if (CellAt(point) >= 0) {
        if (GetCursorMode() != kCursorHand) SetCursorMode(kCursorHand);
    } else if (GetCursorMode() != kCursorArrow) {
        SetCursorMode(kCursorArrow);
    }
    CWnd::OnMouseMove(flags, point);
}

BOOL CBande::OnSetCursor(CWnd* window, UINT hitTest, UINT message) {
    return ShowCursorMode(this, window, hitTest, message);
}

// ---- CDiaporama

IMPLEMENT_DYNCREATE(CDiaporama, CVueSprite)

BEGIN_MESSAGE_MAP(CDiaporama, CVueSprite)
    ON_COMMAND(CDiaporama::kPreviousButton, OnPrevious)
    ON_COMMAND(CDiaporama::kNextButton, OnNext)
END_MESSAGE_MAP()

namespace {
constexpr UINT kTextTitle = 5086;
}

CDiaporama::CDiaporama() : CVueSprite("DIAPO", IDD_SCREEN_FORM) {}

CDiaporama::~CDiaporama() { DropStrips(); }

// The strips leave the screen's controls before they are freed.
void CDiaporama::DropStrips() {
    for (auto& strip : m_strips)
        for (INT_PTR i = 0; i < m_controls.GetSize(); ++i)
            if (m_controls[i] == strip.get()) {
                // ShowPicture adds a strip once, so the search can end here, before the shifted
                // entries are read with an old index.
                m_controls.RemoveAt(i);
                break;
            }
    m_strips.clear();
}

CString CDiaporama::GetTitle() {
    CString title;
    return LoadUiText(title, kTextTitle);
}

int CDiaporama::PictureCount() const {
    CBaseCours* course = kestrova::session::GetSessionHost().CurrentCourseFile();
    return course ? course->GetEffectiveLessonCount() : 0;
}

void CDiaporama::Layout(CRect* out, CDibDC* backBuffer, int left, int top, int right, int bottom, int originX,
                        int originY) {
    CVueSprite::Layout(out, backBuffer, left, top, right, bottom, originX, originY);
    Freeze();
    LoadScreen(g_CourseConfig.MakeScreenFileName("DIAPO"));
    Unfreeze();
    if (out) *out = GetViewRect();
}

// Fills m_pFrame and m_places before ShowPicture uses both. A frame that cannot be read is left
// out, and the strips are then drawn without it.
void CDiaporama::BuildSprites(StorageStack* screenFile) {
    CVueSprite::BuildSprites(screenFile);
    try {
        // The frame's storage is opened on a separate stack, because screenFile is still needed
        // for the places below.
        StorageStack frame(*screenFile);
        CString name;
        name.Format("%u", kFrameSprite);
        frame.OpenStorage(name, FALSE, TRUE);
        const SpriteInfo info = ReadSpriteInfo(&frame);
        m_pFrame = std::make_unique<CSprite>(kFrameSprite, nullptr);
        m_pFrame->LoadFromStorage(&frame, info.opaque != 0);
    } catch (CException* raw) {
        CaughtException<CException> e(raw);
        m_pFrame.reset();
    }
    m_places.clear();
    for (UINT id = kFirstPlace; id < kFirstPlace + kVisibleStrips; ++id) {
        try {
            m_places.push_back(screenFile->GetLayoutRect(static_cast<int>(id)));
        } catch (CException* raw) {
            CaughtException<CException> e(raw);
            // An empty rectangle stands in for an unreadable place, so m_places keeps one entry
            // per visible strip and its index stays the position on the screen.
            m_places.emplace_back();
        }
    }
    // The strips must be rebuilt, since the old ones still point to the frame replaced above.
    ShowPicture(TRUE);
}

// Strips are made when first scrolled to and then reused; rebuild discards them all. BuildSprites
// must have filled m_places before.
void CDiaporama::ShowPicture(BOOL rebuild) {
    if (rebuild) DropStrips();
    const int pictures = PictureCount();
    CBaseCours* course = kestrova::session::GetSessionHost().CurrentCourseFile();
    const CString folder = course ? course->GetFolder() : CString();
    const CString prefix = g_CourseConfig.GetResolutionPrefix();
    int remaining = pictures;
    int i = 0;
    // Counts from strip 0, hidden ones included, so that remaining ends as the lessons beyond the
    // last visible strip. With 70 lessons it ends at 38 from strip 0, and at -2 from strip 5,
    // where the ninth strip has 6 cells.
    for (; i - m_nFirstStrip < kVisibleStrips && remaining > 0; ++i, remaining -= kCellsPerStrip) {
        if (static_cast<size_t>(i) >= m_strips.size()) {
            auto strip = std::make_unique<CBande>();
            AddControl(strip.get());
            const int cells = std::min(remaining, kCellsPerStrip);
            // Picture 10 gives 10 in strip 0, which is out of range and passed as -1, and 2 in
            // strip 1.
            const int selected = m_nSelected - kCellsPerStrip * i;
            strip->SetPicture(m_pFrame.get(), StripFileName(folder, prefix, i), cells,
                              selected >= 0 && selected < cells ? selected : -1);
            strip->m_pBuffer = GetBackBuffer();
            m_strips.push_back(std::move(strip));
        }
        CBande* strip = m_strips[static_cast<size_t>(i)].get();
        if (i >= m_nFirstStrip) {
            const CRect& place = m_places[static_cast<size_t>(i - m_nFirstStrip)];
            strip->MoveWindow(place.left, place.top, place.Width(), place.Height(), FALSE);
            strip->ShowWindow(SW_SHOW);
        } else {
            strip->ShowWindow(SW_HIDE);
        }
    }
    // After a step back, strips made earlier lie below the last place and must not stay on the
    // screen.
    for (size_t j = static_cast<size_t>(i); j < m_strips.size(); ++j) m_strips[j]->ShowWindow(SW_HIDE);
    if (!m_strips.empty() && m_strips.front()->GetStripPicture())
        SetPaletteFromDib(m_strips.front()->GetStripPicture());
    Freeze();
    if (CBoutonDeSprite* next = FindButton(kNextButton)) next->Enable(remaining > 0);
    if (CBoutonDeSprite* previous = FindButton(kPreviousButton)) previous->Enable(m_nFirstStrip != 0);
    if (!m_places.empty()) {
        CRect dirty = m_places.front();
        // The union of the first and last place stands for all of them, so the layout must keep
        // the others between these two.
        dirty.UnionRect(&dirty, &m_places.back());
        AddDirtyRect(&dirty);
    }
    Unfreeze();
}

void CDiaporama::OnPrevious() {
    if (m_nFirstStrip > 0) --m_nFirstStrip;
    ShowPicture(FALSE);
}

void CDiaporama::OnNext() {
    // Rounds up: 70 lessons make 9 strips, and scrolling stops at first strip 5, when the ninth is
    // in the last place.
    const int strips = (PictureCount() + kCellsPerStrip - 1) / kCellsPerStrip;
    if (m_nFirstStrip + kVisibleStrips < strips) ++m_nFirstStrip;
    ShowPicture(FALSE);
}

void CDiaporama::OnControlNotify(CInterfaceControle* sender, int code) {
    for (int i = m_nFirstStrip; i < m_nFirstStrip + kVisibleStrips && static_cast<size_t>(i) < m_strips.size(); ++i) {
        if (m_strips[static_cast<size_t>(i)].get() != sender) continue;
        // Cell 2 of strip 1 is picture 10. The selection must be set before the command is posted,
        // as GetContext reads it.
        m_nSelected = kCellsPerStrip * i + code;
        if (CWnd* main = AfxGetMainWnd()) main->PostMessage(WM_COMMAND, ID_FRAME_LESSON, 0);
        return;
    }
    CVueSprite::OnControlNotify(sender, code);
}

// Sentences count from 1 and pictures from 0, so picture 10 is sentence 11. The caller gets a new
// object to free.
CContexte* CDiaporama::GetContext() {
    if (m_nSelected < 0) return nullptr;
    auto* context = new CContexte;
    context->SetKind(10);
    context->SetSentence(m_nSelected + 1);
    return context;
}

void CDiaporama::SetContext(CContexte* context) {
    if (!context) return;
    if (!(context->IsQuestion() || context->IsStudentAnswer() || context->IsLocution() || context->IsSentence()))
        return;
    // Only the members change here; the strips take the selection when they are built, so a
    // context set later shows after the next rebuild.
    m_nSelected = context->GetSentence() - 1;
    m_nFirstStrip = FirstStripFor(m_nSelected);
}
