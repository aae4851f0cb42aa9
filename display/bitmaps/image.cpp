// CImage: pictures converted to device bitmaps under the display palette.
// Every picture is held whole in memory while it is converted; its header,
// colour table and rows are checked against that memory's length before
// anything reads them, so a bad file leaves the image empty.
#include "display/bitmaps/image.h"

#include <cstdint>
#include <cstring>

#include "display/bitmaps/bmp_file.h"
#include "display/bitmaps/dib.h"
#include "display/bitmaps/dib_dc.h"
#include "platform/base/byte_order.h"
#include "platform/base/exception_owner.h"
#include "platform/fs/file.h"
#include "platform/resources/resource.h"

// Loads BMP and PCX files, storage streams and bitmap resources into an image and draws it,
// through a mask if there is one. File, storage and DIB-mode resource loads fill m_pImage with a
// DIB, set m_nState to 1, check it in ValidatePicture and pass it to ConvertPicture, which builds
// the palette, makes the device bitmap and drops the bytes. SetBitmaps, and resource loads outside
// DIB mode, adopt ready bitmaps instead. m_nState is 0 when empty, 1 with a picture awaiting
// conversion and 2 once a bitmap is held. The memory DC must exist before converting or drawing.
// This global borrows one image's palette and owns nothing.
CPalette* g_pSharedImagePalette = nullptr;

namespace {

// No picture of the system comes near these; they keep every size below
// overflow and a bad length from asking for gigabytes.
constexpr int kMaxSide = 8192;
constexpr size_t kMaxImageBytes = size_t{64} << 20;
// The file header sits after two bytes of padding so that the info header
// after it is 4-byte aligned.
constexpr size_t kPad = 2;
constexpr size_t kFileHeader = 14;
constexpr size_t kInfoHeader = 40;

using kestrova::load_le16;
using kestrova::load_le32;
void put16(BYTE* p, uint32_t v) { kestrova::store_le16(p, static_cast<uint16_t>(v)); }
void put32(BYTE* p, uint32_t v) { kestrova::store_le32(p, v); }

// Bytes in one DIB row, rounded up to a multiple of four: 5 pixels of 24 bits are 120 bits, (120 +
// 31) / 32 = 4 with the remainder dropped, so 16 bytes.
int stride_of(int width, int bits) { return ((width * bits + 31) / 32) * 4; }

// The "BM" file header of a picture whose info header, table and rows
// follow it: `total` bytes in all, rows at `offset` from the file's start.
void write_file_header(BYTE* p, size_t total, size_t offset) {
    p[0] = 'B';
    p[1] = 'M';
    put32(p + 2, static_cast<uint32_t>(total));
    put32(p + 6, 0);
    // The offset is counted from the 'B', not from the padding before it, so ValidatePicture adds
    // kPad when it reads it back.
    put32(p + 10, static_cast<uint32_t>(offset));
}

// The colour entries the palette is made of: 2^bits for 1, 4 and 8 bits,
// replaced by a non-zero biClrUsed (capped at 2^bits for those depths).
DWORD colour_count(const BITMAPINFOHEADER& h) {
    DWORD n = h.biBitCount <= 8 ? (DWORD{1} << h.biBitCount) : 0;
    // With 4 bits, a biClrUsed of 0 gives 16 entries, 10 gives 10 and 300 is cut to 16. Above 8
    // bits the value is taken as it stands, so ValidatePicture must still compare it with the
    // bytes present.
    if (h.biClrUsed != 0) n = h.biBitCount <= 8 && h.biClrUsed > n ? n : h.biClrUsed;
    return n;
}

bool is_black(const RGBQUAD& c) { return c.rgbRed == 0 && c.rgbGreen == 0 && c.rgbBlue == 0; }
bool is_rgb(const RGBQUAD& c, BYTE r, BYTE g, BYTE b) { return c.rgbRed == r && c.rgbGreen == g && c.rgbBlue == b; }

bool is_int_resource(LPCTSTR name) { return (reinterpret_cast<uintptr_t>(name) >> 16) == 0; }
// The order of the tests matters: an integer resource is a small number carried in a pointer, so
// only a value that is neither null nor an integer may be dereferenced to look for an empty
// string.
bool names_something(LPCTSTR name) { return name && (is_int_resource(name) || *name); }

// Writes the id as "#123", the string form in which Windows resource functions accept an integer
// id, so ids and names share one loading path.
CString resource_name_of(UINT id) {
    CString name;
    name.Format("#%u", id);
    return name;
}

// A DC of the whole screen for a draw given no DC.
class ScreenDC {
public:
    ScreenDC() : m_hdc(GetDC(nullptr)) { m_dc.Attach(m_hdc); }
    ~ScreenDC() {
        // The DC came from GetDC and has to go back through ReleaseDC. Detaching first keeps the
        // CDC destructor from deleting a handle it does not own.
        m_dc.Detach();
        ReleaseDC(nullptr, m_hdc);
    }
    CDC* get() { return &m_dc; }

private:
    HDC m_hdc;
    CDC m_dc;
};

}  // namespace

CImage::CImage(BOOL dibMode) : m_bDibMode(dibMode) {}

CImage::CImage(UINT id, UINT maskId) { LoadBitmap(id, maskId, TRUE); }

CImage::~CImage() { Free(); }

// Sharing stores a plain pointer, so an image without a palette sets the global to null. Turning
// sharing off clears the global only if it points at this image's palette; another image's sharing
// is left alone.
void CImage::SetSharedPalette(BOOL share) {
    if (share) g_pSharedImagePalette = m_pPalette.get();
    else if (g_pSharedImagePalette == m_pPalette.get()) g_pSharedImagePalette = nullptr;
}

// Returns the image to its empty state, and can be called on one that is already empty. The
// loaders call it first, so a load that fails does not leave the previous picture in place.
void CImage::Free() {
    ReleaseScreenDC();
    // The shared palette must not outlive the image that owns it.
    if (m_pPalette && g_pSharedImagePalette == m_pPalette.get()) g_pSharedImagePalette = nullptr;
    m_pImage.clear();
    m_pImage.shrink_to_fit();
    m_pInfoHeader = nullptr;
    m_pMemDC.reset();
    m_pOldBitmap = nullptr;
    m_pPalette.reset();
    m_pBitmap.reset();
    m_pMaskBitmap.reset();
    m_pSize.reset();
    m_nWidth = m_nHeight = m_nBitsPerPixel = m_nBytesPerLine = 0;
    m_nState = 0;
    m_nPaletteKind = 0;
}

void CImage::CreateMemoryDC() {
    m_pMemDC = std::make_unique<CDC>();
    m_pMemDC->CreateCompatibleDC(nullptr);
}

// Forgets the picture being converted; what was already converted stays.
void CImage::DropPicture() {
    m_pImage.clear();
    m_pImage.shrink_to_fit();
    m_pInfoHeader = nullptr;
    m_nWidth = m_nHeight = m_nBitsPerPixel = m_nBytesPerLine = 0;
    // A mask that fails to load after its picture ends up here too: the bitmap already made keeps
    // the state at 2, and without one the image counts as empty.
    m_nState = m_pBitmap ? 2 : 0;
}

// Loading from files.

void CImage::LoadFile(const CString& path, const CString& maskPath, BOOL useShared) {
    Free();
    CreateMemoryDC();
    if (!maskPath.IsEmpty()) {
        // A pair is converted under one screen DC; a mask without its
        // picture would draw nothing, so it is read only after the picture.
        if (ReadImageFile(path, m_pBitmap, kPictureOfPair, TRUE))
            ReadImageFile(maskPath, m_pMaskBitmap, kMaskOfPair, TRUE);
        ReleaseScreenDC();  // also when the mask could not be read
    } else {
        ReadImageFile(path, m_pBitmap, kPictureAlone, useShared);
    }
    if (!m_pBitmap) Free();
}

// Reads a whole file, turns it into a padded BMP in m_pImage and converts that into `out`.
// Exceptions raised while reading are absorbed here, so the caller learns of failure only through
// the false result. On entry m_nState is 0, or 2 when the mask of a pair follows its picture; it
// becomes 1 only if a converter succeeds, and that is what the test after the try block relies on.
bool CImage::ReadImageFile(const CString& path, std::unique_ptr<CBitmap>& out, Mode mode, BOOL useShared) {
    try {
        CFile file(path, CFile::modeRead | CFile::shareDenyWrite);
        DWORD length = file.GetLength();
        // The format test below reads two bytes, so shorter files are refused. The upper limit is
        // checked before the buffer is allocated.
        if (length <= 2 || length > kMaxImageBytes) AfxThrowFileException(CFileException::invalidFile, -1, path);
        m_pImage.assign(kPad + length, 0);
        if (file.Read(m_pImage.data() + kPad, length) != length)
            AfxThrowFileException(CFileException::endOfFile, -1, path);
        const BYTE* start = m_pImage.data() + kPad;
        if (start[0] == 'B' && start[1] == 'M') {
            if (NormaliseBmp(length)) m_nState = 1;
        } else if (start[0] == 0x0A && start[1] == 0x05) {
            if (ConvertPcxToBmp(length)) m_nState = 1;
        } else {
            AfxThrowFileException(CFileException::invalidFile, -1, path);
        }
    } catch (CFileException* raw) {
        CaughtException<CFileException> e(raw);
    } catch (CMemoryException* raw) {
        CaughtException<CMemoryException> e(raw);
    } catch (std::bad_alloc&) {
    }
    if (m_nState != 1 || !ValidatePicture(kPad + kFileHeader, true)) {
        DropPicture();
        return false;
    }
    ConvertPicture(out, mode, useShared, mode == kMaskOfPair);
    return out != nullptr;
}

// Rebuilds the file in m_pImage so that the rows directly follow the table, which lets
// ValidatePicture find them by either of its two rules. With 256 table entries the rows start at
// 14 + 40 + 1024 = 1078. On a fault m_pImage is left as it was and the caller drops it.
bool CImage::NormaliseBmp(size_t fileLength) {
    // DIB mode finds the rows right after the colour table, whatever the
    // file header's pixel offset says.
    kestrova::bmp::Picture picture;
    if (kestrova::bmp::read(m_pImage.data() + kPad, fileLength, picture,
                            m_bDibMode ? kestrova::bmp::RowsAt::after_table : kestrova::bmp::RowsAt::pixel_offset) !=
        kestrova::bmp::Fault::none)
        return false;
    // Converted as a 40-byte header with its table and the decoded rows after it.
    const size_t tableBytes = 4 * picture.table.size();
    const size_t pixelOffset = kFileHeader + kInfoHeader + tableBytes;
    std::vector<BYTE> bmp(kPad + pixelOffset + picture.rows.size(), 0);
    BYTE* file = bmp.data() + kPad;
    write_file_header(file, pixelOffset + picture.rows.size(), pixelOffset);
    std::memcpy(file + kFileHeader, &picture.header, kInfoHeader);
    if (tableBytes) std::memcpy(file + kFileHeader + kInfoHeader, picture.table.data(), tableBytes);
    std::memcpy(file + pixelOffset, picture.rows.data(), picture.rows.size());
    m_pImage.swap(bmp);
    return true;
}

// Builds a complete BMP beside the PCX data and swaps it into m_pImage only at the end, because
// `pcx` points into the old buffer throughout.
bool CImage::ConvertPcxToBmp(size_t fileLength) {
    const BYTE* pcx = m_pImage.data() + kPad;
    if (fileLength < 128) return false;
    int bits = pcx[3];
    int planes = pcx[65];
    // The header holds inclusive corner coordinates, hence the + 1: columns 0 to 639 make a width
    // of 640. Corners in the wrong order give zero or less and are refused below.
    int width = static_cast<int16_t>(load_le16(pcx + 8)) - static_cast<int16_t>(load_le16(pcx + 4)) + 1;
    int height = static_cast<int16_t>(load_le16(pcx + 10)) - static_cast<int16_t>(load_le16(pcx + 6)) + 1;
    int bytesPerLine = static_cast<int16_t>(load_le16(pcx + 66));
    // Only single-plane pictures of depths a bitmap has are converted.
    if (planes != 1 || (bits != 1 && bits != 4 && bits != 8)) return false;
    if (width <= 0 || width > kMaxSide || height <= 0 || height > kMaxSide) return false;
    // An encoded line must hold at least the visible pixels: 100 pixels of 4 bits need 400 bits,
    // so 50 bytes or more per line. The comparison is in bits to avoid rounding.
    if (bytesPerLine <= 0 || int64_t{bytesPerLine} * 8 < int64_t{width} * bits) return false;
    m_nWidth = static_cast<int16_t>(width);
    m_nHeight = static_cast<int16_t>(height);
    m_nBitsPerPixel = static_cast<int16_t>(bits);
    // DecodePcx takes the line length and height from these members, so they must be set before it
    // is called.
    m_nBytesPerLine = static_cast<int16_t>(bytesPerLine);

    const int colours = 1 << bits;
    size_t encodedEnd = fileLength;
    if (colours == 256) {
        // A 256-colour map takes the last 769 bytes: a 0x0C marker and 256 entries of 3 bytes. The
        // length test comes first so that the marker's index cannot wrap below zero, and it also
        // keeps encodedEnd at 128 or more for the subtraction at the decode call.
        if (fileLength < 128 + 769 || pcx[fileLength - 769] != 0x0C) return false;
        // The encoded rows end where the marker begins; otherwise the map could be decoded as
        // pixels.
        encodedEnd = fileLength - 769;
    }
    const int stride = stride_of(width, bits);
    const size_t rowBytes = static_cast<size_t>(stride) * static_cast<size_t>(height);
    const size_t pixelOffset = kFileHeader + kInfoHeader + 4 * static_cast<size_t>(colours);
    std::vector<BYTE> bmp(kPad + pixelOffset + rowBytes, 0);
    BYTE* file = bmp.data() + kPad;
    write_file_header(file, pixelOffset + rowBytes, pixelOffset);
    BYTE* info = file + kFileHeader;
    put32(info, kInfoHeader);
    put32(info + 4, static_cast<uint32_t>(width));
    put32(info + 8, static_cast<uint32_t>(height));
    put16(info + 12, 1);
    put16(info + 14, static_cast<uint32_t>(bits));
    put32(info + 16, BI_RGB);
    // A non-zero biClrUsed makes ConvertPicture build a palette for 1-bit and 4-bit pictures too,
    // not just for 8-bit ones.
    put32(info + 32, static_cast<uint32_t>(colours));
    put32(info + 36, static_cast<uint32_t>(colours));
    BYTE* table = info + kInfoHeader;
    for (int i = 0; i < colours; ++i) {
        BYTE r, g, b;
        if (colours == 256) {
            const BYTE* t = pcx + fileLength - 768 + 3 * i;
            r = t[0], g = t[1], b = t[2];
        } else if (colours == 16) {
            const BYTE* t = pcx + 16 + 3 * i;
            r = t[0], g = t[1], b = t[2];
        } else {
            // Two colours carry no map in the file: black and white.
            r = g = b = i ? 255 : 0;
        }
        // Bitmap tables store blue, green, red and a reserved byte, the reverse of the file's
        // order. The reserved byte stays at the zero the buffer was filled with.
        table[4 * i] = b;
        table[4 * i + 1] = g;
        table[4 * i + 2] = r;
    }
    DecodePcx(pcx + 128, encodedEnd - 128, stride, file + pixelOffset);
    m_pImage.swap(bmp);
    return true;
}

void CImage::DecodePcx(const BYTE* data, size_t length, int stride, BYTE* rows) const {
    DecodePcxLine(m_nBytesPerLine, m_nHeight, stride, rows, data, length);
}

// Loading from a picture sub-storage.

void CImage::LoadFromStorage(StorageStack* stack, const CString& name, BOOL useShared) {
    Free();
    if (!stack) return;
    StorageStack picture;
    if (!picture.OpenStorageOf(*stack, name, FALSE, FALSE)) return;
    try {
        CStream header, rows;
        header.OpenStream(picture.GetTop(), "BITMAPINFO", FALSE);
        rows.OpenStream(picture.GetTop(), "DONNEES", FALSE);
        DWORD headerLength = header.GetLength(), rowsLength = rows.GetLength();
        // A header with at most a full 256-entry table; rows of at most the image limit.
        if (headerLength < kInfoHeader || headerLength > kInfoHeader + 4 * 256 || rowsLength > kMaxImageBytes) return;
        size_t total = kFileHeader + headerLength + rowsLength;
        m_pImage.assign(kPad + total, 0);
        BYTE* file = m_pImage.data() + kPad;
        // The rows are declared to start right after the header stream, at 14 + headerLength; a
        // stream of 40 + 1024 bytes puts them at 1078.
        write_file_header(file, total, kFileHeader + headerLength);
        if (header.Read(file + kFileHeader, headerLength) != headerLength) return DropPicture();
        if (rows.Read(file + kFileHeader + headerLength, rowsLength) != rowsLength) return DropPicture();
    } catch (CFileException* raw) {
        CaughtException<CFileException> e(raw);
        return DropPicture();
    } catch (std::bad_alloc&) {
        return DropPicture();
    }
    m_nState = 1;
    CreateMemoryDC();
    if (!ValidatePicture(kPad + kFileHeader, true)) return Free();
    ConvertPicture(m_pBitmap, kPictureAlone, useShared, false);
    if (!m_pBitmap) Free();
}

// Loading from resources.

void CImage::LoadBitmap(UINT id, UINT maskId, BOOL useShared) {
    CString name = resource_name_of(id);
    CString maskName = maskId ? resource_name_of(maskId) : CString();
    LoadBitmap(name.GetString(), maskId ? maskName.GetString() : nullptr, useShared);
}

// Outside DIB mode the system's bitmap loader does the work, so no palette is built and useShared
// has no effect. The mask is loaded into a local first and joins the image only after the picture
// succeeded; if the picture fails, the mask is destroyed on return.
void CImage::LoadBitmap(LPCTSTR name, LPCTSTR maskName, BOOL useShared) {
    Free();
    std::unique_ptr<CBitmap> mask;
    if (names_something(maskName)) {
        mask = std::make_unique<CBitmap>();
        if (!mask->LoadBitmap(maskName)) mask.reset();  // a mask that fails to load is dropped
    }
    if (m_bDibMode) {
        CreateMemoryDC();
        if (!LoadResource(name, m_pBitmap, kPictureAlone, useShared)) return Free();
        m_pMaskBitmap = std::move(mask);
        return;
    }
    auto picture = std::make_unique<CBitmap>();
    if (!picture->LoadBitmap(name)) return;
    // Ownership of both bitmaps passes to SetBitmaps here, so neither may be touched afterwards.
    SetBitmaps(picture.release(), mask.release());
}

// Copies a packed DIB resource into m_pImage and converts it. The info header is at offset 0,
// without padding or file header, which is what the arguments to ValidatePicture say.
bool CImage::LoadResource(LPCTSTR name, std::unique_ptr<CBitmap>& out, Mode mode, BOOL useShared) {
    std::vector<uint8_t> dib = kestrova::find_bitmap_resource(nullptr, name);
    if (dib.empty()) return false;
    // A resource is a packed DIB: no file header, its rows after the table.
    m_pImage.assign(dib.begin(), dib.end());
    m_nState = 1;
    if (!ValidatePicture(0, false)) {
        DropPicture();
        return false;
    }
    ConvertPicture(out, mode, useShared, false);
    return out != nullptr;
}

void CImage::SetBitmaps(CBitmap* image, CBitmap* mask) {
    // Both pointers are owned from the first statement, so the early returns below delete them.
    // The caller gives them up even when the image ends up empty.
    std::unique_ptr<CBitmap> picture(image), maskBitmap(mask);
    Free();
    if (!picture || !picture->GetSafeHandle()) return;
    BITMAP bm{};
    if (!picture->GetBitmap(&bm)) return;
    CreateMemoryDC();
    m_pBitmap = std::move(picture);
    if (maskBitmap && maskBitmap->GetSafeHandle()) m_pMaskBitmap = std::move(maskBitmap);
    m_pSize = std::make_unique<SIZE>(SIZE{bm.bmWidth, bm.bmHeight});
    m_nState = 2;
}

// Conversion.

bool CImage::ValidatePicture(size_t infoOffset, bool hasFileHeader) {
    const size_t total = m_pImage.size();
    if (infoOffset + kInfoHeader > total) return false;
    BITMAPINFOHEADER h;
    std::memcpy(&h, m_pImage.data() + infoOffset, sizeof h);
    if (h.biSize != kInfoHeader || h.biPlanes != 1 || h.biCompression != BI_RGB) return false;
    switch (h.biBitCount) {
        case 1: case 4: case 8: case 16: case 24: case 32: break;
        default: return false;
    }
    // A negative height marks a top-down picture. Widening before the negation matters because the
    // lowest 32-bit value has no positive counterpart.
    const int64_t height = h.biHeight < 0 ? -int64_t{h.biHeight} : h.biHeight;
    if (h.biWidth <= 0 || h.biWidth > kMaxSide || height == 0 || height > kMaxSide) return false;
    const DWORD entries = colour_count(h);
    const size_t tableEnd = infoOffset + kInfoHeader + 4 * static_cast<size_t>(entries);
    // Dividing the remaining bytes by 4 avoids multiplying an unchecked count. The subtraction
    // cannot wrap, since the first test showed that the header fits.
    if (entries > (total - infoOffset - kInfoHeader) / 4) return false;
    size_t rowsOffset = tableEnd;
    if (hasFileHeader && !m_bDibMode) {
        const size_t pixelOffset = load_le32(m_pImage.data() + kPad + 10);
        if (pixelOffset < kFileHeader + kInfoHeader || pixelOffset > total) return false;
        rowsOffset = kPad + pixelOffset;
    }
    const size_t rowBytes = static_cast<size_t>(stride_of(h.biWidth, h.biBitCount)) * static_cast<size_t>(height);
    // Written as a subtraction after the offset test, so a large row size cannot overflow a sum. A
    // 100 x 50 picture of 4 bits has 52-byte rows and needs 2600 bytes from rowsOffset on.
    if (rowsOffset > total || rowBytes > total - rowsOffset) return false;  // short rows: refused, never read past
    m_pInfoHeader = reinterpret_cast<BITMAPINFO*>(m_pImage.data() + infoOffset);
    m_nTableEntries = entries;
    m_nRowsOffset = rowsOffset;
    return true;
}

// Turns the validated picture into a device bitmap and releases its bytes. The palette comes
// before the bitmap because CreateDdb selects the display palette only when this image has one.
// `h` refers into m_pImage and is dead after DropPicture.
void CImage::ConvertPicture(std::unique_ptr<CBitmap>& out, Mode mode, BOOL useShared, bool keepSize) {
    const BITMAPINFOHEADER& h = m_pInfoHeader->bmiHeader;
    // A mask is drawn through the picture's rectangle: the picture's size stays.
    if (!keepSize || !m_pSize) {
        const LONG height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
        m_pSize = std::make_unique<SIZE>(SIZE{h.biWidth, height});
    }
    // A mask skips this step, as a palette made from its table would replace the picture's.
    if (mode != kMaskOfPair && (h.biClrUsed != 0 || h.biBitCount == 8)) CreatePalette(useShared);
    CreateDdb(out, mode);
    DropPicture();
}

void CImage::CreatePalette(BOOL useShared) {
    if (m_nState != 1 || !m_pInfoHeader) return;
    // Sharing ends before the old palette is destroyed, or the global would be left pointing at
    // freed memory. The new palette is not shared until SetSharedPalette is called again.
    if (m_pPalette && g_pSharedImagePalette == m_pPalette.get()) g_pSharedImagePalette = nullptr;
    m_pPalette.reset();
    m_nPaletteKind = 1;
    const RGBQUAD* table = m_pInfoHeader->bmiColors;
    const DWORD tableEntries = m_nTableEntries;
    // A table may have more than 256 entries when a deep picture states a large biClrUsed; the
    // palette takes the first 256.
    const int count = tableEntries == 0 ? 256 : static_cast<int>(tableEntries > 256 ? 256 : tableEntries);
    // The kinds look at entries the table actually has.
    if (tableEntries > 245 && is_black(table[243]) && is_black(table[244]) && is_black(table[245])) {
        m_nPaletteKind = 2;
        if (tableEntries > 248 && is_rgb(table[246], 255, 251, 240) && is_rgb(table[247], 160, 160, 164) &&
            is_rgb(table[248], 128, 128, 128))
            m_nPaletteKind = 3;
    }
    // LOGPALETTE already contains one entry, so 255 more make room for the full 256.
    std::vector<BYTE> storage(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * 255, 0);
    auto* lp = reinterpret_cast<LOGPALETTE*>(storage.data());
    lp->palVersion = 0x300;
    lp->palNumEntries = static_cast<WORD>(count);
    PALETTEENTRY* e = lp->palPalEntry;
    auto from_table = [&](int first, int last) {
        for (int i = first; i < last && static_cast<DWORD>(i) < tableEntries; ++i)
            e[i] = PALETTEENTRY{table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue, 0};
    };
    // Entries 0 to 149 come from this picture and 150 to 255 from the shared palette, 150 + 106 =
    // 256 in all. This applies only to full palettes whose table has the black entries tested
    // above; others keep their own colours throughout.
    if (useShared && g_pSharedImagePalette && count == 256 && m_nPaletteKind >= 2) {
        from_table(0, 150);
        g_pSharedImagePalette->GetPaletteEntries(150, 106, e + 150);
    } else {
        from_table(0, count);
    }
    // Set on borrowed entries as well, so that on realization the system tries to give each one a
    // slot of its own before matching it to an existing colour.
    for (int i = 0; i < count; ++i) e[i].peFlags = PC_NOCOLLAPSE;
    auto palette = std::make_unique<CPalette>();
    if (palette->CreatePalette(lp)) m_pPalette = std::move(palette);
}

// Makes the device bitmap from the rows in m_pImage. A picture alone opens and releases its own
// screen DC; the picture of a pair leaves the DC open with its palette selected, and the mask then
// uses and releases it. Without a memory DC nothing is made and `out` is left untouched.
void CImage::CreateDdb(std::unique_ptr<CBitmap>& out, Mode mode) {
    if (m_nState != 1 && m_nState != 2) return;
    if (!m_pMemDC || !m_pMemDC->GetSafeHdc()) {
        m_pMemDC.reset();
        return;
    }
    if (mode != kMaskOfPair) {
        ReleaseScreenDC();
        m_hScreenDC = GetDC(nullptr);
        if (m_pPalette && g_pDisplayPalette) {
            m_hOldPalette = SelectPalette(m_hScreenDC, static_cast<HPALETTE>(g_pDisplayPalette->GetSafeHandle()), FALSE);
            m_bPaletteSelected = true;
            // Realizing has to come before CreateDIBitmap, which translates the DIB's colours
            // through the palette in force on that DC.
            RealizePalette(m_hScreenDC);
        }
    }
    HDC screen = m_hScreenDC ? m_hScreenDC : GetDC(nullptr);
    const BYTE* rows = m_pImage.data() + m_nRowsOffset;
    HBITMAP made = CreateDIBitmap(screen, &m_pInfoHeader->bmiHeader, CBM_INIT, rows, m_pInfoHeader, DIB_RGB_COLORS);
    // Releases only the temporary DC taken when none was being held; a held one is left to
    // ReleaseScreenDC.
    if (!m_hScreenDC) ReleaseDC(nullptr, screen);
    out.reset();
    if (made) {
        out = std::make_unique<CBitmap>();
        out->Attach(made);
    }
    if (mode != kPictureOfPair) ReleaseScreenDC();
    if (out) m_nState = 2;
}

// Does nothing when no DC is held, so it can be called on every exit path. The previous palette is
// selected back while the DC is still valid, and a separate flag records whether there is one to
// restore.
void CImage::ReleaseScreenDC() {
    if (!m_hScreenDC) return;
    if (m_bPaletteSelected) SelectPalette(m_hScreenDC, m_hOldPalette, FALSE);
    m_bPaletteSelected = false;
    m_hOldPalette = nullptr;
    ReleaseDC(nullptr, m_hScreenDC);
    m_hScreenDC = nullptr;
}

// Drawing.

void CImage::BlitPiece(CDC* dc, int x, int y, int width, int height, int srcX, int srcY) {
    if (m_pMaskBitmap) {
        // Transparent draw: the mask is white where the picture is
        // transparent, and the picture black there.
        m_pOldBitmap = m_pMemDC->SelectObject(m_pMaskBitmap.get());
        dc->BitBlt(x, y, width, height, m_pMemDC.get(), srcX, srcY, SRCAND);
        m_pMemDC->SelectObject(m_pBitmap.get());
        // AND with a white mask pixel keeps the destination and with a black one clears it to 0.
        // XOR with the picture then changes nothing where the picture is black, and puts its
        // colour on the cleared pixels.
        dc->BitBlt(x, y, width, height, m_pMemDC.get(), srcX, srcY, SRCINVERT);
    } else {
        m_pOldBitmap = m_pMemDC->SelectObject(m_pBitmap.get());
        dc->BitBlt(x, y, width, height, m_pMemDC.get(), srcX, srcY, SRCCOPY);
    }
    // Only the first SelectObject result is kept, being the DC's original bitmap. Putting it back
    // leaves the image's own bitmaps unselected; GDI will not delete a bitmap that is still
    // selected into a DC.
    if (m_pOldBitmap) m_pMemDC->SelectObject(m_pOldBitmap);
    m_pOldBitmap = nullptr;
}

// Draws the `source` part of the picture, or all of it when null, with its top left corner at
// `at`, or at (0, 0) when null. The part is not clipped to the picture's size. An empty image
// draws nothing.
void CImage::Draw(CDC* dc, const RECT* source, const POINT* at) {
    if (!IsLoaded() || !m_pMemDC || !m_pSize) return;
    std::unique_ptr<ScreenDC> screen;
    if (!dc) {
        screen = std::make_unique<ScreenDC>();
        dc = screen->get();
    }
    RECT src = source ? *source : RECT{0, 0, m_pSize->cx, m_pSize->cy};
    POINT to = at ? *at : POINT{0, 0};
    BlitPiece(dc, to.x, to.y, src.right - src.left, src.bottom - src.top, src.left, src.top);
}

// Tiles the picture over `area`, cutting the outer cells so that nothing is drawn beyond it. The
// origin shifts the pattern: device x lies at grid x + originX. With a width of 10, an area from 5
// to 25 and originX 3, the grid range is 8 to 28. The pieces are 2 pixels at x 5 from source
// column 8, 10 pixels at x 7 and 8 pixels at x 17, both from column 0.
void CImage::BlitClipped(CDC* dc, const RECT* area, int originX, int originY) {
    if (!IsLoaded() || !m_pMemDC || !m_pSize || !area) return;
    const int64_t w = m_pSize->cx, h = m_pSize->cy;
    if (w <= 0 || h <= 0 || area->right <= area->left || area->bottom <= area->top) return;
    std::unique_ptr<ScreenDC> screen;
    if (!dc) {
        screen = std::make_unique<ScreenDC>();
        dc = screen->get();
    }
    // The area in grid coordinates, where cells have a corner at (0, 0).
    const int64_t left = int64_t{area->left} + originX, top = int64_t{area->top} + originY;
    const int64_t right = int64_t{area->right} + originX, bottom = int64_t{area->bottom} + originY;
    // Rounds down to a multiple of the cell size, also below zero, where plain division would
    // round towards zero. With size 10, 23 gives 20, -3 gives -10 and -10 stays -10. Starting at 0
    // for -3 would leave the first 3 pixels undrawn.
    auto floor_to_cell = [](int64_t v, int64_t size) { return (v >= 0 ? v / size : -((-v + size - 1) / size)) * size; };
    for (int64_t cellTop = floor_to_cell(top, h); cellTop < bottom; cellTop += h) {
        const int64_t partTop = cellTop > top ? cellTop : top;
        const int64_t partBottom = cellTop + h < bottom ? cellTop + h : bottom;
        for (int64_t cellLeft = floor_to_cell(left, w); cellLeft < right; cellLeft += w) {
            const int64_t partLeft = cellLeft > left ? cellLeft : left;
            const int64_t partRight = cellLeft + w < right ? cellLeft + w : right;
            BlitPiece(dc, static_cast<int>(partLeft - originX), static_cast<int>(partTop - originY),
                      static_cast<int>(partRight - partLeft), static_cast<int>(partBottom - partTop),
                      static_cast<int>(partLeft - cellLeft), static_cast<int>(partTop - cellTop));
        }
    }
}
