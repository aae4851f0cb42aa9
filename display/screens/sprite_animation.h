#pragma once
// CSpriteAnime: an animated sprite, one sheet of frames ("MEM", played back
// and forth) or one sub-storage per frame ("FIC", looped).
//
// Animation storage: INFO (kind 'A'), TYPE (ANSI text "MEM-cols-rows-fps-
// rle-transp-" or "FIC-count-fps-rle-transp-"), BITMAPINFO, TRANSPARENCE
// when transp is non-zero (12 bytes; bytes 8..11 the transparent colour),
// then DONNEES (the whole sheet) or IMAGE000, IMAGE001, ... each with
// POSITION (16 bytes, the frame in sprite coordinates) and DONNEES.
// Every animation of a screen runs on the screen's one animation timer,
// whose period is that of the animation started last.
#include "core/storage/storage_stack.h"
#include "display/screens/sprite.h"

// The fields of a TYPE text.
struct AnimationType {
    int kind = 0;  // 0 unknown, 1 sheet, 2 frame set
    int columns = 1;
    int rows = 1;
    int count = 0;
    UINT fps = 0;
    int rle = 0;
    int transp = 0;
};
// Reads a TYPE text: its first three characters name the kind, the first
// four are dropped, then decimal fields each ended by '-' (a field with no
// '-' after it reads 0).
AnimationType ParseAnimationType(const CString& text);

class CSpriteAnime : public CSprite {
    DECLARE_DYNAMIC(CSpriteAnime)
public:
    enum : int32_t { kForward = 4, kBackward = 5 };
    enum : int32_t { kNone = 0, kSheet = 1, kFrameSet = 2 };

    CSpriteAnime(UINT id, CBoutonDeSprite* owner);
    ~CSpriteAnime() override;

    // FALSE on any storage failure or an unknown TYPE; what was loaded
    // before the failure stays.
    BOOL ReadAnimation(StorageStack* storage);
    void NextFrame();

    void Start() override;
    void GetRect(RECT* out, BOOL clip) override;
    UINT GetPeriod() override { return m_nPeriod; }
    void SetTimerBase(UINT base) override;
    BOOL Tick() override;
    BOOL HitTest(int x, int y, BOOL rectOnly) override;
    BOOL Draw(CDibDC* buffer, const POINT* origin, const RECT* clip, CDib* background) override;

    // The fields, in the class's order.
    UINT m_nPeriod = 0;
    UINT m_nTickCounter = 0;
    UINT m_nTicksPerFrame = 0;
    int32_t m_bRunning = 0;
    int32_t m_nPlayMode = kForward;
    int32_t m_nKind = kNone;
    RECT m_rcFrame{0, 0, 0, 0};
    RECT m_rcDrawn{0, 0, 0, 0};
    int32_t m_nColumns = 1;
    int32_t m_nRows = 1;
    int32_t m_nFrameHeight = 1;
    int32_t m_nFrameWidth = 1;
    int32_t m_nColumn = 0;
    int32_t m_nRow = 0;
    StorageStack m_storage;

private:
    // Reads frame storage `index` of the frame set into the picture; FALSE
    // (nothing changed) when it is missing or its size is unusable.
    BOOL LoadFrame(int index, BOOL throwWhenMissing);
    void ReadTransparence(StorageStack* storage, int transp);
};
