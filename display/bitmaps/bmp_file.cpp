#include "display/bitmaps/bmp_file.h"

#include <cstring>

#include "platform/base/byte_order.h"

namespace kestrova::bmp {

namespace {

// Pictures larger than this are refused: no screen of the system is, and
// it keeps height x stride far from overflow.
constexpr int kMaxSide = 8192;
constexpr size_t kFileHeader = 14;

int stride_of(int width, int bits) { return ((width * bits + 31) / 32) * 4; }

}  // namespace

DWORD table_entries(const BITMAPINFOHEADER& h, bool core) {
    if (h.biBitCount > 8) return core ? 0 : h.biClrUsed;
    const DWORD colours = DWORD{1} << h.biBitCount;
    return !core && h.biClrUsed > 0 && h.biClrUsed < colours ? h.biClrUsed : colours;
}

Fault read(const BYTE* data, size_t size, Picture& out, RowsAt rows_at) {
    ByteReader in(data, size);
    in.skip(10);
    const DWORD pixel_offset = in.u32();
    const DWORD info_size = in.u32();
    if (!in.ok()) return Fault::truncated;
    BITMAPINFOHEADER h{};
    const bool core = info_size == 12;
    if (info_size != 40 && !core) return Fault::bad_header;
    if (core) {
        // 16-bit unsigned width and height.
        h.biSize = 40;
        h.biWidth = in.u16();
        h.biHeight = in.u16();
        h.biPlanes = in.u16();
        h.biBitCount = in.u16();
    } else {
        in.seek(kFileHeader);
        in.bytes(&h, sizeof h);
    }
    if (!in.ok()) return Fault::truncated;
    const int bits = h.biBitCount;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return Fault::unknown_depth;
    const int64_t height64 = h.biHeight < 0 ? -static_cast<int64_t>(h.biHeight) : h.biHeight;
    if (h.biWidth <= 0 || h.biWidth > kMaxSide || height64 == 0 || height64 > kMaxSide || h.biPlanes != 1)
        return Fault::unsupported;
    const bool rle = h.biCompression == BI_RLE8 || h.biCompression == BI_RLE4;
    const bool rle_depth_ok = (h.biCompression == BI_RLE8 && bits == 8) || (h.biCompression == BI_RLE4 && bits == 4);
    // Run-length rows always run from the bottom up.
    if (rle && (!rle_depth_ok || h.biHeight < 0)) return Fault::unsupported;
    if (!rle && h.biCompression != BI_RGB) return Fault::unsupported;

    const size_t header_end = kFileHeader + info_size;
    const DWORD entries = table_entries(h, core);
    const size_t entry_size = core ? 3 : 4;
    in.seek(header_end);
    if (entries > in.remaining() / entry_size) return Fault::truncated;
    std::vector<RGBQUAD> table(entries);
    for (RGBQUAD& q : table) {
        q.rgbBlue = in.u8();
        q.rgbGreen = in.u8();
        q.rgbRed = in.u8();
        q.rgbReserved = 0;
        if (!core) in.u8();
    }
    // The one rule for the rows: they start after the headers (they may share
    // bytes with the table) and inside the file.
    size_t rows_offset = in.position();
    if (rows_at == RowsAt::pixel_offset) {
        if (pixel_offset < header_end || pixel_offset > size) return Fault::truncated;
        rows_offset = pixel_offset;
    }
    const int height = static_cast<int>(height64);
    const int stride = stride_of(h.biWidth, bits);
    const size_t need = static_cast<size_t>(stride) * height;
    const size_t available = size - rows_offset;
    std::vector<BYTE> rows;
    if (rle) {
        rows.assign(need, 0);
        if (!decode_rle(data + rows_offset, available, bits, h.biWidth, height, stride, rows.data()))
            return Fault::bad_runs;
        h.biCompression = BI_RGB;
    } else {
        // Rows shorter than the picture would be read past later: refused.
        if (available < need) return Fault::truncated;
        rows.assign(data + rows_offset, data + rows_offset + need);
    }
    out.header = h;
    out.core = core;
    out.table = std::move(table);
    out.rows = std::move(rows);
    out.height = height;
    out.stride = stride;
    return Fault::none;
}

bool decode_rle(const BYTE* p, size_t n, int bits, int width, int height, int stride, BYTE* out) {
    int x = 0, y = 0;  // y counts stored rows from the bottom
    const int row_pixels = stride * 8 / bits;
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
            // A run may cover a row's padding but never passes the end of
            // the stored row: data that says so is not a picture.
            if (x + count > row_pixels) return false;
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
            if (i + bytes > n || x + value > row_pixels) return false;
            for (int k = 0; k < value; ++k) put(bits == 8 ? p[i + k] : ((k & 1) ? (p[i + k / 2] & 0x0F) : (p[i + k / 2] >> 4)));
            i += bytes + (bytes & 1);
        }
        if (y >= height) return true;
    }
    return true;  // data that ends early leaves the rest of the picture black
}

}  // namespace kestrova::bmp
