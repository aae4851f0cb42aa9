#pragma once
// CDib: the system's in-memory pictures, a header with its colour table
// and a block of pixel rows (owned or borrowed), one class per depth.
// Readers of picture files and streams, the copy with transparency and the
// SpriteRle run-length form are declared here too (dib_read.cpp,
// dib_copy.cpp).
#include <cstddef>

#include "platform/base/cstring.h"
#include "platform/base/exceptions.h"
#include "platform/fs/file.h"
#include "platform/gdi/afx_dc.h"
#include "platform/storage/storage_interfaces.h"

// What a picture factory throws for a file it cannot read: the path the
// file or stream reports followed by ": Unknown number of colors",
// ": Format not supported", ": Cannot load PCX file" or ": File type
// unknown". Thrown as a heap pointer and ended with Delete(), like the
// framework's exceptions.
class CPictureException : public CException {
    DECLARE_DYNAMIC(CPictureException)
public:
    explicit CPictureException(const CString& message) : m_strMessage(message) {}
    BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext = nullptr) const override;
    CString m_strMessage;
};

enum DibStatus : int32_t { DIB_EMPTY = 0, DIB_VALID = 1, DIB_NO_MEMORY = 2, DIB_FILE_ERROR = 3, DIB_RESOURCE_ERROR = 4 };

class CDib : public CObject {
    DECLARE_DYNAMIC(CDib)
public:
    ~CDib() override;
    CDib(const CDib&) = delete;
    CDib& operator=(const CDib&) = delete;

    virtual void Destroy();
    virtual BOOL Attach(const BITMAPINFO* info, void* bits);
    virtual BOOL CreateFromRect(const RECT* rect, CDib* source);
    virtual BOOL Create(int width, int height);
    virtual BOOL LoadFromResource(LPCTSTR name);
    // Reads the colour table that follows a header; throws CPictureException
    // for the classes that read none of this header.
    virtual void ReadHeader(const BITMAPINFOHEADER* header, CFile* stream);
    virtual BYTE* GetPixelAddress(int x, int y);
    virtual int GetBytesPerLine();
    virtual BYTE GetPixel(int x, int y);
    virtual BOOL IsPixelSet(int x, int y);
    // Copies width x height pixels of source at (srcX, srcY) to (dstX, dstY);
    // both rectangles are clipped to their pictures.
    virtual void Copy(int dstX, int dstY, int width, int height, CDib* source, int srcX, int srcY, int transparent,
                      CDib* background);
    virtual void CopyFromRle(int dstX, int dstY, int width, int height, CDib* source, int srcX, int srcY, int transparent,
                             CDib* background);
    virtual void CopyMasked(int dstX, int dstY, int width, int height, CDib* source, int srcX, int srcY);
    virtual BOOL MapToPalette(CPalette* palette);

    // Readers into this picture (its class fixes the colour count wanted).
    BOOL ReadFile(LPCTSTR path);
    BOOL Read(CFile* file);
    BOOL ReadBmp(CFile* file);
    BOOL ReadPcx(CFile* file);
    BOOL ReadBitsFromStream(IStream* stream);
    BOOL LoadBits(IStream* stream, BOOL rle, BOOL expand);
    BOOL ReadRaw(IStream* stream);
    BOOL ReadWholeStream(IStream* stream);
    BOOL ExpandRle();

    void AttachBits(void* bits);
    void SetWidth(int w);
    void SetHeight(int h);
    RGBQUAD* GetColorTable();
    void SetTransparent(int colour) { m_nTransparent = colour; }
    void SetTransparentFromPixel(int x, int y);
    void FlipRows();
    void Draw(CDC* dc, int x, int y, int width = -1, int height = -1);

    int GetWidth() const { return m_pInfo ? m_pInfo->bmiHeader.biWidth : 0; }
    int GetHeight() const;  // |biHeight|
    int GetColorCount() const;
    // Bytes of pixel data the picture holds (0 when borrowed from elsewhere
    // without a known size); SpriteRle data keeps its own length.
    size_t GetBitsSize() const { return m_nBitsSize; }
    // Takes over a block of rows of `size` bytes (new[]), freeing owned ones.
    void AdoptBits(BYTE* bits, size_t size);

    BITMAPINFO* m_pInfo = nullptr;
    BYTE* m_pBits = nullptr;
    int32_t m_nStatus = DIB_EMPTY;
    CDib* m_pMask = nullptr;
    int32_t m_nTransparent = -1;
    BOOL m_bRleData = FALSE;
    BOOL m_bRleBits = FALSE;
    BOOL m_bOwnsBits = TRUE;

protected:
    explicit CDib(int bits_per_pixel);
    // Installs a header (allocated with AllocDib) and owned rows.
    void Install(BITMAPINFO* info, BYTE* bits, size_t bits_size);
    int m_nClassBits;
    size_t m_nBitsSize = 0;
};

class CDib2 : public CDib {
    DECLARE_DYNAMIC(CDib2)
public:
    CDib2();
    BOOL Create(int width, int height) override;
    BOOL LoadFromResource(LPCTSTR name) override;
    void ReadHeader(const BITMAPINFOHEADER* header, CFile* stream) override;
    BYTE* GetPixelAddress(int x, int y) override;
    int GetBytesPerLine() override;
    BYTE GetPixel(int x, int y) override;
    BOOL IsPixelSet(int x, int y) override;
    void Copy(int dstX, int dstY, int width, int height, CDib* source, int srcX, int srcY, int transparent,
              CDib* background) override;
};

class CDib16 : public CDib {
    DECLARE_DYNAMIC(CDib16)
public:
    CDib16();
    BOOL Create(int width, int height) override;
    BOOL LoadFromResource(LPCTSTR name) override;
    BYTE* GetPixelAddress(int x, int y) override;
    int GetBytesPerLine() override;
    BYTE GetPixel(int x, int y) override;
    void Copy(int dstX, int dstY, int width, int height, CDib* source, int srcX, int srcY, int transparent,
              CDib* background) override;
};

class CDib256 : public CDib {
    DECLARE_DYNAMIC(CDib256)
public:
    CDib256();
    BOOL Attach(const BITMAPINFO* info, void* bits) override;
    BOOL CreateFromRect(const RECT* rect, CDib* source) override;
    BOOL Create(int width, int height) override;
    BOOL LoadFromResource(LPCTSTR name) override;
    void ReadHeader(const BITMAPINFOHEADER* header, CFile* stream) override;
    BYTE* GetPixelAddress(int x, int y) override;
    int GetBytesPerLine() override;
    BYTE GetPixel(int x, int y) override;
    void Copy(int dstX, int dstY, int width, int height, CDib* source, int srcX, int srcY, int transparent,
              CDib* background) override;
    void CopyFromRle(int dstX, int dstY, int width, int height, CDib* source, int srcX, int srcY, int transparent,
                     CDib* background) override;
    void CopyMasked(int dstX, int dstY, int width, int height, CDib* source, int srcX, int srcY) override;
    BOOL MapToPalette(CPalette* palette) override;
};

// The deeper classes share one shape: no colour table, direct pixels.
class CDibDirect : public CDib {
    DECLARE_DYNAMIC(CDibDirect)
public:
    BOOL Create(int width, int height) override;
    void ReadHeader(const BITMAPINFOHEADER* header, CFile* stream) override;
    BYTE* GetPixelAddress(int x, int y) override;
    int GetBytesPerLine() override;
    BYTE GetPixel(int x, int y) override;
    void Copy(int dstX, int dstY, int width, int height, CDib* source, int srcX, int srcY, int transparent,
              CDib* background) override;

protected:
    explicit CDibDirect(int bits_per_pixel) : CDib(bits_per_pixel) {}
};

class CDib64K : public CDibDirect {
    DECLARE_DYNAMIC(CDib64K)
public:
    CDib64K();
};
class CDib24 : public CDibDirect {
    DECLARE_DYNAMIC(CDib24)
public:
    CDib24();
};
class CDib32 : public CDibDirect {
    DECLARE_DYNAMIC(CDib32)
public:
    CDib32();
};

// Header helpers.
int GetDibHeaderSize(const BITMAPINFOHEADER* header);
BITMAPINFO* AllocDibHeader(int bitCount);  // free with FreeDibHeader
BITMAPINFO* AllocDib(size_t bytes);        // zero-filled header block
void FreeDibHeader(BITMAPINFO* info);
DWORD GetDibColorCount(const BITMAPINFOHEADER* header);

// Picture factories: a new picture of the class the data's bit count calls
// for, or NULL; format errors throw CPictureException.
CDib* CreateDibForBitCount(CFile* stream);
CDib* CreateDibFromStream(IStream* stream);
CDib* CreateDibFromImage(CFile* file);
CDib* CreateDibFromImageStream(IStream* stream);
CDib* CreateDibFromFile(LPCTSTR path);  // CFileException* when it cannot be opened

// PCX run-length lines into bottom-up rows of `stride` bytes; the data's
// length bounds every read.
void DecodePcxLine(int bytes_per_line, int height, int stride, BYTE* rows, const BYTE* data, size_t length);
