#pragma once
// CImage: a picture blitted straight onto windows (buttons, dialog icons,
// menu backgrounds, textures, the course's palette picture), held as a
// device bitmap with an optional mask, its own logical palette and a memory
// DC to blit from. Loads from BMP or PCX files, from a picture sub-storage
// ("BITMAPINFO" and "DONNEES" streams), from bitmap resources, or takes
// bitmaps loaded elsewhere. Loaders report nothing: a picture that cannot
// be read leaves the image empty (state 0) and drawing it does nothing.
#include <cstddef>
#include <memory>
#include <vector>

#include "core/storage/storage_stack.h"
#include "platform/base/cstring.h"
#include "platform/gdi/afx_dc.h"

class CImage {
public:
    explicit CImage(BOOL dibMode = FALSE);
    // Loads bitmap resources id and maskId (0: no mask) at once, outside DIB mode.
    CImage(UINT id, UINT maskId);
    virtual ~CImage();
    CImage(const CImage&) = delete;
    CImage& operator=(const CImage&) = delete;

    void SetDibMode(BOOL on) { m_bDibMode = on; }
    // TRUE makes this image's palette the shared image palette; FALSE stops
    // sharing it when it is the shared one.
    void SetSharedPalette(BOOL share = TRUE);
    void Free();

    // An empty mask path loads the picture alone.
    void LoadFile(const CString& path, const CString& maskPath, BOOL useShared);
    void LoadFromStorage(StorageStack* stack, const CString& name, BOOL useShared);
    // maskId 0 / maskName NULL or "": no mask.
    void LoadBitmap(UINT id, UINT maskId, BOOL useShared);
    void LoadBitmap(LPCTSTR name, LPCTSTR maskName, BOOL useShared);
    // Takes ownership of both bitmaps (mask may be NULL).
    void SetBitmaps(CBitmap* image, CBitmap* mask);

    // The source rectangle (NULL: the whole picture) with its top-left
    // corner at `at`; dc NULL: the screen.
    void Draw(CDC* dc, const RECT* source, const POINT* at);
    // Fills `area` with copies of the picture on a grid anchored at
    // (-originX, -originY), so that neighbours continue the same pattern.
    void BlitClipped(CDC* dc, const RECT* area, int originX, int originY);

    BOOL IsLoaded() const { return m_nState == 2 && m_pBitmap; }

    // What a loader is converting; empty outside a load.
    int16_t m_nWidth = 0, m_nHeight = 0, m_nBitsPerPixel = 0, m_nBytesPerLine = 0;  // of a PCX
    // The whole picture: 2 bytes of padding (so that the info header is
    // 4-byte aligned), the 14-byte file header, the info header, the colour
    // table and the rows. Resources have no file header.
    std::vector<BYTE> m_pImage;
    BOOL m_bDibMode = FALSE;
    HDC m_hScreenDC = nullptr;
    int16_t m_nPaletteKind = 0;  // 1 ordinary; 2 entries 243-245 black; 3 also 246-248 the system's greys
    BITMAPINFO* m_pInfoHeader = nullptr;
    int16_t m_nState = 0;  // 0 nothing loaded, 1 picture in memory, 2 device bitmap ready
    std::unique_ptr<CPalette> m_pPalette;
    std::unique_ptr<CBitmap> m_pBitmap;
    std::unique_ptr<CBitmap> m_pMaskBitmap;
    std::unique_ptr<CDC> m_pMemDC;
    std::unique_ptr<SIZE> m_pSize;
    CGdiObject* m_pOldBitmap = nullptr;

private:
    enum Mode { kPictureOfPair = 1, kPictureAlone = 2, kMaskOfPair = 3 };

    void CreateMemoryDC();
    bool ReadImageFile(const CString& path, std::unique_ptr<CBitmap>& out, Mode mode, BOOL useShared);
    // Replaces a BMP file image with its decoded form (40-byte header, table,
    // uncompressed rows); false when the file is refused.
    bool NormaliseBmp(size_t fileLength);
    bool ConvertPcxToBmp(size_t fileLength);
    void DecodePcx(const BYTE* data, size_t length, int stride, BYTE* rows) const;
    bool LoadResource(LPCTSTR name, std::unique_ptr<CBitmap>& out, Mode mode, BOOL useShared);
    // Checks the picture in m_pImage (info header at infoOffset) against its
    // length and finds its rows; false for anything that is not there.
    bool ValidatePicture(size_t infoOffset, bool hasFileHeader);
    void ConvertPicture(std::unique_ptr<CBitmap>& out, Mode mode, BOOL useShared, bool keepSize);
    void CreatePalette(BOOL useShared);
    void CreateDdb(std::unique_ptr<CBitmap>& out, Mode mode);
    void ReleaseScreenDC();
    void DropPicture();
    void BlitPiece(CDC* dc, int x, int y, int width, int height, int srcX, int srcY);

    DWORD m_nTableEntries = 0;  // colour entries of the picture's table
    size_t m_nRowsOffset = 0;   // of the rows within m_pImage
    HPALETTE m_hOldPalette = nullptr;
    bool m_bPaletteSelected = false;
};

// The palette of the course's palette picture, shared by images loaded with
// useShared (entries 150-255 of their kind 2 and 3 palettes).
extern CPalette* g_pSharedImagePalette;
