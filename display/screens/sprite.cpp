/*
 * Loads a still picture and its position from a storage or a bitmap file, places it on a screen
 * and paints it into the screen's buffer. A change of position, clip, visibility or depth is
 * stored first and then reported through m_pLink, which is null for a sprite in no screen. Drawing
 * and hit tests start from the virtual GetRect and go on only when the picture has all its rows.
 * The free functions hold coordinate sums to the int range and also serve the animation and button
 * code.
 */
#include "display/screens/sprite.h"

#include <algorithm>
#include <limits>
#include <memory>

#include "core/storage/storage_stack.h"
#include "display/bitmaps/dib_dc.h"
#include "display/screens/buffer_view.h"
#include "display/screens/sprite_animation.h"
#include "display/screens/sprite_button.h"
#include "display/screens/sprite_list.h"
#include "platform/base/byte_order.h"

namespace {

// The picture holds the rows its header promises. A sprite's rows always
// come from its storage, so their length is known; a picture whose rows
// were never read (a freshly made one keeps a default block under the
// header it read) or a failed reload has fewer.
bool HasRows(CDib* dib) {
    if (!dib || !dib->m_pInfo || !dib->m_pBits || dib->GetWidth() <= 0) return false;
    const size_t need = static_cast<size_t>(dib->GetBytesPerLine()) * static_cast<size_t>(dib->GetHeight());
    return need > 0 && dib->GetBitsSize() >= need;
}

}  // namespace

bool SpriteRowsUsable(CDib* dib) { return HasRows(dib); }

int HeldCoordinate(long long v) {
    return static_cast<int>(std::clamp<long long>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

int SpriteCoordinate(int at, int offset) { return HeldCoordinate(static_cast<long long>(at) + offset); }

RECT SpriteRectAt(const RECT& r, int dx, int dy) {
    return RECT{SpriteCoordinate(r.left, dx), SpriteCoordinate(r.top, dy), SpriteCoordinate(r.right, dx),
                SpriteCoordinate(r.bottom, dy)};
}

void ClipToBuffer(RECT* r, const CDibDC* buffer, const POINT& origin) {
    const long long w = buffer && buffer->m_pDib ? buffer->m_pDib->GetWidth() : 0;
    const long long h = buffer && buffer->m_pDib ? buffer->m_pDib->GetHeight() : 0;
    // The buffer's own area moved back into screen coordinates: a buffer 200 wide drawn at origin
    // -50 shows x from 50 to 250. With no buffer or picture, w and h are 0, the area is empty and
    // IntersectRect leaves r all zero.
    const RECT shown{HeldCoordinate(-static_cast<long long>(origin.x)), HeldCoordinate(-static_cast<long long>(origin.y)),
                     HeldCoordinate(w - origin.x), HeldCoordinate(h - origin.y)};
    ::IntersectRect(r, r, &shown);
}

SpriteInfo ReadSpriteInfo(StorageStack* storage) {
    CStream stream;
    stream.OpenStream(storage->GetTop(), "INFO", FALSE);
    BYTE bytes[10] = {};
    const UINT got = stream.Read(bytes, sizeof bytes);
    // Nine bytes are the kind and two 4-byte coordinates; only the tenth, opaque, may be absent,
    // which is why it is read under its own test of got.
    if (got < 9) AfxThrowFileException(CFileException::endOfFile, -1, stream.GetFilePath());
    kestrova::ByteReader r(bytes, got);
    SpriteInfo info;
    info.kind = r.u8();
    info.position.x = r.i32();
    info.position.y = r.i32();
    info.opaque = got >= 10 ? r.u8() : 0;
    return info;
}

IMPLEMENT_DYNAMIC(CSprite, CObject)

CSprite::CSprite(UINT id, CBoutonDeSprite* owner) : m_nId(id), m_pOwner(owner) {}

CSprite::~CSprite() { delete m_pDib; }

CSprite* CSprite::CreateFromStorage(StorageStack* parent, int id) {
    StorageStack local;
    CString name;
    name.Format("%d", id);
    local.OpenStorageOf(*parent, name, FALSE, TRUE);
    const SpriteInfo info = ReadSpriteInfo(&local);
    std::unique_ptr<CSprite> sprite;
    if (info.kind == 'A') {
        auto anim = std::make_unique<CSpriteAnime>(static_cast<UINT>(id), nullptr);
        anim->ReadAnimation(&local);
        sprite = std::move(anim);
    } else {
        sprite = std::make_unique<CSprite>(static_cast<UINT>(id), nullptr);
        sprite->LoadFromStorage(&local, info.opaque != 0);
    }
    sprite->Start();
    sprite->m_x = info.position.x;
    sprite->m_y = info.position.y;
    return sprite.release();
}

void CSprite::LoadFromStorage(StorageStack* storage, BOOL opaque) {
    // The old picture goes first, so a throw or unreadable rows leave the sprite with none; m_pDib
    // is set again only at the end, once the new rows are in.
    delete m_pDib;
    m_pDib = nullptr;
    CStream header;
    header.OpenStream(storage->GetTop(), "BITMAPINFO", FALSE);
    std::unique_ptr<CDib> dib(CreateDibFromStream(header.GetStream()));
    if (!dib) AfxThrowFileException(CFileException::invalidFile, -1, header.GetFilePath());
    CStream rows;
    rows.OpenStream(storage->GetTop(), "DONNEES", FALSE);
    // Rows that cannot be read leave no picture rather than one whose rows
    // do not match its header.
    if (!dib->ReadBitsFromStream(rows.GetStream())) return;
    // Unless opaque, the pixel at (0, 0) names the transparent colour, so the rows must be there
    // before it is read; -1 stands for no transparent colour.
    if (opaque)
        dib->SetTransparent(-1);
    else if (HasRows(dib.get()))
        dib->SetTransparentFromPixel(0, 0);
    m_pDib = dib.release();
}

void CSprite::LoadFromFile(LPCTSTR path, BOOL opaque) {
    delete m_pDib;
    m_pDib = nullptr;
    std::unique_ptr<CDib> dib(CreateDibFromFile(path));
    if (!dib) return;
    if (opaque)
        dib->SetTransparent(-1);
    else if (HasRows(dib.get()))
        dib->SetTransparentFromPixel(0, 0);
    m_pDib = dib.release();
}

void CSprite::ReleaseDib() {
    delete m_pDib;
    m_pDib = nullptr;
}

BOOL CSprite::HasClip() const {
    return m_rcClip.left != 0 || m_rcClip.top != 0 || m_rcClip.right != 0 || m_rcClip.bottom != 0;
}

void CSprite::MarkDirty(const RECT& r) {
    if (m_pLink && m_pLink->m_pScreen) m_pLink->m_pScreen->AddDirtyRect(&r);
}

void CSprite::SetDepth(int depth) {
    if (depth == m_nDepth) return;
    // The new depth is stored before the notice goes out, so that whoever handles kReinsert can
    // sort by it.
    m_nDepth = depth;
    if (!m_pLink) return;
    RECT r;
    GetRect(&r, TRUE);
    m_pLink->Notify(this, CNotificationSprite::kReinsert, &r, nullptr);
}

void CSprite::SetPosition(const POINT* p) {
    if (p) MoveTo(p->x, p->y);
}

// The rectangle is taken before and after the change, clip included, so the notice carries both
// the area uncovered and the area now covered. A sprite in no screen just takes the new position.
void CSprite::MoveTo(int x, int y) {
    RECT before;
    GetRect(&before, TRUE);
    m_x = x;
    m_y = y;
    if (!m_pLink) return;
    RECT after;
    GetRect(&after, TRUE);
    m_pLink->Notify(this, CNotificationSprite::kMoved, &before, &after);
}

void CSprite::SetClipRect(const RECT* r) {
    RECT before;
    GetRect(&before, TRUE);
    m_rcClip = r ? *r : RECT{0, 0, 0, 0};
    if (!m_pLink) return;
    RECT after;
    GetRect(&after, TRUE);
    m_pLink->Notify(this, CNotificationSprite::kMoved, &before, &after);
}

BOOL CSprite::SetVisible(BOOL visible) {
    const BYTE v = visible ? 1 : 0;
    if (v != m_bVisible) {
        m_bVisible = v;
        if (m_pLink) {
            RECT r;
            GetRect(&r, TRUE);
            m_pLink->Notify(this, CNotificationSprite::kChanged, &r, nullptr);
        }
    }
    return m_bVisible;
}

void CSprite::Start() {}

void CSprite::GetRect(RECT* out, BOOL clip) {
    const int w = m_pDib ? m_pDib->GetWidth() : 0;
    const int h = m_pDib ? m_pDib->GetHeight() : 0;
    *out = RECT{m_x, m_y, SpriteCoordinate(m_x, w), SpriteCoordinate(m_y, h)};
    if (clip && HasClip()) ::IntersectRect(out, out, &m_rcClip);
}

// A period of 0 marks a still picture. Button code casts a sprite to CSpriteAnime when its period
// is not 0, so a subclass returning another value must derive from that class.
UINT CSprite::GetPeriod() { return 0; }
void CSprite::SetTimerBase(UINT) {}
BOOL CSprite::Tick() { return FALSE; }

BOOL CSprite::HitTest(int x, int y, BOOL rectOnly) {
    RECT r;
    GetRect(&r, TRUE);
    if (!::PtInRect(&r, POINT{x, y})) return FALSE;
    if (rectOnly) return TRUE;
    if (!HasRows(m_pDib)) return FALSE;
    const BYTE* pixel = m_pDib->GetPixelAddress(x - m_x, y - m_y);
    if (!pixel) return FALSE;
    // The pixel byte is tagged with 0x01000000 to compare like with like: byte 7 is tested as
    // 0x01000007. A key of -1 equals no such value, so an opaque picture is hit on its whole
    // rectangle.
    return static_cast<int>(*pixel | 0x01000000) != m_pDib->m_nTransparent;
}

BOOL CSprite::Draw(CDibDC* buffer, const POINT* origin, const RECT* clip, CDib* background) {
    if (!m_bVisible) return FALSE;
    if (!buffer || !buffer->m_pDib || !HasRows(m_pDib)) return FALSE;
    const POINT o = origin ? *origin : POINT{0, 0};
    RECT r;
    GetRect(&r, TRUE);
    if (clip) ::IntersectRect(&r, &r, clip);
    ClipToBuffer(&r, buffer, o);
    if (::IsRectEmpty(&r)) return FALSE;
    // r is in screen coordinates: adding o gives the place in the buffer, subtracting m_x and m_y
    // the place in the picture. A sprite at x 100 clipped to start at 120, with o.x -50, is copied
    // to buffer x 70 from picture x 20.
    buffer->m_pDib->Copy(r.left + o.x, r.top + o.y, r.right - r.left, r.bottom - r.top, m_pDib, r.left - m_x,
                         r.top - m_y, m_pDib->m_nTransparent, background);
    if (m_pLabel) m_pLabel->Draw(buffer, origin, clip, background, m_pOwner && m_pOwner->m_nVariant % 2 == 0);
    return TRUE;
}

void CSprite::DrawMaskToDC(CDC* dc, const RECT* clip) {
    if (!dc || !HasRows(m_pDib)) return;
    RECT r;
    GetRect(&r, TRUE);
    if (clip) ::IntersectRect(&r, &r, clip);
    if (::IsRectEmpty(&r)) return;
    const COLORREF oldBk = dc->SetBkColor(RGB(255, 255, 255));
    const COLORREF oldText = dc->SetTextColor(RGB(0, 0, 0));
    const int w = r.right - r.left, h = r.bottom - r.top;
    // With 10 rows, sy 2 and h 3, a bottom-up picture is read from row 10 - (2 + 3) = 5. SRCAND
    // then keeps the target under white pixels and blackens it under black ones.
    const int sx = r.left - m_x, sy = r.top - m_y;
    // A bottom-up picture counts its source rows from the bottom.
    const int srcY = m_pDib->m_pInfo->bmiHeader.biHeight > 0 ? m_pDib->GetHeight() - (sy + h) : sy;
    ::StretchDIBits(dc->m_hDC, r.left, r.top, w, h, sx, srcY, w, h, m_pDib->m_pBits, m_pDib->m_pInfo,
                    DIB_RGB_COLORS, SRCAND);
    dc->SetBkColor(oldBk);
    dc->SetTextColor(oldText);
}
