/*
 * Shows a window button by copying one quarter of a four-look strip, chosen by m_nState. Mouse,
 * timer and enable messages change that state through SetLook, which invalidates the window, and
 * OnPaint then copies the matching quarter. LoadBitmap sets the look size that OnPaint and
 * SizeToBitmap rely on, so it has to come before both. The letter and text buttons override it to
 * paint their caption into the four looks once, so that OnPaint needs no text drawing.
 */
#include "display/screens/dib_button.h"

#include <memory>

#include "core/config/course_config.h"
#include "display/bitmaps/dib_dc.h"
#include "display/bitmaps/image.h"
#include "display/text/font_table.h"

namespace {

constexpr COLORREF kGrey = RGB(128, 128, 128);

// Draws into the strip's bitmap; the image selects it only while it blits.
template <class Paint>
void PaintIntoStrip(CImage* picture, Paint&& paint) {
    if (!picture || !picture->m_pBitmap) return;
    CMemoryDC mem(picture->m_pBitmap.get());
    if (!mem.m_hDC) return;
    mem.SetBkMode(TRANSPARENT);
    paint(mem);
}

// A strip 124 pixels wide gives looks of 124 / 4 = 31; an image that did not load gives 0 x 0.
SIZE LookSize(CImage& image) {
    if (!image.IsLoaded() || !image.m_pSize) return SIZE{0, 0};
    return SIZE{image.m_pSize->cx / 4, image.m_pSize->cy};
}

}  // namespace

// ---- DibButton

IMPLEMENT_DYNAMIC(DibButton, CWnd)

BEGIN_MESSAGE_MAP(DibButton, CWnd)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_MOUSEMOVE()
    ON_WM_TIMER()
    ON_WM_ENABLE()
END_MESSAGE_MAP()

DibButton::DibButton() = default;

DibButton::~DibButton() { delete m_pPicture; }

BOOL DibButton::LoadBitmap(LPCTSTR name, BOOL) {
    HDC screen = ::GetDC(nullptr);
    HPALETTE old = nullptr;
    if (g_pDisplayPalette && screen) {
        old = ::SelectPalette(screen, static_cast<HPALETTE>(g_pDisplayPalette->m_hObject), FALSE);
        ::RealizePalette(screen);
    }
    delete m_pPicture;
    m_pPicture = new CImage(TRUE);
    m_pPicture->LoadBitmap(name, nullptr, TRUE);
    const SIZE look = LookSize(*m_pPicture);
    m_nStateWidth = look.cx;
    m_nHeight = look.cy;
    if (screen) {
        if (old) ::SelectPalette(screen, old, TRUE);
        ::ReleaseDC(nullptr, screen);
    }
    return m_pPicture->IsLoaded();
}

BOOL DibButton::IsActive() { return m_nState != kDisabledState; }

void DibButton::SizeToBitmap() {
    if (m_hWnd)
        SetWindowPos(nullptr, 0, 0, m_nStateWidth, m_nHeight,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE);
}

BOOL DibButton::CreateOverItem(UINT id, CWnd* dialog) {
    if (!dialog) return FALSE;
    CWnd* item = dialog->GetDlgItem(static_cast<int>(id));
    if (!item) return FALSE;
    CString name;
    item->GetWindowText(name);
    CRect rect;
    item->GetWindowRect(&rect);
    dialog->ScreenToClient(&rect);
    item->ShowWindow(SW_HIDE);
    if (!LoadBitmap(name, FALSE)) return FALSE;
    if (!Create(nullptr, name, WS_CHILD | WS_VISIBLE, rect, dialog, id)) return FALSE;
    SizeToBitmap();
    return TRUE;
}

void DibButton::Blink() {
    if (!m_hWnd) return;
    SetLook(kDown);
    // A second call while the timer runs does not prolong the blink: the look returns to normal at
    // the first tick, about 250 ms after the first call.
    if (!m_nBlinkTimer) m_nBlinkTimer = SetTimer(kBlinkTimer, kBlinkPeriod, nullptr);
}

void DibButton::SetLook(int state) {
    m_nState = state;
    if (m_hWnd) Invalidate(TRUE);
}

void DibButton::SendCommand() {
    const int id = GetDlgCtrlID();
    CWnd* parent = GetParent();
    // The low word carries the id; the zero high word and zero lParam give the message the form of
    // a menu command. SendMessage returns only after the parent has handled it.
    if (id >= 1 && parent) parent->SendMessage(WM_COMMAND, static_cast<WPARAM>(id), 0);
}

void DibButton::OnPaint() {
    CPaintDC dc(this);
    CPalette* old = nullptr;
    if (g_pDisplayPalette) {
        old = dc.SelectPalette(g_pDisplayPalette, FALSE);
        dc.RealizePalette();
    }
    CRect clip;
    dc.GetClipBox(&clip);
    if (m_pPicture && !clip.IsRectEmpty()) {
        // Shifts the clip box to the current look: with 31-pixel looks, state 2 and clip.left 5,
        // the source starts at 2 x 31 + 5 = 67. Only the exposed part is copied.
        const int sx = m_nState * m_nStateWidth + clip.left;
        const RECT source{sx, clip.top, sx + clip.Width(), clip.bottom};
        const POINT at{clip.left, clip.top};
        m_pPicture->Draw(&dc, &source, &at);
    }
    if (old) dc.SelectPalette(old, TRUE);
}

BOOL DibButton::OnEraseBkgnd(CDC*) { return TRUE; }

void DibButton::OnLButtonDown(UINT, CPoint) {
    if (!IsActive()) return;
    // The capture brings the release to this window even when it happens outside, where
    // OnLButtonUp needs it to end the press.
    SetCapture();
    m_nFlags |= kPressed;
    SetLook(kDown);
    // Sent last, when flag, capture and look are already set, because the parent's handler runs
    // inside this call.
    if (m_nFlags & kCommandOnPress) SendCommand();
}

void DibButton::OnLButtonUp(UINT, CPoint point) {
    if (!IsActive() || !(m_nFlags & kPressed)) return;
    m_nFlags &= static_cast<BYTE>(~kPressed);
    if (::GetCapture() == m_hWnd) ::ReleaseCapture();
    CRect client;
    GetClientRect(&client);
    const bool inside = client.PtInRect(point);
    SetLook(inside ? kHoverState : kNormal);
    // Letting go outside cancels the command. Buttons with kCommandOnPress sent theirs at the
    // press and send none here.
    if (!(m_nFlags & kCommandOnPress) && inside) SendCommand();
}

void DibButton::OnMouseMove(UINT, CPoint point) {
    if (!IsActive() || (m_nFlags & kPressed)) return;
    CRect client;
    GetClientRect(&client);
    // The state test keeps repeated moves from repainting. The timer then watches for the cursor
    // leaving, since moves outside the window are not reported to it.
    if (m_nState != kHoverState && client.PtInRect(point)) {
        SetLook(kHoverState);
        if (!m_nHoverTimer) m_nHoverTimer = SetTimer(kHoverTimer, kHoverPeriod, nullptr);
    }
}

void DibButton::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent == kHoverTimer) {
        // During a press the look belongs to the button handlers; the timer keeps running and
        // checks again after the release.
        if (m_nFlags & kPressed) return;
        POINT p{};
        ::GetCursorPos(&p);
        ScreenToClient(&p);
        CRect client;
        GetClientRect(&client);
        if (!client.PtInRect(p)) {
            KillTimer(kHoverTimer);
            m_nHoverTimer = 0;
            SetLook(kNormal);
        }
    } else if (nIDEvent == kBlinkTimer) {
        // A window timer repeats until it is killed; ending it at the first tick makes the blink a
        // single one, and the zero lets Blink start another.
        KillTimer(kBlinkTimer);
        m_nBlinkTimer = 0;
        SetLook(kNormal);
    }
    Default();
}

void DibButton::OnEnable(BOOL bEnable) {
    Default();
    if (bEnable && m_nState == kDisabledState)
        SetLook(kNormal);
    else if (!bEnable && m_nState != kDisabledState)
        SetLook(kDisabledState);
}

// ---- CBoutonLettre

IMPLEMENT_DYNAMIC(CBoutonLettre, DibButton)

CString CBoutonLettre::GetKeyBitmapName() {
    CString name = g_CourseConfig.GetScreenWidth() == 640 ? "TOUCHE_CLAVIER" : "TOUCHE_CLAVIER10";
    if (g_CourseConfig.GetColorDepth() <= 8) name += "_L";
    return name;
}

SIZE CBoutonLettre::GetKeySize() {
    CImage image(TRUE);
    image.LoadBitmap(GetKeyBitmapName(), nullptr, TRUE);
    return LookSize(image);
}

CBoutonLettre::CBoutonLettre(char letter, CWnd* parent, const RECT* rect, UINT id) : m_cLetter(letter) {
    const char text[2] = {letter, 0};
    Create(nullptr, text, WS_CHILD | WS_VISIBLE, rect ? *rect : RECT{0, 0, 0, 0}, parent, id);
    // Inside this constructor the virtual call reaches this class's LoadBitmap, which paints
    // m_cLetter; the initializer list has set it by then.
    LoadBitmap(GetKeyBitmapName(), TRUE);
    SizeToBitmap();
    m_nFlags |= kCommandOnPress;
    m_bActive = 1;
}

BOOL CBoutonLettre::LoadBitmap(LPCTSTR name, BOOL flag) {
    if (!DibButton::LoadBitmap(name, flag)) return FALSE;
    PaintIntoStrip(m_pPicture, [this](CDC& mem) {
        CPolice font;
        const bool made = font.CreateCopy(TableFont(7), 1.0f);
        if (made) font.SetSize(11.0, TRUE, FALSE);
        CFont* old = made ? mem.SelectObject(&font) : nullptr;
        TEXTMETRICA tm{};
        mem.GetTextMetrics(&tm);
        // Centres by the font's average width, not the letter's own: a 24-pixel look and an
        // average of 8 give x = 8, so the four copies start at 8, 32, 56 and 80.
        const int x = (m_nStateWidth - tm.tmAveCharWidth) / 2;
        const int y = (m_nHeight - tm.tmAscent) / 2;
        const COLORREF colours[4] = {RGB(0, 0, 0), RGB(255, 255, 255), RGB(255, 255, 255), kGrey};
        for (int k = 0; k < 4; ++k) {
            mem.SetTextColor(colours[k]);
            mem.TextOut(x + k * m_nStateWidth, y, &m_cLetter, 1);
        }
        if (old) mem.SelectObject(old);
    });
    return TRUE;
}

BOOL CBoutonLettre::IsActive() { return m_bActive && m_nState != kDisabledState; }

// ---- CBoutonTexte

IMPLEMENT_DYNAMIC(CBoutonTexte, DibButton)

CBoutonTexte::CBoutonTexte(LPCTSTR text, CWnd* parent, const POINT* position, UINT id, int size)
    : m_strText(text), m_nSize(size < 0 ? 0 : size > 2 ? 2 : size) {
    // An out-of-range size has been clamped by now: 5 becomes 2, giving 31 x 3 = 93 pixels and the
    // picture BTNVIDE3.
    const int width = 31 * (m_nSize + 1);
    const POINT at = position ? *position : POINT{0, 0};
    // The window comes first because LoadBitmap takes the font from the parent window, which
    // GetParent finds only once this one exists.
    Create(nullptr, text, WS_CHILD | WS_VISIBLE, CRect(at.x, at.y, at.x + width, at.y + 32), parent, id);
    CString name;
    name.Format("BTNVIDE%d", m_nSize + 1);
    LoadBitmap(name, TRUE);
    SizeToBitmap();
}

BOOL CBoutonTexte::LoadBitmap(LPCTSTR name, BOOL flag) {
    if (!DibButton::LoadBitmap(name, flag)) return FALSE;
    PaintIntoStrip(m_pPicture, [this](CDC& mem) {
        CWnd* parent = GetParent();
        CFont* font = parent ? parent->GetFont() : nullptr;
        CFont* old = font ? mem.SelectObject(font) : nullptr;
        const CSize extent = mem.GetTextExtent(m_strText);
        const int x = (m_nStateWidth - extent.cx) / 2, y = (m_nHeight - extent.cy) / 2;
        mem.SetTextColor(RGB(0, 0, 0));
        mem.TextOut(x, y, m_strText);
        mem.SetTextColor(RGB(255, 255, 255));
        // The pressed text sits one pixel right and down, so it seems to sink with the button.
        mem.TextOut(x + m_nStateWidth + 1, y + 1, m_strText);
        mem.TextOut(x + 2 * m_nStateWidth, y, m_strText);
        mem.SetTextColor(kGrey);
        mem.TextOut(x + 3 * m_nStateWidth, y, m_strText);
        if (old) mem.SelectObject(old);
    });
    return TRUE;
}
