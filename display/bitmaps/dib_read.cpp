// Reading pictures: BMP files (40-byte and OS/2 headers, uncompressed or
// RLE), 256-colour PCX files, picture streams with raw or SpriteRle rows,
// and bitmap resources. Every size, offset and count in the data is checked
// against what is there before it is used: a bad picture is refused, never
// read past.
#include <algorithm>
#include <iterator>
#include <list>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "display/bitmaps/bmp_file.h"
#include "display/bitmaps/dib.h"
#include "platform/base/byte_order.h"
#include "platform/base/exception_owner.h"
#include "platform/fs/file.h"
#include "platform/fs/mem_file.h"
#include "platform/resources/resource.h"
#include "platform/storage/ole_stream_file.h"
#include "platform/storage/storage_api.h"

namespace {

// Pictures larger than this are refused: no screen of the system is, and
// it keeps |height| x stride far from overflow.
constexpr int kMaxSide = 8192;

using kestrova::load_le16;
using kestrova::load_le32;

int stride_of(int width, int bits) { return ((width * bits + 31) / 32) * 4; }

bool read_exact(CFile* f, void* buf, UINT n) {
    try {
        return f->Read(buf, n) == n;
    } catch (CFileException* raw) {
        CaughtException<CFileException> e(raw);
        return false;
    }
}

// The rest of a file from where it stands, for the BMP reader.
std::vector<BYTE> read_rest(CFile* f) {
    const DWORD start = f->GetPosition();
    const DWORD length = f->GetLength();
    std::vector<BYTE> bytes(length > start ? length - start : 0);
    if (!bytes.empty() && !read_exact(f, bytes.data(), static_cast<UINT>(bytes.size()))) bytes.clear();
    return bytes;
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
    } catch (CMemoryException* raw) {
        CaughtException<CMemoryException> e(raw);
        status = DIB_NO_MEMORY;
    } catch (std::bad_alloc&) {
        status = DIB_NO_MEMORY;
    } catch (CFileException* raw) {
        CaughtException<CFileException> e(raw);
        status = DIB_FILE_ERROR;
    }
    return FALSE;
}

// A 12-byte OS/2 header (16-bit unsigned width and height) as a 40-byte one.
BITMAPINFOHEADER from_core_header(const BYTE* p) {
    BITMAPINFOHEADER h{};
    h.biSize = 40;
    h.biWidth = load_le16(p + 4);
    h.biHeight = load_le16(p + 6);
    h.biPlanes = load_le16(p + 8);
    h.biBitCount = load_le16(p + 10);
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
        const std::vector<BYTE> bytes = read_rest(file);
        kestrova::bmp::Picture picture;
        if (kestrova::bmp::read(bytes.data(), bytes.size(), picture) != kestrova::bmp::Fault::none) throw Failure{};
        const BITMAPINFOHEADER& h = picture.header;
        if (static_cast<int>(GetDibColorCount(&h)) != GetColorCount()) throw Failure{};
        const bool indexed = h.biBitCount <= 8;
        o.info = AllocDib(40 + 4 * (indexed ? 256 : 0));
        if (!o.info) AfxThrowMemoryException();
        std::memcpy(o.info, &h, 40);
        // A table shorter than the depth's leaves the other entries black.
        if (indexed && !picture.table.empty())
            std::memcpy(o.info->bmiColors, picture.table.data(), 4 * picture.table.size());
        o.bits = new (std::nothrow) BYTE[picture.rows.size()];
        if (!o.bits) AfxThrowMemoryException();
        std::memcpy(o.bits, picture.rows.data(), picture.rows.size());
        o.size = picture.rows.size();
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
        int xmin = static_cast<int16_t>(load_le16(ph + 4)), ymin = static_cast<int16_t>(load_le16(ph + 6));
        int xmax = static_cast<int16_t>(load_le16(ph + 8)), ymax = static_cast<int16_t>(load_le16(ph + 10));
        int planes = ph[65];
        int bpl = static_cast<int16_t>(load_le16(ph + 66));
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
    bool core = load_le32(res.data()) == 12;
    size_t header_size = core ? 12 : 40;
    if (!core && (load_le32(res.data()) != 40 || res.size() < 40)) {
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
    // The wrapper owns the reference it is given; the caller keeps its own.
    COleStreamFile f(stream);
    stream->AddRef();
    try {
        CDib* d = CreateDibForBitCount(&f);
        return d;
    } catch (CFileException* raw) {
        CaughtException<CFileException> e(raw);
    } catch (CMemoryException* raw) {
        CaughtException<CMemoryException> e(raw);
    }
    return nullptr;
}

namespace {

// A picture decoded from a stream whose bytes never change, kept with a weak
// reference to those bytes: it serves while they live (the same screen
// shown again), and goes with them.
struct KeptPicture {
    std::weak_ptr<const std::vector<BYTE>> bytes;
    std::vector<BYTE> header;  // the header and table, as the picture's class reads them
    CString path;
    std::vector<BYTE> rows;    // as stored, before the rows are turned
};

constexpr size_t kKeptPictures = 6;
constexpr size_t kKeptRowBytes = 8 << 20;

std::mutex g_keptMutex;
std::list<KeptPicture> g_kept;  // most recently used first

bool same_bytes(const KeptPicture& k, const std::shared_ptr<const std::vector<BYTE>>& bytes) {
    return !k.bytes.owner_before(bytes) && !bytes.owner_before(k.bytes) && k.bytes.lock() == bytes;
}

// The picture made from a header and stored rows, as a bitmap file's.
CDib* picture_from(const std::vector<BYTE>& header, const CString& path, const std::vector<BYTE>& stored) {
    std::vector<BYTE> read = header;
    CMemFile info(read.data(), static_cast<UINT>(read.size()));
    info.SetFilePath(path);
    std::unique_ptr<CDib> d(CreateDibForBitCount(&info));
    if (!d) return nullptr;
    auto rows = std::make_unique_for_overwrite<BYTE[]>(stored.size());
    std::memcpy(rows.get(), stored.data(), stored.size());
    d->AdoptBits(rows.release(), stored.size());
    d->FlipRows();
    return d.release();
}

CDib* kept_picture(const std::shared_ptr<const std::vector<BYTE>>& bytes) {
    std::lock_guard lock(g_keptMutex);
    for (auto it = g_kept.begin(); it != g_kept.end();) {
        if (it->bytes.expired()) {
            it = g_kept.erase(it);
        } else if (same_bytes(*it, bytes)) {
            g_kept.splice(g_kept.begin(), g_kept, it);
            return picture_from(it->header, it->path, it->rows);
        } else {
            ++it;
        }
    }
    return nullptr;
}

void keep_picture(KeptPicture kept) {
    if (kept.rows.size() > kKeptRowBytes) return;
    std::lock_guard lock(g_keptMutex);
    g_kept.push_front(std::move(kept));
    size_t total = 0;
    for (auto it = g_kept.begin(); it != g_kept.end();) {
        total += it->rows.size();
        if (it != g_kept.begin() && (total > kKeptRowBytes || it->bytes.expired() ||
                                     static_cast<size_t>(std::distance(g_kept.begin(), it)) >= kKeptPictures))
            it = g_kept.erase(it);
        else
            ++it;
    }
}

// CreateDibFromImage; a bitmap file's header and rows also go to `keep`.
CDib* decode_image(CFile* file, KeptPicture* keep) {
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
        kestrova::bmp::Picture picture;
        {
            const std::vector<BYTE> bytes = read_rest(file);
            switch (kestrova::bmp::read(bytes.data(), bytes.size(), picture)) {
                case kestrova::bmp::Fault::none: break;
                case kestrova::bmp::Fault::unknown_depth: throw_picture(file, ": Unknown number of colors");
                case kestrova::bmp::Fault::unsupported:
                case kestrova::bmp::Fault::bad_runs: throw_picture(file, ": Format not supported");
                case kestrova::bmp::Fault::truncated:
                case kestrova::bmp::Fault::bad_header: return nullptr;
            }
        }
        // The picture's class reads the header and table as a picture stream's
        // (room for a whole table: a class may read more entries than are stored).
        std::vector<BYTE> header(40 + 4 * std::max<size_t>(picture.table.size(), 256));
        std::memcpy(header.data(), &picture.header, 40);
        if (!picture.table.empty()) std::memcpy(header.data() + 40, picture.table.data(), 4 * picture.table.size());
        d.reset(picture_from(header, file->GetFilePath(), picture.rows));
        if (d && keep) {
            keep->header = std::move(header);
            keep->path = file->GetFilePath();
            keep->rows = std::move(picture.rows);
        }
        return d.release();
    } catch (CFileException* raw) {
        CaughtException<CFileException> e(raw);
    } catch (CMemoryException* raw) {
        CaughtException<CMemoryException> e(raw);
    } catch (std::bad_alloc&) {
    }
    return nullptr;
}

}  // namespace

CDib* CreateDibFromImage(CFile* file) { return decode_image(file, nullptr); }

// A stream of a file opened read-only is decoded once while its bytes live.
CDib* CreateDibFromImageStream(IStream* stream) {
    if (!stream) return nullptr;
    std::shared_ptr<const std::vector<BYTE>> bytes = kestrova::storage::unchanging_bytes(stream);
    if (bytes) {
        try {
            if (CDib* kept = kept_picture(bytes)) return kept;
        } catch (CMemoryException* raw) {
            CaughtException<CMemoryException> e(raw);
            return nullptr;
        } catch (std::bad_alloc&) {
            return nullptr;
        }
    }
    stream->AddRef();  // the wrapper releases it; the caller keeps its own
    COleStreamFile f(stream);
    KeptPicture keep;
    CDib* d = decode_image(&f, bytes ? &keep : nullptr);
    if (d && bytes && !keep.rows.empty()) {
        keep.bytes = bytes;
        keep_picture(std::move(keep));
    }
    return d;
}

CDib* CreateDibFromFile(LPCTSTR path) {
    CFile f;
    auto error = std::make_unique<CFileException>();
    if (!f.Open(path, CFile::modeRead | CFile::shareDenyWrite, error.get())) throw error.release();
    return CreateDibFromImage(&f);
}
