#pragma once
// CSprite: a still picture placed on a screen at a position and a depth
// (smaller is in front). A sprite in a screen (its link set) has the
// rectangles it covers redrawn through the screen's dirty rectangles.
//
// Sprite storage (a storage of a screen file, numbered "%d", or a button's
// state storage): INFO (10 bytes: u8 kind, 'A' for an animation; i32 x; i32
// y; u8 opaque, 0 when the stream ends before it), then BITMAPINFO and
// DONNEES for a still picture (see sprite_animation.h for animations).
#include "platform/base/geometry.h"
#include "platform/base/object.h"
#include "platform/base/win_types.h"

class CBoutonDeSprite;
class CDC;
class CDib;
class CDibDC;
class CNotificationSprite;
class CTextePourBt;
class StorageStack;

// What a sprite storage's INFO holds.
struct SpriteInfo {
    BYTE kind = 0;
    POINT position{0, 0};
    BYTE opaque = 0;
};
// Reads INFO of the stack's top; throws the storage layer's CFileException
// when the stream is missing or shorter than its nine first bytes.
SpriteInfo ReadSpriteInfo(StorageStack* storage);
// The picture exists and holds the rows its header promises (a failed
// reload can leave fewer).
bool SpriteRowsUsable(CDib* dib);
// A coordinate plus an offset, held to the int range: screen files place
// sprites anywhere in it, and a sum past its ends lies off every screen.
int SpriteCoordinate(int at, int offset);
// A coordinate worked out in a wider type, held the same way.
int HeldCoordinate(long long v);
// A rectangle moved by (dx, dy), each side held as above.
RECT SpriteRectAt(const RECT& r, int dx, int dy);
// Cuts `r` (screen coordinates) to what lands on the buffer's picture when
// drawn at `origin`: what lies off it is never drawn, and the rest adds to
// the origin within the int range.
void ClipToBuffer(RECT* r, const CDibDC* buffer, const POINT& origin);

class CSprite : public CObject {
    DECLARE_DYNAMIC(CSprite)
public:
    CSprite(UINT id, CBoutonDeSprite* owner);
    ~CSprite() override;
    CSprite(const CSprite&) = delete;
    CSprite& operator=(const CSprite&) = delete;

    // Reads sprite storage "%d" of the parent's top; the caller owns the
    // result. Storage failures throw the storage layer's exception.
    static CSprite* CreateFromStorage(StorageStack* parent, int id);

    void LoadFromStorage(StorageStack* storage, BOOL opaque);
    void LoadFromFile(LPCTSTR path, BOOL opaque);
    void ReleaseDib();

    int GetX() const { return m_x; }
    int GetY() const { return m_y; }
    int GetDepth() const { return m_nDepth; }
    void SetDepth(int depth);
    void SetPosition(const POINT* p);
    void MoveTo(int x, int y);
    void SetClipRect(const RECT* r);
    BOOL SetVisible(BOOL visible);
    BOOL IsInScreen() const { return m_pLink != nullptr; }

    // In this order, after CObject's.
    virtual void Start();
    virtual void GetRect(RECT* out, BOOL clip);
    virtual UINT GetPeriod();
    virtual void SetTimerBase(UINT base);
    virtual BOOL Tick();
    virtual BOOL HitTest(int x, int y, BOOL rectOnly);
    virtual BOOL Draw(CDibDC* buffer, const POINT* origin, const RECT* clip, CDib* background);

    void DrawMaskToDC(CDC* dc, const RECT* clip);

    // Marks a client rectangle of the sprite's screen dirty (nothing when
    // the sprite is in no screen).
    void MarkDirty(const RECT& r);

    // The fields, in the class's order.
    CDib* m_pDib = nullptr;  // owned
    int32_t m_x = 0;
    int32_t m_y = 0;
    int32_t m_nDepth = 50;
    CNotificationSprite* m_pLink = nullptr;
    UINT m_nId;
    CBoutonDeSprite* m_pOwner;
    RECT m_rcClip{0, 0, 0, 0};
    CTextePourBt* m_pLabel = nullptr;  // not owned
    BYTE m_bVisible = 1;

protected:
    // The clip rectangle is set (not all four values 0).
    BOOL HasClip() const;
};
