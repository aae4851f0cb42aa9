#pragma once
// Screen-layout files: a compound file of storages and streams, and the
// payloads the screens read from it. ScreenFile holds the tree while it is
// put together (paths name elements from the root, "Bouton1/UP/INFO") and
// writes it through the platform's compound-file writer, so the same tree
// always gives the same bytes. Tests use the payload builders to make
// damaged files of their own.
//
// Pictures are written as the readers want them: 8 bits, BI_RGB, a 40-byte
// header, a positive height, the full 256-entry table with biClrUsed 0;
// raw rows bottom-up and exactly |h| x bytes-per-line long, SpriteRle rows
// top row first.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/kit/palette.h"
#include "tools/kit/raster.h"

namespace kestrova::storage {
struct Element;
}

namespace kestrova::kit {

using Bytes = std::vector<uint8_t>;

struct Rect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

class ScreenFile {
public:
    ScreenFile();
    ~ScreenFile();
    ScreenFile(ScreenFile&&) noexcept;
    ScreenFile& operator=(ScreenFile&&) noexcept;

    // Creates the storages on the way; a stream of that path is replaced.
    // Throws std::invalid_argument for a name the format cannot hold (empty,
    // over 31 characters) or a path through a stream.
    void stream(std::string_view path, Bytes bytes);
    void storage(std::string_view path);
    bool has(std::string_view path) const;
    // The bytes of a stream, or nullopt.
    std::optional<Bytes> read(std::string_view path) const;

    // A version 3 compound file (512-byte sectors), times and class ids zero.
    Bytes bytes() const;

private:
    std::unique_ptr<storage::Element> root_;
};

// Payloads (little-endian).
Bytes rect_stream(const Rect& r);                                                   // 16 bytes
Bytes button_info(uint32_t command, int32_t x, int32_t y, uint32_t tooltip_text);  // 16 bytes
Bytes sprite_info(bool animation, int32_t x, int32_t y, bool opaque);              // 10 bytes
struct TextRecord {
    uint32_t control_id = 0;
    uint32_t text_id = 0;  // interface text, 0 none
    Rect rect;
    uint8_t align = 0;  // 0 left, 1 centred, 2 right, 3 justified
    uint8_t spread = 0;
    uint8_t framed = 0;
};
Bytes text_record(const TextRecord& t);  // 27 bytes, "Texte%d"
struct HelpArea {
    Rect rect;
    uint32_t help_id = 0;
};
Bytes mctrl_stream(const std::vector<std::pair<uint32_t, uint32_t>>& control_to_help);
Bytes vrect_stream(const std::vector<HelpArea>& areas);
Bytes bitmap_info(int width, int height, const Palette& palette);  // 40 + 1024 bytes
Bytes raw_rows(const IndexedPicture& picture);
// Runs of the transparent index become transparent runs (when it is given),
// other runs of three or more repeat runs, the rest literals; counts stop at
// 63 and every row ends with a zero skip.
Bytes sprite_rle(const IndexedPicture& picture, std::optional<uint8_t> transparent);
Bytes transparence_stream(uint8_t index);  // 12 bytes: zeros, then 0x010000NN

// Sprite storages at `path` (every element below it is written).
void put_still_sprite(ScreenFile& file, const std::string& path, const IndexedPicture& picture, int x, int y,
                      bool opaque, const Palette& palette);
struct SheetSprite {
    IndexedPicture sheet;  // columns x rows frames, left to right then down
    int columns = 1, rows = 1, fps = 10;
    bool rle = false;
    std::optional<uint8_t> transparent;  // writes TRANSPARENCE
};
void put_sheet_sprite(ScreenFile& file, const std::string& path, const SheetSprite& s, int x, int y,
                      const Palette& palette);
struct Frame {
    IndexedPicture picture;
    int left = 0, top = 0;  // in sprite coordinates
};
struct FrameSetSprite {
    std::vector<Frame> frames;
    int fps = 10;
    bool rle = true;
    std::optional<uint8_t> transparent;
};
// BITMAPINFO gives the first frame's size.
void put_frame_set_sprite(ScreenFile& file, const std::string& path, const FrameSetSprite& s, int x, int y,
                          const Palette& palette);
// A picture storage of a bitmap button: BITMAPINFO and raw DONNEES only.
void put_plain_picture(ScreenFile& file, const std::string& path, const IndexedPicture& picture,
                       const Palette& palette);

}  // namespace kestrova::kit
