/*
 * Runs a button whose look is one sprite, reloaded from the screen file when the state or variant
 * changes. Create reads the button's record and makes the first SetState call; SetState picks a
 * picture storage, and LoadStateImage fills the present sprite or replaces it when the picture
 * changes between still and animated. The button owns its sprite and label, while the owner
 * screen's sprite list and the sprite's m_pLabel only point to them, so those links are undone
 * before a sprite or label is deleted. The label draws its text into the same buffer after the
 * sprite's picture.
 */
#include "display/screens/sprite_button.h"

#include <cstring>
#include <memory>

#include "display/bitmaps/dib_dc.h"
#include "display/screens/sprite_animation.h"
#include "display/screens/sprite_screen.h"
#include "display/text/font_table.h"
#include "display/widgets/information.h"
#include "platform/base/byte_order.h"
#include "platform/base/exception_owner.h"
#include "platform/ui/ui.h"

namespace {

// Indexed by state in SetState, so the order has to follow the state values from kUp to kDisabled.
constexpr const char* kStateNames[] = {"UP", "DOWN", "FOCUS", "DISABLED"};

// The run-time kind test for the tab container, by name: the container's
// class lives above the buttons.
bool IsTabContainer(const CObject* screen) {
    // Walks up the base classes, so a class derived from the container counts too; a null screen
    // gives false.
    for (const CRuntimeClass* c = screen ? screen->GetRuntimeClass() : nullptr; c; c = c->m_pBaseClass)
        if (std::strcmp(c->m_lpszClassName, "CVueAOnglet") == 0) return true;
    return false;
}

}  // namespace

// ---- CTextePourBt

CTextePourBt::CTextePourBt(int left, int top, int right, int bottom, CString text, CPolice* font)
    : m_strText(text), m_nLeft(left), m_nTop(top), m_nRight(right), m_nBottom(bottom), m_pFont(font) {}

BOOL CTextePourBt::Draw(CDibDC* buffer, const POINT* origin, const RECT*, CDib*, BOOL bold) {
    if (!buffer || !buffer->m_hDC || !m_pFont) return TRUE;
    const POINT o = origin ? *origin : POINT{0, 0};
    // Without an active window (another program in front, the animation
    // timer still running) the owner screen's DC stands in.
    HWND window = ::GetActiveWindow();
    if (!window && m_pScreen) window = m_pScreen->m_hWnd;
    // The window's DC is used just for the palette, while the text goes to the buffer. GetDC with
    // no window gives the DC of the whole screen.
    HDC wdc = ::GetDC(window);
    HPALETTE oldWindowPalette = nullptr;
    HPALETTE oldBufferPalette = nullptr;
    if (g_pDisplayPalette && wdc) {
        const HPALETTE pal = static_cast<HPALETTE>(g_pDisplayPalette->m_hObject);
        oldWindowPalette = ::SelectPalette(wdc, pal, FALSE);
        oldBufferPalette = ::SelectPalette(buffer->m_hDC, pal, TRUE);
        ::RealizePalette(wdc);
    }
    m_pFont->SetBold(bold);
    CFont* oldFont = buffer->SelectObject(m_pFont);
    LOGFONTA lf{};
    m_pFont->GetLogFont(&lf);
    const CSize extent = buffer->GetTextExtent(m_strText);
    const int cx = extent.cx, cy = extent.cy;
    // The text centred in the label's rectangle (a screen file's, any size).
    auto centred = [](int from, int to, int size, int at) {
        // A 40-pixel text between 10 and 110 at origin 5 starts at (110 - 10 - 40) / 2 + 10 + 5 =
        // 45. The sum is formed in long long because the corners may lie anywhere in the int
        // range.
        return HeldCoordinate((static_cast<long long>(to) - from - size) / 2 + from + at);
    };
    if (lf.lfEscapement != -900) {
        buffer->SetBkMode(TRANSPARENT);
        buffer->SetTextColor(RGB(0, 0, 0));
        buffer->SetBkColor(RGB(255, 255, 255));
        buffer->TextOut(centred(m_nLeft, m_nRight, cx, o.x), centred(m_nTop, m_nBottom, cy, o.y), m_strText);
    } else if (cx > 0 && cy > 0 && buffer->m_pDib) {
        // The turned text is drawn into a 1-bit picture cy wide and cx high,
        // whose black pixels then paint colour 0 into the buffer.
        HDC mem = ::CreateCompatibleDC(nullptr);
        HBITMAP mono = ::CreateBitmap(cy, cx, 1, 1, nullptr);
        if (mem && mono) {
            HGDIOBJ oldBitmap = ::SelectObject(mem, mono);
            HGDIOBJ oldMemFont = ::SelectObject(mem, m_pFont->m_hObject);
            ::SetTextColor(mem, RGB(0, 0, 0));
            ::SetBkColor(mem, RGB(255, 255, 255));
            RECT all{0, 0, cy, cx};
            ::FillRect(mem, &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
            ::TextOutA(mem, cy, 0, m_strText.GetString(), m_strText.GetLength());
            ::SelectObject(mem, oldMemFont);
            ::SelectObject(mem, oldBitmap);
            // GetDIBits needs a bitmap that is selected in no DC, which is why mono was taken out
            // of mem first.
            CDib2 bits;
            if (bits.Create(cy, cx) && bits.m_pBits) {
                ::GetDIBits(mem, mono, 0, static_cast<UINT>(cx), bits.m_pBits, bits.m_pInfo, DIB_RGB_COLORS);
                buffer->m_pDib->Copy(centred(m_nLeft, m_nRight, cy, o.x), centred(m_nTop, m_nBottom, cx, o.y), cy, cx,
                                     &bits, 0, 0, -1, nullptr);
            }
        }
        if (mono) ::DeleteObject(mono);
        if (mem) ::DeleteDC(mem);
    }
    if (oldFont) buffer->SelectObject(oldFont);
    buffer->SetBkMode(OPAQUE);
    if (wdc) {
        if (oldWindowPalette) ::SelectPalette(wdc, oldWindowPalette, TRUE);
        if (oldBufferPalette) ::SelectPalette(buffer->m_hDC, oldBufferPalette, TRUE);
        ::ReleaseDC(window, wdc);
    }
    return TRUE;
}

// ---- CBoutonDeSprite

IMPLEMENT_DYNAMIC(CBoutonDeSprite, CObject)

CBoutonDeSprite::CBoutonDeSprite() = default;

CBoutonDeSprite::~CBoutonDeSprite() {
    Release();
    m_screenFile.CloseAll();
}

void CBoutonDeSprite::DropSprite() {
    if (!m_pSprite) return;
    CSprite* sprite = m_pSprite;
    m_pSprite = nullptr;
    // The sprite leaves the owner's list before it is deleted, so the list does not keep a pointer
    // to freed memory; a redraw is asked for only when Remove succeeds.
    if (m_pOwner && m_pOwner->m_sprites.Remove(sprite)) m_pOwner->Refresh(nullptr);
    delete sprite;
}

void CBoutonDeSprite::AdoptSprite(CSprite* sprite) {
    m_pSprite = sprite;
    if (m_pOwner && m_pOwner->m_sprites.InsertSorted(sprite)) m_pOwner->Refresh(nullptr);
}

void CBoutonDeSprite::Release() {
    // Done first, while m_pOwner is still set, because DropSprite needs it to reach the sprite
    // list. The sprite also has to go before the label it points to.
    DropSprite();
    m_pOwner = nullptr;
    m_nState = kNone;
    m_nVariant = 0;
    m_nCommand = 0;
    m_position = POINT{0, 0};
    m_bPushButton = TRUE;
    m_strName.Empty();
    delete m_pLabel;
    m_pLabel = nullptr;
}

BOOL CBoutonDeSprite::Create(CVueSprite* owner, StorageStack* screenFile, CString name) {
    Release();
    // Set after Release, which empties the name. Name and screen file are both kept because
    // SetState opens the button's storage anew from them for each picture.
    m_strName = name;
    m_screenFile = *screenFile;
    StorageStack button(*screenFile);
    if (!button.OpenStorage(name, FALSE, FALSE)) return FALSE;
    try {
        CStream info;
        info.OpenStream(button.GetTop(), "INFO", FALSE);
        BYTE bytes[16] = {};
        // The three reads of the record; a record cut short is damaged.
        UINT got = info.Read(bytes, 4);
        got += info.Read(bytes + 4, 8);
        got += info.Read(bytes + 12, 4);
        if (got < sizeof bytes) AfxThrowFileException(CFileException::endOfFile, -1, info.GetFilePath());
        kestrova::ByteReader r(bytes, sizeof bytes);
        m_nCommand = r.u32();
        m_position.x = r.i32();
        m_position.y = r.i32();
        m_nTextId = r.u32();
    } catch (CException*) {
        Release();
        throw;
    }
    StorageStack down;
    m_bPushButton = down.OpenStorageOf(button, "DOWN", FALSE, FALSE);
    m_pOwner = owner;
    m_nVariant = 1;
    SetState(owner && !owner->IsCommandEnabled(m_nCommand) ? kDisabled : kUp, 1);
    m_bRectHover = IsTabContainer(owner) ? 0 : 1;
    return TRUE;
}

BOOL CBoutonDeSprite::SetState(int state, int variant) {
    if (state == m_nState && variant == m_nVariant) return TRUE;
    if (state < kUp || state > kDisabled) return FALSE;
    // A running frame set keeps its storage open: close it so that its
    // picture storage can be opened again.
    if (m_pSprite && m_pSprite->GetPeriod() != 0) static_cast<CSpriteAnime*>(m_pSprite)->m_storage.CloseAll();
    try {
        StorageStack picture;
        picture.OpenStorageOf(m_screenFile, m_strName, FALSE, TRUE);
        CString name;
        bool found = false;
        // Variant 3 in state FOCUS tries FOCUS3, UP3, FOCUS and last UP, so the variant's UP
        // picture is preferred to the right state without a variant.
        if (variant > 1) {
            name.Format("%s%d", kStateNames[state], variant);
            found = picture.OpenStorage(name, FALSE, FALSE);
            if (!found) {
                name.Format("%s%d", "UP", variant);
                found = picture.OpenStorage(name, FALSE, FALSE);
            }
        }
        if (!found) found = picture.OpenStorage(kStateNames[state], FALSE, FALSE);
        if (!found) picture.OpenStorage("UP", FALSE, TRUE);
        LoadStateImage(&picture);
    } catch (CException* e) {
        CaughtException<CException> owner(e);
        CInformation::ShowTestException(e);
        return FALSE;
    }
    // Recorded only after a successful load: a failed call keeps the old values, so the same
    // request is tried again instead of being taken as done by the first test.
    m_nVariant = variant;
    m_nState = state;
    return TRUE;
}

void CBoutonDeSprite::LoadStateImage(StorageStack* storage) {
    const SpriteInfo info = ReadSpriteInfo(storage);
    if (info.kind == 'A')
        LoadAnimatedImage(storage);
    else
        LoadStillImage(storage, info.opaque != 0);
    if (!m_pSprite) return;
    // Start comes before GetRect because an animation's rectangle depends on the frame size Start
    // works out.
    m_pSprite->Start();
    RECT before;
    m_pSprite->GetRect(&before, TRUE);
    // INFO's position is an offset from the button: a button at x 200 and a picture at 5 put the
    // sprite at 205.
    m_pSprite->m_x = SpriteCoordinate(m_position.x, info.position.x);
    m_pSprite->m_y = SpriteCoordinate(m_position.y, info.position.y);
    if (m_pSprite->m_pLink && m_pOwner) {
        RECT after;
        m_pSprite->GetRect(&after, TRUE);
        m_pOwner->AddDirtyRect(&before);
        m_pOwner->AddDirtyRect(&after);
    }
}

void CBoutonDeSprite::LoadStillImage(StorageStack* storage, BOOL opaque) {
    // A sprite of the other kind is dropped, which clears m_pSprite and leads to a new one below;
    // one of the same kind is refilled and keeps its depth, link and label.
    if (m_pSprite && m_pSprite->GetPeriod() != 0) DropSprite();
    if (m_pSprite) {
        m_pSprite->LoadFromStorage(storage, opaque);
        return;
    }
    // Held by unique_ptr until loaded, so a throw frees it before the screen's list has seen it.
    auto sprite = std::make_unique<CSprite>(m_nCommand, this);
    sprite->LoadFromStorage(storage, opaque);
    AdoptSprite(sprite.release());
}

void CBoutonDeSprite::LoadAnimatedImage(StorageStack* storage) {
    if (m_pSprite && m_pSprite->GetPeriod() == 0) DropSprite();
    if (m_pSprite) {
        static_cast<CSpriteAnime*>(m_pSprite)->ReadAnimation(storage);
        return;
    }
    auto sprite = std::make_unique<CSpriteAnime>(m_nCommand, this);
    sprite->ReadAnimation(storage);
    AdoptSprite(sprite.release());
}

BOOL CBoutonDeSprite::Enable(BOOL enable) {
    // Enabling a button that is already DOWN or FOCUS changes nothing, unlike SetEnabled, which
    // takes it back to UP.
    if ((enable != 0) == (m_nState != kDisabled)) return enable;
    return SetState(enable ? kUp : kDisabled, m_nVariant);
}

BOOL CBoutonDeSprite::SetEnabled(BOOL enable) { return SetState(enable ? kUp : kDisabled, m_nVariant); }

void CBoutonDeSprite::SetLabel(int left, int top, int right, int bottom, CString text, CPolice* font) {
    if (m_pSprite && m_pSprite->m_pLabel == m_pLabel) m_pSprite->m_pLabel = nullptr;
    delete m_pLabel;
    m_pLabel = new CTextePourBt(left, top, right, bottom, text, font);
    // Gives the label a window to fall back on in Draw when none is active.
    m_pLabel->m_pScreen = m_pOwner;
    if (m_pSprite) m_pSprite->m_pLabel = m_pLabel;
}
