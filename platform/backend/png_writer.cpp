/*
 * Builds a PNG in memory and stores it through a temporary file. encode_png() lays out the raw
 * rows, deflates them with zlib and wraps the result in IHDR, IDAT and IEND chunks by way of
 * put_chunk(). An empty string is its failure result, which write_png() turns into false before
 * touching the disk.
 */
#include "platform/backend/png_writer.h"

#include <zlib.h>

#include <cstdio>
#include <fstream>

namespace kestrova::display {

namespace {
// PNG numbers have their high byte first: 640 becomes 00 00 02 80.
void put_u32(std::string& out, uint32_t v) {
    out.push_back(static_cast<char>(v >> 24));
    out.push_back(static_cast<char>(v >> 16));
    out.push_back(static_cast<char>(v >> 8));
    out.push_back(static_cast<char>(v));
}

// The length counts the data alone, while the checksum covers the type and the data, which is why
// the two are joined in body first.
void put_chunk(std::string& out, const char type[4], const std::string& data) {
    put_u32(out, static_cast<uint32_t>(data.size()));
    std::string body(type, 4);
    body += data;
    out += body;
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
    put_u32(out, static_cast<uint32_t>(crc));
}
}  // namespace

std::string encode_png(const RgbFrame& frame) {
    // Rows of a filter byte (none) and the pixels' bytes, written through
    // plain pointers: every shot of a step script is one, and a call for
    // each byte made the encoding most of a tour in the sanitiser's tree.
    const size_t width = frame.width > 0 ? static_cast<size_t>(frame.width) : 0;
    // A frame with fewer pixels than its size claims is refused, as the loop below would read past
    // the end of the vector; surplus pixels are ignored.
    if (frame.height < 0 || frame.pixels.size() < width * static_cast<size_t>(frame.height)) return {};
    // A 2x2 frame needs 2 * (1 + 6) = 14 bytes.
    std::string raw(static_cast<size_t>(frame.height > 0 ? frame.height : 0) * (1 + width * 3), '\0');
    char* to = raw.data();
    const uint32_t* from = frame.pixels.data();
    for (int y = 0; y < frame.height; ++y) {
        *to++ = 0;
        for (const uint32_t* end = from + width; from != end; ++from) {
            const uint32_t p = *from;
            *to++ = static_cast<char>(p >> 16);
            *to++ = static_cast<char>(p >> 8);
            *to++ = static_cast<char>(p);
        }
    }
    // compressBound gives the worst case to allocate; compress2 then overwrites packed_size with
    // the size really used, and the string is cut to it.
    uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packed_size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packed_size, reinterpret_cast<const Bytef*>(raw.data()),
                  static_cast<uLong>(raw.size()), 6) != Z_OK)
        return {};
    packed.resize(packed_size);

    std::string out("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    put_u32(header, static_cast<uint32_t>(frame.width));
    put_u32(header, static_cast<uint32_t>(frame.height));
    // The explicit length 5 matters: without it the string would end at the first zero byte.
    header += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, no filter set, no interlace
    put_chunk(out, "IHDR", header);
    put_chunk(out, "IDAT", packed);
    put_chunk(out, "IEND", std::string());
    return out;
}

bool write_png(const std::string& path, const RgbFrame& frame) {
    std::string bytes = encode_png(frame);
    if (bytes.empty()) return false;
    std::string temp = path + ".part";
    {
        // The stream lives only in this block, so the file is closed before it is renamed.
        std::ofstream f(temp, std::ios::binary | std::ios::trunc);
        if (!f) return false;
        f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!f) {
            f.close();
            std::remove(temp.c_str());
            return false;
        }
    }
    // The target path is first touched here, so a failure before this point leaves an existing
    // file there as it was.
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

}  // namespace kestrova::display
