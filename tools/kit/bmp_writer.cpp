/*
 * Lays out an indexed picture as a complete 8-bit BMP in memory: both headers, the colour table,
 * then the padded pixel rows. A palette alone is written as a small sample picture.
 */
#include "tools/kit/bmp_writer.h"

#include "tools/kit/byte_writer.h"

namespace kestrova::kit {

std::vector<uint8_t> write_bmp8(const IndexedPicture& picture, const Palette& palette) {
    // Rows are padded to a multiple of 4 bytes: width 5 gives (5 + 3) & ~3 = 8, so 3 zeros follow
    // each row.
    const uint32_t row_bytes = (static_cast<uint32_t>(picture.width) + 3u) & ~3u;
    const uint32_t image_bytes = row_bytes * static_cast<uint32_t>(picture.height);
    const uint32_t offset = 14 + 40 + 256 * 4;
    ByteWriter w;
    w.text("BM");
    w.u32(offset + image_bytes);
    w.u32(0);
    w.u32(offset);
    w.u32(40);
    w.i32(picture.width);
    w.i32(picture.height);
    w.u16(1);
    w.u16(8);
    w.u32(0);  // BI_RGB
    w.u32(image_bytes);
    w.i32(2835);  // 72 dots per inch
    w.i32(2835);
    w.u32(0);  // biClrUsed: the whole table
    w.u32(0);
    for (const Rgb& c : palette) {
        w.u8(c.b);
        w.u8(c.g);
        w.u8(c.r);
        w.u8(0);
    }
    for (int y = picture.height - 1; y >= 0; --y) {
        for (int x = 0; x < picture.width; ++x) w.u8(picture.at(x, y));
        w.zeros(row_bytes - static_cast<uint32_t>(picture.width));
    }
    // bytes() returns a reference, so without the move the buffer would be copied.
    return std::move(w.bytes());
}

std::vector<uint8_t> write_palette_bmp(const Palette& palette) {
    IndexedPicture p;
    p.width = 16;
    p.height = 16;
    for (int i = 0; i < 256; ++i) p.pixels.push_back(static_cast<uint8_t>(i));
    return write_bmp8(p, palette);
}

}  // namespace kestrova::kit
