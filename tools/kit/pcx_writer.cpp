/*
 * Writes an indexed picture as a PCX file: a 128-byte header, the run-length coded lines, then the
 * palette. Each line is encoded by itself from a reused buffer, which keeps runs from crossing
 * lines.
 */
#include "tools/kit/pcx_writer.h"

#include "tools/kit/byte_writer.h"

namespace kestrova::kit {
namespace {

void encode_line(ByteWriter& w, const std::vector<uint8_t>& line) {
    size_t i = 0;
    while (i < line.size()) {
        const uint8_t v = line[i];
        size_t run = 1;
        while (i + run < line.size() && line[i + run] == v && run < 63) ++run;
        // The two top bits mark a count byte, so a lone 0xC8 must go out as C1 C8. A hundred
        // pixels of value 5 become FF 05 E5 05, runs of 63 and 37.
        if (run > 1 || v >= 0xC0) w.u8(0xC0 | static_cast<uint32_t>(run));
        w.u8(v);
        i += run;
    }
}

}  // namespace

std::vector<uint8_t> write_pcx8(const IndexedPicture& picture, const Palette& palette) {
    // Rounded up to even: a width of 57 gives 58, and the spare byte stays 0.
    const int bytes_per_line = (picture.width + 1) & ~1;
    ByteWriter w;
    w.u8(0x0A);
    w.u8(5);
    w.u8(1);
    w.u8(8);
    w.u16(0);  // Xmin, Ymin
    w.u16(0);
    w.u16(static_cast<uint32_t>(picture.width - 1));
    w.u16(static_cast<uint32_t>(picture.height - 1));
    w.u16(72);
    w.u16(72);
    w.zeros(48);  // the 16-colour map, unused at 8 bits
    w.u8(0);
    w.u8(1);  // planes
    w.u16(static_cast<uint32_t>(bytes_per_line));
    w.u16(1);  // colour palette
    w.u16(0);
    w.u16(0);
    w.zeros(54);
    std::vector<uint8_t> line(static_cast<size_t>(bytes_per_line), 0);
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) line[x] = picture.at(x, y);
        encode_line(w, line);
    }
    w.u8(0x0C);
    for (const Rgb& c : palette) {
        w.u8(c.r);
        w.u8(c.g);
        w.u8(c.b);
    }
    return std::move(w.bytes());
}

}  // namespace kestrova::kit
