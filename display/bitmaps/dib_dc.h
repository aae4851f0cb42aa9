#pragma once
// The shared back buffer (CDibDC: a memory DC over a DIB section with a
// CDib laid over the same pixels), the display palette and its animation,
// palettes made from pictures, and the 3-D line helpers.
#include "display/bitmaps/dib.h"

class CPaletteDib256 : public CPalette {
    DECLARE_DYNAMIC(CPaletteDib256)
public:
    BOOL CreateFromDib(CDib* picture);
    void RealizeForeground();
    int m_nState = 0;  // 0 none, 1 created, 3 the picture had no colours
};

class CDibDC : public CDC {
    DECLARE_DYNAMIC(CDibDC)
public:
    CDibDC() = default;
    ~CDibDC() override;
    // FALSE when the section cannot be made (the frame reports it).
    BOOL Create(int width, int height, int bitCount);
    BOOL SetColorTable(CPaletteDib256* palette);
    void SetScreenPalette(HWND view, CDib* picture);
    void RestoreScreenPalette(HWND view);
    template <class Window>
    void SetScreenPalette(Window* view, CDib* picture) { SetScreenPalette(view ? view->m_hWnd : HWND{}, picture); }
    template <class Window>
    void RestoreScreenPalette(Window* view) { RestoreScreenPalette(view ? view->m_hWnd : HWND{}); }

    CDib* m_pDib = nullptr;
    HBITMAP m_hSection = nullptr;
    HBITMAP m_hOldBitmap = nullptr;

private:
    void Release();
};

class CMemoryDC : public CDC {
    DECLARE_DYNAMIC(CMemoryDC)
public:
    // A memory DC compatible with the screen holding `bitmap`.
    explicit CMemoryDC(CBitmap* bitmap);
    ~CMemoryDC() override;
    CGdiObject* m_pOldObject = nullptr;
};

extern CPaletteDib256* g_pDisplayPalette;
extern PALETTEENTRY g_StandardEntries[256];

BOOL MakeDisplayPalette(CDib* main, CDib* screen);
void BlackOutPalette(PALETTEENTRY* save);
void Draw3DFrame(CDC* dc, RECT rect);
void Draw3DSeparator(CDC* dc, RECT rect);
