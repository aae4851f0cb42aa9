/*
 * Draws a push button from stored pictures and turns mouse input into a command for its parent.
 * CreateFromStorage comes first: it reads the id and position, loads the pictures and creates the
 * window. Four look pointers select among the pictures; UseFirstImages and UseSecondImages repoint
 * them, and DrawItem picks one from the item state and the hover flag. The mouse handlers hold the
 * capture while hover lasts, so that leaving the button is noticed, and a release posts the
 * command only after a recorded press.
 */
#include "display/screens/bitmap_button.h"

#include "core/config/interface_texts.h"
#include "display/bitmaps/dib_dc.h"
#include "display/screens/sprite.h"
#include "platform/base/byte_order.h"

namespace {

// The storages of the pictures, in the pictures' order (the second set's
// disabled look is DISABLED again).
constexpr const char* kPictureNames[CBouton256::kPictureCount] = {"UP",   "DOWN", "FOCUS",  "DISABLED",
                                                                  "DOWN2", "UP2", "FOCUS2", "DISABLED"};

}  // namespace

IMPLEMENT_DYNAMIC(CBouton256, CButton)

BEGIN_MESSAGE_MAP(CBouton256, CButton)
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_CAPTURECHANGED()
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CBouton256::CBouton256(BOOL dibMode)
    : m_pNormal(&m_images[kUp]), m_pPressed(&m_images[kDown]), m_pHover(&m_images[kFocus]),
      m_pDisabled(&m_images[kDisabled]) {
    for (CImage& image : m_images) image.SetDibMode(dibMode);
}

CBouton256::~CBouton256() = default;

// An INFO stream shorter than 16 bytes throws before any picture is loaded or the window is
// created.
BOOL CBouton256::CreateFromStorage(CWnd* parent, StorageStack* storage, BOOL twoSets) {
    if (twoSets)
        m_nFlags |= kTwoSets;
    else
        m_nFlags &= static_cast<BYTE>(~kTwoSets);
    {
        CStream info;
        info.OpenStream(storage->GetTop(), "INFO", FALSE);
        BYTE bytes[16] = {};
        if (info.Read(bytes, sizeof bytes) < sizeof bytes)
            AfxThrowFileException(CFileException::endOfFile, -1, info.GetFilePath());
        kestrova::ByteReader r(bytes, sizeof bytes);
        m_nControlId = r.u32();
        m_position.x = r.i32();
        m_position.y = r.i32();
        m_nTextId = r.u32();
    }
    const int pictures = twoSets ? kPictureCount : kDown2;
    for (int i = 0; i < pictures; ++i) m_images[i].LoadFromStorage(storage, kPictureNames[i], TRUE);
    // Without a loaded UP picture there is no size, and the button is created from a size of 0 by
    // 0.
    const SIZE size = m_images[kUp].m_pSize ? *m_images[kUp].m_pSize : SIZE{0, 0};
    const CRect rect(m_position.x, m_position.y, SpriteCoordinate(m_position.x, size.cx),
                     SpriteCoordinate(m_position.y, size.cy));
    CString text;
    text.Format("%d", static_cast<int>(m_nControlId));
    return CButton::Create(text, WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, rect, parent, m_nControlId);
}

// With one set, normal and pressed trade places, so a button left pushed in rests on DOWN and
// shows UP while held. Hover and disabled keep their pictures.
void CBouton256::UseSecondImages() {
    if (m_nFlags & kTwoSets) {
        m_pNormal = &m_images[kDown2];
        m_pPressed = &m_images[kUp2];
        m_pHover = &m_images[kFocus2];
        m_pDisabled = &m_images[kDisabled2];
    } else {
        m_pNormal = &m_images[kDown];
        m_pPressed = &m_images[kUp];
        m_pHover = &m_images[kFocus];
        m_pDisabled = &m_images[kDisabled];
    }
}

void CBouton256::UseFirstImages() {
    m_pNormal = &m_images[kUp];
    m_pPressed = &m_images[kDown];
    m_pHover = &m_images[kFocus];
    m_pDisabled = &m_images[kDisabled];
}

CString* CBouton256::GetToolTipText(CString* out) {
    if (!out) return out;
    if (m_nTextId == 0)
        out->Empty();
    else
        LoadUiText(*out, m_nTextId);
    return out;
}

void CBouton256::WriteName(const CString& name, const RECT& band, CFont* font) {
    if (name.IsEmpty() || !font) return;
    for (int k = 0; k < kPictureCount; ++k) {
        CImage& image = m_images[k];
        if (!image.IsLoaded()) continue;
        // The text goes into the picture's own bitmap, so it stays for later draws; a second call
        // writes on top of the first name.
        CMemoryDC mem(image.m_pBitmap.get());
        if (!mem.m_hDC) continue;
        mem.SetBkMode(TRANSPARENT);
        // The display's palette offers the greys the name needs.
        CPalette* oldPalette = g_pDisplayPalette ? mem.SelectPalette(g_pDisplayPalette, FALSE) : nullptr;
        CFont* old = mem.SelectObject(font);
        const CSize extent = mem.GetTextExtent(name);
        const bool disabled = k == kDisabled || k == kDisabled2;
        // The pressed looks draw their icons 2 px lower and to the right.
        const int shift = k == kDown || k == kDown2 ? 2 : 0;
        // A disabled name is greyed, still readable on the disabled face.
        mem.SetTextColor(disabled ? RGB(77, 77, 77) : RGB(0, 0, 0));
        // A band from 0 to 100 and a name 40 wide give x = (100 - 0 - 40) / 2 = 30, or 32 on a
        // pressed look.
        mem.TextOut(band.left + (band.right - band.left - extent.cx) / 2 + shift,
                    band.top + (band.bottom - band.top - extent.cy) / 2 + shift, name);
        if (old) mem.SelectObject(old);
        if (oldPalette) mem.SelectPalette(oldPalette, FALSE);
    }
    if (m_hWnd) Invalidate(TRUE);
}

void CBouton256::DrawItem(LPDRAWITEMSTRUCT dis) {
    if (!dis) return;
    CImage* look = m_pNormal;
    // Pressed wins over hover, and hover over disabled. A test that fails, also for want of a
    // loaded picture, falls through to the next and in the end to the normal look.
    if ((dis->itemState & ODS_SELECTED) && m_images[kDown].IsLoaded())
        look = m_pPressed;
    else if (IsHovered() && m_images[kFocus].IsLoaded())
        look = m_pHover;
    else if ((dis->itemState & ODS_DISABLED) && m_images[kDisabled].IsLoaded())
        look = m_pDisabled;
    CDC* dc = CDC::FromHandle(dis->hDC);
    CPalette* old = nullptr;
    if (g_pDisplayPalette) {
        old = dc->SelectPalette(g_pDisplayPalette, FALSE);
        dc->RealizePalette();
    }
    const POINT at{dis->rcItem.left, dis->rcItem.top};
    look->Draw(dc, &dis->rcItem, &at);
    if (old) dc->SelectPalette(old, TRUE);
}

void CBouton256::EndHover() {
    // The flag goes first: ReleaseCapture sends WM_CAPTURECHANGED at once, and OnCaptureChanged
    // would otherwise find hover still on and end it a second time.
    m_nFlags &= static_cast<BYTE>(~kHover);
    if (::GetCapture() == m_hWnd) ::ReleaseCapture();
    Invalidate(TRUE);
}

void CBouton256::OnMouseMove(UINT nFlags, CPoint point) {
    if (IsWindowEnabled()) {
        if (IsHovered()) {
            // The capture brings moves from outside the button here too. Point and window are
            // compared in screen coordinates, and a plain left-button drag keeps hover until the
            // release.
            CRect window;
            GetWindowRect(&window);
            CPoint screen = point;
            ClientToScreen(&screen);
            if (nFlags != MK_LBUTTON && !window.PtInRect(screen)) EndHover();
        } else {
            CWnd* top = GetTopLevelParent();
            // Hover starts only under the active top-level window, so buttons of an inactive one
            // do not take the mouse.
            if (top && ::GetActiveWindow() == top->m_hWnd && nFlags != MK_LBUTTON) {
                m_nFlags |= kHover;
                SetCapture();
                Invalidate(TRUE);
            }
        }
    }
    Default();
}

void CBouton256::OnLButtonDown(UINT, CPoint) {
    if (!IsWindowEnabled()) return;
    m_bPressed = 1;
    Default();
}

void CBouton256::OnLButtonUp(UINT, CPoint point) {
    if (!IsWindowEnabled()) return;
    if (IsHovered()) EndHover();
    CRect window;
    GetWindowRect(&window);
    CPoint screen = point;
    ClientToScreen(&screen);
    if (m_bPressed && window.PtInRect(screen) && IsWindowEnabled()) {
        // Posted rather than sent, so the parent acts after this handler has finished its
        // clean-up.
        if (CWnd* parent = GetParent()) parent->PostMessage(WM_COMMAND, m_nControlId, 0);
    }
    m_bPressed = 0;
    // The standard release does not run: the pushed look and the press's
    // capture end here.
    if (::GetCapture() == m_hWnd) ::ReleaseCapture();
    if (GetState() & BST_PUSHED) SetState(FALSE);
}

void CBouton256::OnCaptureChanged(CWnd* pWnd) {
    // Once another window has the capture, leaving the button could go unseen, so hover ends here.
    // A change to this same window keeps it.
    if (IsHovered() && pWnd != this) {
        m_nFlags &= static_cast<BYTE>(~kHover);
        Invalidate(TRUE);
    }
    Default();
}

BOOL CBouton256::OnEraseBkgnd(CDC*) { return TRUE; }
