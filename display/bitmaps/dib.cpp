// CDib and its depth classes: headers, colour tables, pixel addressing.
#include "display/bitmaps/dib.h"

#include <cstdlib>
#include <cstring>
#include <new>

// Builds, owns and addresses in-memory pictures of 1 to 32 bits per pixel. A picture is two
// separate blocks: a calloc'd header with its colour table, and pixel rows that are freed with
// delete[] only while m_bOwnsBits is set. The depth classes' Create methods go through
// create_picture, which drops the old picture, lets a maker function build the header and
// allocates zeroed rows; Create then records their size. Pixel addresses count rows from the
// bottom with a stride from line_bytes, so a top-down picture must go through FlipRows before they
// are right.
IMPLEMENT_DYNAMIC(CPictureException, CException)
IMPLEMENT_DYNAMIC(CDib, CObject)
IMPLEMENT_DYNAMIC(CDib2, CDib)
IMPLEMENT_DYNAMIC(CDib16, CDib)
IMPLEMENT_DYNAMIC(CDib256, CDib)
IMPLEMENT_DYNAMIC(CDibDirect, CDib)
IMPLEMENT_DYNAMIC(CDib64K, CDibDirect)
IMPLEMENT_DYNAMIC(CDib24, CDibDirect)
IMPLEMENT_DYNAMIC(CDib32, CDibDirect)

BOOL CPictureException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const {
    return CopyMessage(m_strMessage.GetString(), lpszError, nMaxError, pnHelpContext);
}

// The size counts a full table whatever biClrUsed says: 40 + 4 * 256 = 1064 bytes for 8 bits, 48
// for 1 bit, and the bare 40 above 8 bits.
int GetDibHeaderSize(const BITMAPINFOHEADER* h) {
    if (!h) return 0;
    return h->biBitCount <= 8 ? 40 + 4 * (1 << h->biBitCount) : 40;
}

// Never gives less than a whole BITMAPINFO, so bmiColors[0] exists even for a depth without a
// table. The block comes from calloc and must go back through FreeDibHeader, not delete.
BITMAPINFO* AllocDib(size_t bytes) {
    void* p = std::calloc(1, bytes < sizeof(BITMAPINFO) ? sizeof(BITMAPINFO) : bytes);
    return static_cast<BITMAPINFO*>(p);
}

void FreeDibHeader(BITMAPINFO* info) { std::free(info); }

BITMAPINFO* AllocDibHeader(int bitCount) {
    BITMAPINFOHEADER probe{};
    probe.biBitCount = static_cast<WORD>(bitCount);
    BITMAPINFO* info = AllocDib(static_cast<size_t>(GetDibHeaderSize(&probe)));
    if (!info) return nullptr;
    info->bmiHeader.biSize = 40;
    info->bmiHeader.biPlanes = 1;
    info->bmiHeader.biBitCount = static_cast<WORD>(bitCount);
    info->bmiHeader.biCompression = BI_RGB;
    return info;
}

DWORD GetDibColorCount(const BITMAPINFOHEADER* h) {
    if (!h) return 0;
    int bits = h->biBitCount;
    // The 12-byte core header has 16-bit width and height, so its bit count sits at another offset
    // than biBitCount.
    if (h->biSize == 12) bits = reinterpret_cast<const BITMAPCOREHEADER*>(h)->bcBitCount;
    switch (bits) {
        case 1: return 2;
        case 4: return 16;
        case 8: return 256;
        case 16: return 65536;
        case 24: return 16777216;
        default: return 0;
    }
}

CDib::CDib(int bits_per_pixel) : m_nClassBits(bits_per_pixel) {}

CDib::~CDib() {
    Destroy();
}

// Frees the mask as well, so a picture owns the one in m_pMask. The run-length flags and
// m_bOwnsBits keep their values; with m_pBits null a leftover TRUE does no harm.
void CDib::Destroy() {
    FreeDibHeader(m_pInfo);
    m_pInfo = nullptr;
    if (m_bOwnsBits) delete[] m_pBits;
    m_pBits = nullptr;
    m_nBitsSize = 0;
    delete m_pMask;
    m_pMask = nullptr;
    m_nStatus = DIB_EMPTY;
    m_nTransparent = -1;
}

// Takes ownership of both blocks. The transparent colour, mask and run-length flags outlive the
// exchange because a reader may have set them for the rows being installed.
void CDib::Install(BITMAPINFO* info, BYTE* bits, size_t bits_size) {
    BOOL rle_data = m_bRleData, rle_bits = m_bRleBits;
    int32_t transparent = m_nTransparent;
    CDib* mask = m_pMask;
    // Detached first, or Destroy would delete the mask that is put back below.
    m_pMask = nullptr;
    Destroy();
    m_bRleData = rle_data;
    m_bRleBits = rle_bits;
    m_pMask = mask;
    m_nTransparent = transparent;
    m_pInfo = info;
    m_pBits = bits;
    m_nBitsSize = bits_size;
    m_bOwnsBits = TRUE;
    m_nStatus = DIB_VALID;
}

// Defaults for the operations a depth class does not support: they fail, return nothing or leave
// the picture as it is.
BOOL CDib::Attach(const BITMAPINFO*, void*) { return FALSE; }
BOOL CDib::CreateFromRect(const RECT*, CDib*) { return FALSE; }
BOOL CDib::Create(int, int) { return FALSE; }
BOOL CDib::LoadFromResource(LPCTSTR) { return FALSE; }
BYTE* CDib::GetPixelAddress(int, int) { return nullptr; }
int CDib::GetBytesPerLine() { return 0; }
BYTE CDib::GetPixel(int, int) { return 0; }
BOOL CDib::IsPixelSet(int, int) { return FALSE; }
void CDib::Copy(int, int, int, int, CDib*, int, int, int, CDib*) {}
void CDib::CopyFromRle(int, int, int, int, CDib*, int, int, int, CDib*) {}
void CDib::CopyMasked(int, int, int, int, CDib*, int, int) {}
BOOL CDib::MapToPalette(CPalette*) { return FALSE; }

int CDib::GetHeight() const {
    if (!m_pInfo) return 0;
    // Widened to 64 bits so that negating the lowest 32-bit height cannot overflow.
    int64_t h = m_pInfo->bmiHeader.biHeight;
    h = h < 0 ? -h : h;
    return h > 32768 ? 0 : static_cast<int>(h);  // a height no picture has reads as none
}

int CDib::GetColorCount() const {
    if (m_pInfo) return static_cast<int>(GetDibColorCount(&m_pInfo->bmiHeader));
    switch (m_nClassBits) {
        case 16: return 65536;
        case 8: return 256;
        case 4: return 16;
        case 1: return 2;
        default: return 0;
    }
}

// The caller keeps ownership and must keep the rows alive while the picture uses them. Size 0
// marks the length as unknown.
void CDib::AttachBits(void* bits) {
    if (m_bOwnsBits) delete[] m_pBits;
    m_pBits = static_cast<BYTE*>(bits);
    m_bOwnsBits = FALSE;
    m_nBitsSize = 0;
}

// The block must not be the one the picture already owns, since that one is freed first.
void CDib::AdoptBits(BYTE* bits, size_t size) {
    if (m_bOwnsBits) delete[] m_pBits;
    m_pBits = bits;
    m_bOwnsBits = TRUE;
    m_nBitsSize = size;
}

// Changes the header only. The rows are not reallocated, yet the stride follows the new width, so
// the caller must supply rows that match.
void CDib::SetWidth(int w) {
    if (m_pInfo) m_pInfo->bmiHeader.biWidth = w;
}
void CDib::SetHeight(int h) {
    if (m_pInfo) m_pInfo->bmiHeader.biHeight = h;
}

RGBQUAD* CDib::GetColorTable() {
    return m_pInfo ? reinterpret_cast<RGBQUAD*>(reinterpret_cast<BYTE*>(m_pInfo) + 40) : nullptr;
}

// The high byte marks the value as a palette index and keeps it distinct from -1, which means no
// transparent colour: index 5 is stored as 0x01000005.
void CDib::SetTransparentFromPixel(int x, int y) { m_nTransparent = 0x01000000 | (GetPixel(x, y) & 0xFF); }

// Turns a top-down picture (negative biHeight) into a bottom-up one by swapping rows from both
// ends inwards. With biHeight -5, rows 0 and 4 then 1 and 3 change places, row 2 stays, and
// biHeight becomes 5.
void CDib::FlipRows() {
    if (!m_pInfo || !m_pBits || m_pInfo->bmiHeader.biHeight >= 0) return;
    int h = GetHeight();
    int bpl = GetBytesPerLine();
    if (bpl <= 0) return;
    std::vector<BYTE> tmp(static_cast<size_t>(bpl));
    for (int a = 0, b = h - 1; a < b; ++a, --b) {
        BYTE* ra = m_pBits + static_cast<size_t>(a) * bpl;
        BYTE* rb = m_pBits + static_cast<size_t>(b) * bpl;
        std::memcpy(tmp.data(), ra, static_cast<size_t>(bpl));
        std::memcpy(ra, rb, static_cast<size_t>(bpl));
        std::memcpy(rb, tmp.data(), static_cast<size_t>(bpl));
    }
    m_pInfo->bmiHeader.biHeight = h;
}

void CDib::Draw(CDC* dc, int x, int y, int width, int height) {
    if (!dc || !m_pInfo || !m_pBits) return;
    int w = GetWidth(), h = GetHeight();
    ::StretchDIBits(dc->m_hDC, x, y, width == -1 ? w : width, height == -1 ? h : height, 0, 0, w, h, m_pBits, m_pInfo,
                    DIB_RGB_COLORS, SRCCOPY);
}

namespace {

int line_bytes(const BITMAPINFO* info, int bits) {
    // Widths come from files: one no picture has gives no rows at all.
    if (!info || info->bmiHeader.biWidth <= 0 || info->bmiHeader.biWidth > 32768) return 0;
    // Rounds a row up to whole 32-bit words: 10 pixels of 24 bits are 240 bits, (240 + 31) / 32 =
    // 8 words, so 32 bytes.
    return ((info->bmiHeader.biWidth * bits + 31) / 32) * 4;
}

// A header for `bits` with the class's default table; `entries` its room.
BITMAPINFO* default_header(int width, int height, int bits) {
    BITMAPINFO* info = AllocDibHeader(bits);
    if (!info) return nullptr;
    info->bmiHeader.biWidth = width;
    info->bmiHeader.biHeight = height;
    RGBQUAD* t = info->bmiColors;
    switch (bits) {
        case 1:
            t[0] = RGBQUAD{0, 0, 0, 0};
            t[1] = RGBQUAD{255, 255, 255, 0};
            break;
        case 4:
            // A step of 17 spreads 16 greys evenly over the full range, from 0 to 17 * 15 = 255.
            for (int i = 0; i < 16; ++i) t[i] = RGBQUAD{BYTE(17 * i), BYTE(17 * i), BYTE(17 * i), 0};
            break;
        case 8:
            for (int i = 0; i < 256; ++i) t[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
            break;
        default: break;
    }
    return info;
}

// Room for 256 entries whatever the depth, as the palettised classes keep.
BITMAPINFO* wide_header(int bits) {
    // 1064 bytes even for 1 bit, where AllocDibHeader would give 48, so code that handles 256
    // entries stays inside the block.
    BITMAPINFO* info = AllocDib(40 + 4 * 256);
    if (!info) return nullptr;
    info->bmiHeader.biSize = 40;
    info->bmiHeader.biPlanes = 1;
    info->bmiHeader.biBitCount = static_cast<WORD>(bits);
    return info;
}

// The old picture is gone even when this fails; the status is then DIB_NO_MEMORY, for refused
// sizes too. A negative height is accepted, but the new picture is always bottom-up.
BOOL create_picture(CDib& d, int width, int height, int bits, BITMAPINFO* (*make)(int, int, int)) {
    d.Destroy();
    // The same limit of 32768 as in line_bytes and GetHeight, so an accepted size never reads back
    // as 0. Checking before the negation below also keeps that from overflowing.
    if (width <= 0 || height == 0 || width > 32768 || height > 32768 || height < -32768) {
        d.m_nStatus = DIB_NO_MEMORY;
        return FALSE;
    }
    BITMAPINFO* info = make(width, height < 0 ? -height : height, bits);
    // A null info gives a stride of 0 here, so the failure can wait for the joint test below.
    int bpl = line_bytes(info, bits);
    size_t size = static_cast<size_t>(bpl) * static_cast<size_t>(height < 0 ? -height : height);
    // The nothrow form turns a failed allocation into the null tested next, and the trailing
    // parentheses zero the rows.
    BYTE* rows = info ? new (std::nothrow) BYTE[size]() : nullptr;
    if (!info || !rows) {
        FreeDibHeader(info);
        d.m_nStatus = DIB_NO_MEMORY;
        return FALSE;
    }
    d.m_pInfo = info;
    d.m_pBits = rows;
    d.m_bOwnsBits = TRUE;
    d.m_nStatus = DIB_VALID;
    return TRUE;
}

BITMAPINFO* palettised_header(int width, int height, int bits) {
    BITMAPINFO* info = wide_header(bits);
    BITMAPINFO* def = default_header(width, height, bits);
    if (!info || !def) {
        FreeDibHeader(info);
        FreeDibHeader(def);
        return nullptr;
    }
    // Copies only the entries the depth uses; the rest of the 256 stay zero from calloc.
    std::memcpy(info, def, static_cast<size_t>(GetDibHeaderSize(&def->bmiHeader)));
    FreeDibHeader(def);
    return info;
}

}  // namespace

// The sizes of created blocks are known: record them for the readers' checks.
#define KESTROVA_CREATE(cls, bits, maker)                                        \
    BOOL cls::Create(int width, int height) {                                   \
        if (!create_picture(*this, width, height, bits, maker)) return FALSE;   \
        m_nBitsSize = static_cast<size_t>(GetBytesPerLine()) * GetHeight();     \
        return TRUE;                                                            \
    }

// Starts as a 16 x 16 picture. A failure here shows only in m_nStatus.
CDib2::CDib2() : CDib(1) { Create(16, 16); }
KESTROVA_CREATE(CDib2, 1, palettised_header)
int CDib2::GetBytesPerLine() { return line_bytes(m_pInfo, 1); }
// The caller keeps x and y inside the picture. In a 16 x 16 picture (stride 4), pixel (10, 3) lies
// in stored row 12, at byte 12 * 4 + 10 / 8 = 49.
BYTE* CDib2::GetPixelAddress(int x, int y) {
    if (!m_pBits) return nullptr;
    return m_pBits + static_cast<ptrdiff_t>(GetHeight() - 1 - y) * GetBytesPerLine() + x / 8;
}
// Gives 255 for a set bit, not colour index 1.
BYTE CDib2::GetPixel(int x, int y) { return IsPixelSet(x, y) ? 255 : 0; }
BOOL CDib2::IsPixelSet(int x, int y) {
    BYTE* p = GetPixelAddress(x, y);
    // The leftmost pixel is the highest bit: x = 10 tests bit 7 - 2 = 5.
    return p && ((*p >> (7 - (x % 8))) & 1) ? TRUE : FALSE;
}

CDib16::CDib16() : CDib(4) { Create(16, 16); }
KESTROVA_CREATE(CDib16, 4, palettised_header)
int CDib16::GetBytesPerLine() { return line_bytes(m_pInfo, 4); }
BYTE* CDib16::GetPixelAddress(int x, int y) {
    if (!m_pBits) return nullptr;
    return m_pBits + static_cast<ptrdiff_t>(GetHeight() - 1 - y) * GetBytesPerLine() + x / 2;
}
BYTE CDib16::GetPixel(int x, int y) {
    BYTE* p = GetPixelAddress(x, y);
    if (!p) return 0;
    // Even x is the high nibble. For a byte 0x3C, even x gives 3, while odd x gives 12, returned
    // as 252.
    BYTE n = (x % 2) ? (*p & 0x0F) : (*p >> 4);
    // The nibble at the system palette's places of the 16 standard colours.
    return n < 8 ? n : static_cast<BYTE>(240 + n);
}

CDib256::CDib256() : CDib(8) { Create(16, 16); }
KESTROVA_CREATE(CDib256, 8, palettised_header)
int CDib256::GetBytesPerLine() { return line_bytes(m_pInfo, 8); }
BYTE* CDib256::GetPixelAddress(int x, int y) {
    if (!m_pBits) return nullptr;
    return m_pBits + static_cast<ptrdiff_t>(GetHeight() - 1 - y) * GetBytesPerLine() + x;
}
BYTE CDib256::GetPixel(int x, int y) {
    BYTE* p = GetPixelAddress(x, y);
    return p ? *p : 0;
}

// Copies the header and table but borrows the rows, which must outlive their use here. As Destroy
// runs first, info must not be this picture's own header.
BOOL CDib256::Attach(const BITMAPINFO* info, void* bits) {
    Destroy();
    if (!info) return FALSE;
    BITMAPINFO* own = wide_header(8);
    if (!own) {
        m_nStatus = DIB_NO_MEMORY;
        return FALSE;
    }
    // The full table for the depth is copied whatever biClrUsed says, so info must hold that many
    // entries. The cap keeps the copy within wide_header's room.
    DWORD count = GetDibColorCount(&info->bmiHeader);
    if (count > 256) count = 256;
    std::memcpy(own, info, 40 + 4 * static_cast<size_t>(count));
    m_pInfo = own;
    m_pBits = static_cast<BYTE*>(bits);
    m_bOwnsBits = FALSE;
    m_nStatus = DIB_VALID;
    return TRUE;
}

BOOL CDib256::CreateFromRect(const RECT* rect, CDib* source) {
    if (!rect || !source || !source->m_pInfo) return FALSE;
    int w = rect->right - rect->left, h = rect->bottom - rect->top;
    // Create destroys the current picture, so source must be a different one. Its zeroed rows
    // leave index 0 wherever the rectangle reaches outside source.
    if (!Create(w, h)) return FALSE;
    std::memcpy(GetColorTable(), source->GetColorTable(), 256 * sizeof(RGBQUAD));
    Copy(0, 0, w, h, source, rect->left, rect->top, -1, nullptr);
    return TRUE;
}

// Rewrites every pixel to the nearest entry of the palette, then takes over the palette's colours
// as its own table.
BOOL CDib256::MapToPalette(CPalette* palette) {
    if (!palette || !palette->m_hObject || !m_pInfo || !m_pBits) return FALSE;
    BYTE map[256];
    RGBQUAD* t = GetColorTable();
    // The map must be built from the old colours, before the loop at the end overwrites the table.
    for (int i = 0; i < 256; ++i) map[i] = static_cast<BYTE>(palette->GetNearestPaletteIndex(RGB(t[i].rgbRed, t[i].rgbGreen, t[i].rgbBlue)));
    if (m_nTransparent != -1) {
        // Sends the transparent index to 200 (0xC8) instead of its nearest colour, before the rows
        // are mapped, so pixels and m_nTransparent still agree.
        map[m_nTransparent & 0xFF] = 200;
        m_nTransparent = 0x010000C8;
    }
    // Covers stride x height bytes, row padding included, so the rows must be uncompressed and
    // complete.
    size_t n = static_cast<size_t>(GetBytesPerLine()) * GetHeight();
    for (size_t i = 0; i < n; ++i) m_pBits[i] = map[m_pBits[i]];
    // Zeroed first, so places the palette does not fill become black.
    PALETTEENTRY e[256] = {};
    palette->GetPaletteEntries(0, 256, e);
    for (int i = 0; i < 256; ++i) {
        t[i].rgbRed = e[i].peRed;
        t[i].rgbGreen = e[i].peGreen;
        t[i].rgbBlue = e[i].peBlue;
    }
    m_pInfo->bmiHeader.biClrUsed = 256;
    return TRUE;
}

BITMAPINFO* direct_header(int width, int height, int bits) { return default_header(width, height, bits); }

BOOL CDibDirect::Create(int width, int height) {
    if (!create_picture(*this, width, height, m_nClassBits, direct_header)) return FALSE;
    m_nBitsSize = static_cast<size_t>(GetBytesPerLine()) * GetHeight();
    return TRUE;
}
int CDibDirect::GetBytesPerLine() { return line_bytes(m_pInfo, m_nClassBits); }
BYTE* CDibDirect::GetPixelAddress(int x, int y) {
    if (!m_pBits) return nullptr;
    // Whole bytes per pixel: at 24 bits, x = 2 starts 6 bytes into its row.
    return m_pBits + static_cast<ptrdiff_t>(GetHeight() - 1 - y) * GetBytesPerLine() + x * (m_nClassBits / 8);
}
// Only the first byte of the pixel: the low byte at 16 bits, blue at 24 and 32 bits for BI_RGB
// rows. It is not a full colour.
BYTE CDibDirect::GetPixel(int x, int y) {
    BYTE* p = GetPixelAddress(x, y);
    return p ? *p : 0;
}

// The base constructor has already stored the bit count in m_nClassBits, which CDibDirect::Create
// needs for the header and stride.
CDib64K::CDib64K() : CDibDirect(16) { Create(16, 16); }
CDib24::CDib24() : CDibDirect(24) { Create(16, 16); }
CDib32::CDib32() : CDibDirect(32) { Create(16, 16); }
