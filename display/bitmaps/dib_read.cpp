// Reading pictures: BMP files (40-byte and OS/2 headers, uncompressed or
// RLE), 256-colour PCX files, picture streams with raw or SpriteRle rows,
// and bitmap resources. Every size, offset and count in the data is checked
// against what is there before it is used: a bad picture is refused, never
// read past.
#include <cstring>
#include <memory>
#include <new>

#include "display/bitmaps/dib.h"
#include "platform/base/file.h"
#include "platform/resources/resource.h"
#include "platform/storage/ole_stream_file.h"

namespace {

// Pictures larger than this are refused: no screen of the system is, and
// it keeps |height| x stride far from overflow.
constexpr int kMaxSide = 8192;

uint16_t le16(const BYTE* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t le32(const BYTE* p) { return static_cast<uint32_t>(p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24)); }

int stride_of(int width, int bits) { return ((width * bits + 31) / 32) * 4; }

bool read_exact(CFile* f, void* buf, UINT n) {
    try {
        return f->Read(buf, n) == n;
    } catch (CFileException* e) {
        e->Delete();
        return false;
    }
}

struct Failure {};  // a file error inside a reader: status 3

struct Owned {
    BITMAPINFO* info = nullptr;
    BYTE* bits = nullptr;
    size_t size = 0;  // bytes of rows
    ~Owned() {
        FreeDibHeader(info);
        delete[] bits;
    }
};

[[noreturn]] void throw_picture(CFile* f, const char* what) {
    CString m = f ? f->GetFilePath() : CString();
    m += what;
    throw new CPictureException(m);
}

// The file readers' frame: `build` fills an Owned with a header and rows,
// which `install` takes over only once all of it has been read. A malformed
// or short file gives DIB_FILE_ERROR, a failed allocation DIB_NO_MEMORY,
// and either way the picture keeps what it had.
template <class Build, class Install>
BOOL read_picture(int32_t& status, Build build, Install install) {
    try {
        Owned o;
        build(o);
        o.info->bmiHeader.biSizeImage = static_cast<DWORD>(o.size);
        install(o.info, o.bits, o.size);
        o.info = nullptr;
        o.bits = nullptr;
        return TRUE;
    } catch (Failure&) {
        status = DIB_FILE_ERROR;
    } catch (CMemoryException* e) {
        e->Delete();
        status = DIB_NO_MEMORY;
    } catch (CFileException* e) {
        e->Delete();
        status = DIB_FILE_ERROR;
    }
    return FALSE;
}

// A 12-byte OS/2 header (16-bit unsigned width and height) as a 40-byte one.
BITMAPINFOHEADER from_core_header(const BYTE* p) {
    BITMAPINFOHEADER h{};
    h.biSize = 40;
    h.biWidth = le16(p + 4);
    h.biHeight = le16(p + 6);
    h.biPlanes = le16(p + 8);
    h.biBitCount = le16(p + 10);
    return h;
}

// A copy of `header` with room for `entries` colours, the first `stored` of
// them read from the stream.
BITMAPINFO* copy_header(const BITMAPINFOHEADER* header, DWORD entries, DWORD stored, CFile* stream) {
    BITMAPINFO* info = AllocDib(40 + 4 * static_cast<size_t>(entries));
    if (!info) AfxThrowMemoryException();
    std::memcpy(info, header, 40);
    if (stored && !read_exact(stream, info->bmiColors, 4 * stored)) {
        FreeDibHeader(info);
        AfxThrowFileException(CFileException::endOfFile, -1, stream->GetFilePath());
    }
    return info;
}

// Decodes BI_RLE8/BI_RLE4 rows into bottom-up rows of `stride` bytes.
bool decode_bmp_rle(const BYTE* p, size_t n, int bits, int width, int height, int stride, BYTE* out) {
    int x = 0, y = 0;  // y counts stored rows from the bottom
    auto put = [&](int v) {
        if (x >= width || y >= height) return;
        BYTE* row = out + static_cast<size_t>(y) * stride;
        if (bits == 8) row[x] = static_cast<BYTE>(v);
        else if (x & 1) row[x / 2] = static_cast<BYTE>((row[x / 2] & 0xF0) | (v & 0x0F));
        else row[x / 2] = static_cast<BYTE>((row[x / 2] & 0x0F) | ((v & 0x0F) << 4));
        ++x;
    };
    size_t i = 0;
    while (i + 1 < n) {
        BYTE count = p[i], value = p[i + 1];
        i += 2;
        if (count) {
            for (int k = 0; k < count; ++k) put(bits == 8 ? value : ((k & 1) ? (value & 0x0F) : (value >> 4)));
            continue;
        }
        if (value == 0) {  // end of line
            x = 0;
            ++y;
        } else if (value == 1) {  // end of picture
            return true;
        } else if (value == 2) {  // delta
            if (i + 1 >= n) return false;
            x += p[i];
            y += p[i + 1];
            i += 2;
        } else {  // absolute run, padded to a word
            size_t bytes = bits == 8 ? value : (value + 1u) / 2u;
            if (i + bytes > n) return false;
            for (int k = 0; k < value; ++k) put(bits == 8 ? p[i + k] : ((k & 1) ? (p[i + k / 2] & 0x0F) : (p[i + k / 2] >> 4)));
            i += bytes + (bytes & 1);
        }
        if (y >= height) return true;
    }
    return true;  // data that ends early leaves the rest of the picture black
}

}  // namespace

void DecodePcxLine(int bytes_per_line, int height, int stride, BYTE* rows, const BYTE* data, size_t length) {
    size_t i = 0;
    for (int line = 0; line < height; ++line) {
        // The first decoded line is the top one: the last stored row.
        BYTE* row = rows + static_cast<size_t>(height - 1 - line) * stride;
        int produced = 0;
        while (produced < bytes_per_line && i < length) {
            BYTE b = data[i++];
            int count = 1;
            BYTE value = b;
            if (b >= 0xC0) {
                count = b & 0x3F;
                if (i >= length) return;
                value = data[i++];
            }
            // A run that passes the end of the line is cut there.
            for (int k = 0; k < count && produced < bytes_per_line; ++k, ++produced)
                if (produced < stride) row[produced] = value;
        }
    }
}

void CDib::ReadHeader(const BITMAPINFOHEADER*, CFile* stream) { throw_picture(stream, ": Format not supported"); }

void CDib256::ReadHeader(const BITMAPINFOHEADER* header, CFile* stream) {
    DWORD count = GetDibColorCount(header);
    if (header->biClrUsed > 0 && header->biClrUsed < count) count = header->biClrUsed;
    if (count < 1 || count > 256) throw_picture(stream, ": Format not supported");
    BITMAPINFO* info = copy_header(header, 256, count, stream);
    FreeDibHeader(m_pInfo);
    m_pInfo = info;
}

void CDib2::ReadHeader(const BITMAPINFOHEADER* header, CFile* stream) {
    if (GetDibColorCount(header) != 2) throw_picture(stream, ": Format not supported");
    BITMAPINFO* info = copy_header(header, 256, 2, stream);
    info->bmiColors[0] = RGBQUAD{0, 0, 0, 0};
    info->bmiColors[1] = RGBQUAD{255, 255, 255, 0};
    FreeDibHeader(m_pInfo);
    m_pInfo = info;
}

void CDibDirect::ReadHeader(const BITMAPINFOHEADER* header, CFile* stream) {
    BITMAPINFO* info = copy_header(header, 0, 0, stream);
    FreeDibHeader(m_pInfo);
    m_pInfo = info;
}

BOOL CDib::ReadFile(LPCTSTR path) {
    CFile f;
    if (!f.Open(path, CFile::modeRead | CFile::shareDenyWrite)) {
        m_nStatus = DIB_FILE_ERROR;
        return FALSE;
    }
    return Read(&f);
}

BOOL CDib::Read(CFile* file) {
    BYTE magic[2];
    DWORD start = file->GetPosition();
    if (!read_exact(file, magic, 2)) {
        m_nStatus = DIB_FILE_ERROR;
        return FALSE;
    }
    file->Seek(static_cast<LONG>(start), CFile::begin);
    if (magic[0] == 0x0A && magic[1] == 0x05) return ReadPcx(file);
    if (magic[0] == 'B' && magic[1] == 'M') return ReadBmp(file);
    m_nStatus = DIB_FILE_ERROR;
    return FALSE;
}

BOOL CDib::ReadBmp(CFile* file) {
    auto build = [&](Owned& o) {
        DWORD start = file->GetPosition();
        DWORD length = file->GetLength();
        BYTE fh[14], ih[40];
        if (!read_exact(file, fh, 14) || !read_exact(file, ih, 40)) throw Failure{};
        DWORD off_bits = le32(fh + 10);
        BITMAPINFOHEADER h{};
        DWORD size = le32(ih);
        bool core = false;
        if (size == 40) {
            std::memcpy(&h, ih, 40);
        } else if (size == 12) {
            core = true;
            h = from_core_header(ih);
        } else {
            throw Failure{};
        }
        int64_t height64 = h.biHeight < 0 ? -static_cast<int64_t>(h.biHeight) : h.biHeight;
        if (h.biWidth <= 0 || h.biWidth > kMaxSide || height64 == 0 || height64 > kMaxSide || h.biPlanes != 1) throw Failure{};
        int height = static_cast<int>(height64);
        int bits = h.biBitCount;
        if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) throw Failure{};
        if (static_cast<int>(GetDibColorCount(&h)) != GetColorCount()) throw Failure{};
        bool rle = h.biCompression == BI_RLE8 || h.biCompression == BI_RLE4;
        bool rle_depth_ok = (h.biCompression == BI_RLE8 && bits == 8) || (h.biCompression == BI_RLE4 && bits == 4);
        if (rle && (!rle_depth_ok || h.biHeight < 0)) throw Failure{};
        if (!rle && h.biCompression != BI_RGB) throw Failure{};
        DWORD count = bits <= 8 ? GetDibColorCount(&h) : 0;
        // The table holds biClrUsed entries when that is smaller; the rest stay black.
        DWORD stored = count;
        if (!core && h.biClrUsed > 0 && h.biClrUsed < count) stored = h.biClrUsed;
        o.info = AllocDib(40 + 4 * (bits <= 8 ? 256 : 0));
        if (!o.info) AfxThrowMemoryException();
        std::memcpy(o.info, &h, 40);
        DWORD table_at = start + 14 + (core ? 12 : 40);
        file->Seek(static_cast<LONG>(table_at), CFile::begin);
        if (core) {
            std::vector<BYTE> t(3 * static_cast<size_t>(stored));
            if (!t.empty() && !read_exact(file, t.data(), static_cast<UINT>(t.size()))) throw Failure{};
            for (DWORD i = 0; i < stored; ++i) o.info->bmiColors[i] = RGBQUAD{t[3 * i], t[3 * i + 1], t[3 * i + 2], 0};
        } else if (stored && !read_exact(file, o.info->bmiColors, 4 * stored)) {
            throw Failure{};
        }
        int stride = stride_of(h.biWidth, bits);
        size_t need = static_cast<size_t>(stride) * height;
        if (off_bits < table_at - start || start + static_cast<uint64_t>(off_bits) > length) throw Failure{};
        size_t available = length - (start + off_bits);
        o.bits = new (std::nothrow) BYTE[need]();
        if (!o.bits) AfxThrowMemoryException();
        file->Seek(static_cast<LONG>(start + off_bits), CFile::begin);
        if (rle) {
            std::vector<BYTE> data(available);
            if (!data.empty() && !read_exact(file, data.data(), static_cast<UINT>(data.size()))) throw Failure{};
            if (!decode_bmp_rle(data.data(), data.size(), bits, h.biWidth, height, stride, o.bits)) throw Failure{};
            o.info->bmiHeader.biCompression = BI_RGB;
        } else {
            // Rows shorter than the picture would be read past later: refused.
            if (available < need || !read_exact(file, o.bits, static_cast<UINT>(need))) throw Failure{};
        }
        o.size = need;
    };
    return read_picture(m_nStatus, build, [this](BITMAPINFO* info, BYTE* bits, size_t size) { Install(info, bits, size); });
}

BOOL CDib::ReadPcx(CFile* file) {
    auto build = [&](Owned& o) {
        DWORD start = file->GetPosition();
        DWORD length = file->GetLength();
        BYTE ph[128];
        if (!read_exact(file, ph, 128)) throw Failure{};
        int bpp = ph[3];
        int xmin = static_cast<int16_t>(le16(ph + 4)), ymin = static_cast<int16_t>(le16(ph + 6));
        int xmax = static_cast<int16_t>(le16(ph + 8)), ymax = static_cast<int16_t>(le16(ph + 10));
        int planes = ph[65];
        int bpl = static_cast<int16_t>(le16(ph + 66));
        if (planes != 1 || (bpp != 1 && bpp != 4 && bpp != 8)) throw Failure{};
        int count = 1 << bpp;
        if (count != GetColorCount()) throw Failure{};
        int width = xmax - xmin + 1, height = ymax - ymin + 1;
        if (width <= 0 || width > kMaxSide || height <= 0 || height > kMaxSide) throw Failure{};
        // Lines must hold the picture's pixels.
        if (bpl <= 0 || static_cast<int64_t>(bpl) * 8 < static_cast<int64_t>(width) * bpp) throw Failure{};
        DWORD end = length;
        if (count == 256) {
            if (length < start + 128 + 769) throw Failure{};
            end = length - 769;
        }
        if (end < start + 128) throw Failure{};
        std::vector<BYTE> data(end - (start + 128));
        file->Seek(static_cast<LONG>(start + 128), CFile::begin);
        if (!data.empty() && !read_exact(file, data.data(), static_cast<UINT>(data.size()))) throw Failure{};
        o.info = AllocDib(40 + 4 * 256);
        if (!o.info) AfxThrowMemoryException();
        BITMAPINFOHEADER& h = o.info->bmiHeader;
        h.biSize = 40;
        h.biWidth = width;
        h.biHeight = height;
        h.biPlanes = 1;
        h.biBitCount = static_cast<WORD>(bpp);
        int stride = stride_of(width, bpp);
        size_t need = static_cast<size_t>(stride) * height;
        o.bits = new (std::nothrow) BYTE[need]();
        if (!o.bits) AfxThrowMemoryException();
        DecodePcxLine(bpl, height, stride, o.bits, data.data(), data.size());
        if (count == 2) {
            o.info->bmiColors[0] = RGBQUAD{0, 0, 0, 0};
            o.info->bmiColors[1] = RGBQUAD{255, 255, 255, 0};
        } else if (count == 16) {
            for (int i = 0; i < 16; ++i) o.info->bmiColors[i] = RGBQUAD{ph[16 + 3 * i + 2], ph[16 + 3 * i + 1], ph[16 + 3 * i], 0};
        } else {
            BYTE pal[769];
            file->Seek(static_cast<LONG>(length - 769), CFile::begin);
            if (!read_exact(file, pal, 769) || pal[0] != 0x0C) throw Failure{};
            for (int i = 0; i < 256; ++i) o.info->bmiColors[i] = RGBQUAD{pal[1 + 3 * i + 2], pal[1 + 3 * i + 1], pal[1 + 3 * i], 0};
        }
        o.size = need;
    };
    return read_picture(m_nStatus, build, [this](BITMAPINFO* info, BYTE* bits, size_t size) { Install(info, bits, size); });
}

// Picture streams.

namespace {

bool stream_read_all(IStream* s, BYTE* buf, ULONG n, ULONG* got) {
    *got = 0;
    while (*got < n) {
        ULONG k = 0;
        if (FAILED(s->Read(buf + *got, n - *got, &k)) || k == 0) break;
        *got += k;
    }
    return *got == n;
}

// Reads `size` bytes of the stream into a block the picture takes over; a
// stream that gives fewer leaves the picture's rows as they were.
BOOL adopt_from_stream(CDib& d, IStream* stream, size_t size) {
    BYTE* data = new (std::nothrow) BYTE[size];
    if (!data) {
        d.m_nStatus = DIB_NO_MEMORY;
        return FALSE;
    }
    ULONG got = 0;
    if (!stream_read_all(stream, data, static_cast<ULONG>(size), &got)) {
        delete[] data;
        d.m_nStatus = DIB_FILE_ERROR;
        return FALSE;
    }
    d.AdoptBits(data, size);
    return TRUE;
}

}  // namespace

BOOL CDib::ReadBitsFromStream(IStream* stream) {
    if (!stream || !m_pInfo) return FALSE;
    int bpl = GetBytesPerLine();
    size_t need = static_cast<size_t>(bpl) * GetHeight();
    if (bpl <= 0 || need == 0) return FALSE;
    BYTE* rows = new (std::nothrow) BYTE[need]();
    if (!rows) {
        m_nStatus = DIB_NO_MEMORY;
        return FALSE;
    }
    ULONG got = 0;
    stream_read_all(stream, rows, static_cast<ULONG>(need), &got);  // as many as it gives; the rest stays black
    AdoptBits(rows, need);
    FlipRows();
    return TRUE;
}

BOOL CDib::ReadRaw(IStream* stream) {
    if (!stream || !m_pInfo) return FALSE;
    int bpl = GetBytesPerLine();
    int h = GetHeight();
    if (bpl <= 0 || h <= 0 || GetWidth() > kMaxSide || h > kMaxSide) {
        m_nStatus = DIB_FILE_ERROR;
        return FALSE;
    }
    return adopt_from_stream(*this, stream, static_cast<size_t>(bpl) * h);
}

BOOL CDib::ReadWholeStream(IStream* stream) {
    if (!stream) return FALSE;
    STATSTG st{};
    if (FAILED(stream->Stat(&st, 1 /* STATFLAG_NONAME */))) {
        m_nStatus = DIB_FILE_ERROR;
        return FALSE;
    }
    uint64_t size = st.cbSize.QuadPart;
    // Run-length rows are never longer than twice the raw rows of the largest picture.
    if (size == 0 || size > static_cast<uint64_t>(2) * kMaxSide * kMaxSide) {
        m_nStatus = DIB_FILE_ERROR;
        return FALSE;
    }
    return adopt_from_stream(*this, stream, static_cast<size_t>(size));
}

BOOL CDib::LoadBits(IStream* stream, BOOL rle, BOOL expand) {
    if (!rle) {
        m_bRleData = FALSE;
        m_bRleBits = FALSE;
        return ReadRaw(stream);
    }
    m_bRleData = TRUE;
    if (!ReadWholeStream(stream)) return FALSE;
    if (expand) {
        m_bRleBits = FALSE;
        return ExpandRle();
    }
    m_bRleBits = TRUE;
    return TRUE;
}

BOOL CDib::ExpandRle() {
    if (!m_pInfo || !m_pBits) return FALSE;
    int w = GetWidth(), h = GetHeight(), bpl = GetBytesPerLine();
    if (m_nClassBits != 8 || w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) {
        m_nStatus = DIB_FILE_ERROR;
        return FALSE;
    }
    size_t need = static_cast<size_t>(bpl) * h;
    BYTE* rows = new (std::nothrow) BYTE[need]();
    if (!rows) {
        m_nStatus = DIB_NO_MEMORY;
        return FALSE;
    }
    BYTE fill = m_nTransparent == -1 ? 255 : static_cast<BYTE>(m_nTransparent & 0xFF);
    const BYTE* p = m_pBits;
    size_t n = m_nBitsSize, i = 0;
    // Rows run from the top of the picture down; the writes stay inside the
    // row and the reads inside the stream, whatever the counts say.
    for (int y = 0; y < h && i < n; ++y) {
        BYTE* row = rows + static_cast<size_t>(h - 1 - y) * bpl;
        int x = 0;
        while (i < n) {
            BYTE op = p[i++];
            int count = op & 0x3F;
            int kind = op & 0xC0;
            if (kind == 0x00) {
                x += count;
                break;
            }
            if (kind == 0x40) {
                for (int k = 0; k < count && i < n; ++k, ++x, ++i)
                    if (x < w) row[x] = p[i];
            } else {
                if (i >= n) break;
                BYTE v = kind == 0x80 ? p[i] : fill;
                ++i;
                for (int k = 0; k < count; ++k, ++x)
                    if (x < w) row[x] = v;
            }
        }
    }
    AdoptBits(rows, need);
    m_bRleBits = FALSE;
    return TRUE;
}

// Resources.

namespace {
BOOL load_resource(CDib& d, LPCTSTR name, int bits) {
    std::vector<uint8_t> res = kestrova::find_bitmap_resource(nullptr, name);
    if (res.size() < 12) {
        d.m_nStatus = DIB_RESOURCE_ERROR;
        return FALSE;
    }
    BITMAPINFOHEADER h{};
    bool core = le32(res.data()) == 12;
    size_t header_size = core ? 12 : 40;
    if (!core && (le32(res.data()) != 40 || res.size() < 40)) {
        d.m_nStatus = DIB_RESOURCE_ERROR;
        return FALSE;
    }
    if (core) h = from_core_header(res.data());
    else std::memcpy(&h, res.data(), 40);
    int count = 1 << bits;
    int64_t height64 = h.biHeight < 0 ? -static_cast<int64_t>(h.biHeight) : h.biHeight;
    int height = height64 > kMaxSide ? 0 : static_cast<int>(height64);
    if (h.biBitCount != bits || h.biWidth <= 0 || h.biWidth > kMaxSide || height == 0 || height > kMaxSide ||
        h.biCompression != BI_RGB) {
        d.m_nStatus = DIB_RESOURCE_ERROR;
        return FALSE;
    }
    size_t table = static_cast<size_t>(count) * (core ? 3 : 4);
    int stride = stride_of(h.biWidth, bits);
    size_t need = static_cast<size_t>(stride) * height;
    if (res.size() < header_size + table + need) {
        d.m_nStatus = DIB_RESOURCE_ERROR;
        return FALSE;
    }
    BITMAPINFO* info = AllocDib(40 + 4 * 256);
    BYTE* rows = new (std::nothrow) BYTE[need];
    if (!info || !rows) {
        FreeDibHeader(info);
        delete[] rows;
        d.m_nStatus = DIB_NO_MEMORY;
        return FALSE;
    }
    std::memcpy(info, &h, 40);
    const uint8_t* t = res.data() + header_size;
    for (int i = 0; i < count; ++i)
        info->bmiColors[i] = core ? RGBQUAD{t[3 * i], t[3 * i + 1], t[3 * i + 2], 0} : RGBQUAD{t[4 * i], t[4 * i + 1], t[4 * i + 2], 0};
    std::memcpy(rows, t + table, need);
    d.Destroy();
    d.m_pInfo = info;
    d.m_pBits = rows;
    d.m_bOwnsBits = TRUE;
    d.m_nStatus = DIB_VALID;
    return TRUE;
}
}  // namespace

BOOL CDib2::LoadFromResource(LPCTSTR name) { return load_resource(*this, name, 1) && (m_nBitsSize = static_cast<size_t>(GetBytesPerLine()) * GetHeight()); }
BOOL CDib16::LoadFromResource(LPCTSTR name) { return load_resource(*this, name, 4) && (m_nBitsSize = static_cast<size_t>(GetBytesPerLine()) * GetHeight()); }
BOOL CDib256::LoadFromResource(LPCTSTR name) { return load_resource(*this, name, 8) && (m_nBitsSize = static_cast<size_t>(GetBytesPerLine()) * GetHeight()); }

// Factories.

CDib* CreateDibForBitCount(CFile* stream) {
    BITMAPINFOHEADER h{};
    if (!read_exact(stream, &h, 40)) AfxThrowFileException(CFileException::endOfFile, -1, stream->GetFilePath());
    if (h.biSize != 40) return nullptr;
    std::unique_ptr<CDib> d;
    switch (h.biBitCount) {
        case 1: d = std::make_unique<CDib2>(); break;
        case 4: d = std::make_unique<CDib16>(); break;
        case 8: d = std::make_unique<CDib256>(); break;
        case 16: d = std::make_unique<CDib64K>(); break;
        case 24: d = std::make_unique<CDib24>(); break;
        case 32: d = std::make_unique<CDib32>(); break;
        default: throw_picture(stream, ": Unknown number of colors");
    }
    d->ReadHeader(&h, stream);
    return d.release();
}

CDib* CreateDibFromStream(IStream* stream) {
    if (!stream) return nullptr;
    // The wrapper borrows the caller's reference: made around a stream it
    // does not release it, so no reference of its own is taken.
    COleStreamFile f(stream);
    try {
        CDib* d = CreateDibForBitCount(&f);
        return d;
    } catch (CFileException* e) {
        e->Delete();
    } catch (CMemoryException* e) {
        e->Delete();
    }
    return nullptr;
}

CDib* CreateDibFromImage(CFile* file) {
    std::unique_ptr<CDib> d;
    try {
        file->SeekToBegin();
        BYTE magic[2] = {};
        bool two = read_exact(file, magic, 2);
        file->SeekToBegin();
        if (two && magic[0] == 0x0A && magic[1] == 0x05) {
            d = std::make_unique<CDib256>();
            if (!d->ReadPcx(file)) throw_picture(file, ": Cannot load PCX file");
            return d.release();
        }
        if (!two || magic[0] != 'B' || magic[1] != 'M') throw_picture(file, ": File type unknown");
        BYTE fh[14];
        if (!read_exact(file, fh, 14)) return nullptr;
        d.reset(CreateDibForBitCount(file));
        if (!d) return nullptr;
        DWORD off = le32(fh + 10);
        DWORD length = file->GetLength();
        BITMAPINFOHEADER& h = d->m_pInfo->bmiHeader;
        int height = d->GetHeight();
        if (h.biWidth <= 0 || h.biWidth > kMaxSide || height == 0 || height > kMaxSide || h.biPlanes != 1)
            throw_picture(file, ": Format not supported");
        bool rle_depth_ok = (h.biCompression == BI_RLE8 && h.biBitCount == 8) || (h.biCompression == BI_RLE4 && h.biBitCount == 4);
        if ((h.biCompression == BI_RLE8 || h.biCompression == BI_RLE4) && !rle_depth_ok)
            throw_picture(file, ": Format not supported");
        int stride = d->GetBytesPerLine();
        size_t need = static_cast<size_t>(stride) * height;
        if (off > length) return nullptr;
        std::vector<BYTE> data(length - off);
        file->Seek(static_cast<LONG>(off), CFile::begin);
        if (!data.empty() && !read_exact(file, data.data(), static_cast<UINT>(data.size()))) return nullptr;
        auto rows = std::make_unique<BYTE[]>(need);
        std::memset(rows.get(), 0, need);
        if (h.biCompression == BI_RLE8 || h.biCompression == BI_RLE4) {
            if (h.biHeight < 0 || !decode_bmp_rle(data.data(), data.size(), h.biBitCount, h.biWidth, height, stride, rows.get()))
                throw_picture(file, ": Format not supported");
            h.biCompression = BI_RGB;
        } else if (h.biCompression == BI_RGB) {
            if (data.size() < need) return nullptr;  // short rows: refused, never read past
            std::memcpy(rows.get(), data.data(), need);
        } else {
            throw_picture(file, ": Format not supported");
        }
        d->AdoptBits(rows.release(), need);
        d->FlipRows();
        return d.release();
    } catch (CFileException* e) {
        e->Delete();
    } catch (CMemoryException* e) {
        e->Delete();
    }
    return nullptr;
}

CDib* CreateDibFromImageStream(IStream* stream) {
    if (!stream) return nullptr;
    COleStreamFile f(stream);  // borrows the caller's reference, as above
    return CreateDibFromImage(&f);
}

CDib* CreateDibFromFile(LPCTSTR path) {
    CFile f;
    CFileException* error = new CFileException;
    if (!f.Open(path, CFile::modeRead | CFile::shareDenyWrite, error)) throw error;
    error->Delete();
    return CreateDibFromImage(&f);
}
