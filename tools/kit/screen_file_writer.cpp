/*
 * Builds a screen file in memory as a tree of storages and streams addressed by slash-separated
 * paths, and turns the tree into compound file bytes on request. The small encoders each lay out
 * the bytes of one stream and know nothing of the tree. The put functions join the two: they write
 * the streams of one picture or sprite below a given path. The order of fields within a stream is
 * its format, while the put functions' separate streams do not depend on one another's order.
 */
#include "tools/kit/screen_file_writer.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "platform/storage/compound_tree.h"
#include "platform/storage/compound_writer.h"
#include "platform/storage/element_name.h"
#include "platform/storage/storage_interfaces.h"
#include "tools/kit/byte_writer.h"

namespace kestrova::kit {
namespace {

using storage::Element;

// The result has at least one name, which stream() relies on for back(). An empty path, or the
// part after a closing slash, yields an empty name that goes through valid_name like the others.
std::vector<std::u16string> split(std::string_view path) {
    std::vector<std::u16string> names;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        std::u16string name;
        // Each byte becomes one UTF-16 unit. The cast keeps bytes from 0x80 up from being
        // sign-extended: E9 becomes 00E9, not FFE9.
        for (char c : path.substr(start, end - start)) name.push_back(static_cast<unsigned char>(c));
        if (!storage::valid_name(name))
            throw std::invalid_argument("a screen file cannot hold the element name in " + std::string(path));
        names.push_back(std::move(name));
        start = end + 1;
    }
    return names;
}

// Finds the named element below parent or adds it. The parent owns what is added; the pointer
// returned is only for going on from there. The path serves the error message alone.
Element* child(Element* parent, const std::u16string& name, DWORD type, const std::string& path) {
    if (Element* e = parent->find(name)) {
        if (e->type != type) throw std::invalid_argument("a screen file element is both storage and stream: " + path);
        return e;
    }
    auto e = std::make_unique<Element>();
    e->name = name;
    e->type = type;
    return parent->insert(std::move(e));
}

// Gives null when a step is missing or would lead below a stream. Names are still checked by
// split, so has() and read() throw on a name that valid_name refuses.
const Element* walk(const Element* e, std::string_view path) {
    for (const auto& name : split(path)) {
        if (!e || e->type != STGTY_STORAGE) return nullptr;
        e = e->find(name);
    }
    return e;
}

// Rounds a row up to a multiple of four bytes, as bitmap rows require: 160 stays 160, and 161
// becomes 164.
int row_bytes(int width) { return (width + 3) & ~3; }

}  // namespace

ScreenFile::ScreenFile() : root_(std::make_unique<Element>()) {
    root_->name = u"Root Entry";
    root_->type = STGTY_STORAGE;
}
ScreenFile::~ScreenFile() = default;
// The file moved from is left with a null root, so it must be assigned anew before anything is
// added to it or its bytes are taken.
ScreenFile::ScreenFile(ScreenFile&&) noexcept = default;
ScreenFile& ScreenFile::operator=(ScreenFile&&) noexcept = default;

// Creates the storages on the way as needed. Writing to a path again replaces the earlier stream's
// data.
void ScreenFile::stream(std::string_view path, Bytes bytes) {
    auto names = split(path);
    Element* e = root_.get();
    for (size_t i = 0; i + 1 < names.size(); ++i) e = child(e, names[i], STGTY_STORAGE, std::string(path));
    child(e, names.back(), STGTY_STREAM, std::string(path))->data = std::move(bytes);
}

// Makes an element for each step of the path; one that exists already as a storage is kept with
// its contents.
void ScreenFile::storage(std::string_view path) {
    Element* e = root_.get();
    for (const auto& name : split(path)) e = child(e, name, STGTY_STORAGE, std::string(path));
}

bool ScreenFile::has(std::string_view path) const { return walk(root_.get(), path) != nullptr; }

// An empty stream gives an empty value, while a missing element or a storage gives nullopt.
std::optional<Bytes> ScreenFile::read(std::string_view path) const {
    const Element* e = walk(root_.get(), path);
    if (!e || e->type != STGTY_STREAM) return std::nullopt;
    return e->data;
}

Bytes ScreenFile::bytes() const { return storage::write_compound_file(*root_, 9); }

Bytes rect_stream(const Rect& r) {
    ByteWriter w;
    w.i32(r.left);
    w.i32(r.top);
    w.i32(r.right);
    w.i32(r.bottom);
    return std::move(w.bytes());
}

Bytes button_info(uint32_t command, int32_t x, int32_t y, uint32_t tooltip_text) {
    ByteWriter w;
    w.u32(command);
    w.i32(x);
    w.i32(y);
    w.u32(tooltip_text);
    return std::move(w.bytes());
}

// 'A' goes with the sprites that also get a TYPE stream, 'S' with the still ones.
Bytes sprite_info(bool animation, int32_t x, int32_t y, bool opaque) {
    ByteWriter w;
    w.u8(animation ? 'A' : 'S');
    w.i32(x);
    w.i32(y);
    w.u8(opaque ? 1 : 0);
    return std::move(w.bytes());
}

// Two ids, the rectangle and three single bytes: 4 + 4 + 16 + 3, so 27 bytes a record.
Bytes text_record(const TextRecord& t) {
    ByteWriter w;
    w.u32(t.control_id);
    w.u32(t.text_id);
    w.append(rect_stream(t.rect));
    w.u8(t.align);
    w.u8(t.spread);
    w.u8(t.framed);
    return std::move(w.bytes());
}

// The count comes first, so an empty list still gives four bytes. Two pairs make 4 + 2 * 8 = 20.
Bytes mctrl_stream(const std::vector<std::pair<uint32_t, uint32_t>>& control_to_help) {
    ByteWriter w;
    w.u32(static_cast<uint32_t>(control_to_help.size()));
    for (const auto& [control, help] : control_to_help) {
        w.u32(control);
        w.u32(help);
    }
    return std::move(w.bytes());
}

Bytes vrect_stream(const std::vector<HelpArea>& areas) {
    ByteWriter w;
    w.u32(static_cast<uint32_t>(areas.size()));
    for (const auto& a : areas) {
        w.append(rect_stream(a.rect));
        w.u32(a.help_id);
    }
    return std::move(w.bytes());
}

// A BITMAPINFOHEADER of 40 bytes and the colour table. The positive height announces rows from the
// bottom up, as raw_rows writes them. The header describes the unpacked picture even when DONNEES
// is run-length coded; for that, TYPE carries the flag.
Bytes bitmap_info(int width, int height, const Palette& palette) {
    ByteWriter w;
    w.u32(40);
    w.i32(width);
    w.i32(height);
    w.u16(1);
    w.u16(8);
    w.u32(0);  // BI_RGB
    w.u32(static_cast<uint32_t>(row_bytes(width) * height));
    w.i32(2835);
    w.i32(2835);
    w.u32(0);  // biClrUsed: the whole table, which both picture readers agree on
    w.u32(0);
    for (const Rgb& c : palette) {
        // A bitmap's colour table stores blue first and a zero as fourth byte.
        w.u8(c.b);
        w.u8(c.g);
        w.u8(c.r);
        w.u8(0);
    }
    return std::move(w.bytes());
}

Bytes raw_rows(const IndexedPicture& p) {
    ByteWriter w;
    const int pad = row_bytes(p.width) - p.width;
    for (int y = p.height - 1; y >= 0; --y) {
        for (int x = 0; x < p.width; ++x) w.u8(p.at(x, y));
        w.zeros(static_cast<size_t>(pad));
    }
    return std::move(w.bytes());
}

// Packs rows from the top down, unlike raw_rows. The upper two bits of a code give its kind (C0
// transparent, 80 run, 40 literals, 00 end of row) and the lower six a count up to 63. With no
// transparent index, the row 5 5 5 5 7 8 9 9 9 becomes 84 05 42 07 08 83 09 00.
Bytes sprite_rle(const IndexedPicture& p, std::optional<uint8_t> transparent) {
    ByteWriter w;
    for (int y = 0; y < p.height; ++y) {
        int x = 0;
        while (x < p.width) {
            const uint8_t v = p.at(x, y);
            int run = 1;
            while (x + run < p.width && p.at(x + run, y) == v) ++run;
            if (transparent && v == *transparent) {
                for (int left = run; left > 0; left -= 63) {
                    w.u8(0xC0 | std::min(left, 63));
                    w.u8(0);
                }
                x += run;
            } else if (run >= 3) {
                // Longer runs are split: 100 equal pixels give BF v and A5 v, for 63 and 37.
                for (int left = run; left > 0; left -= 63) {
                    w.u8(0x80 | std::min(left, 63));
                    w.u8(v);
                }
                x += run;
            } else {
                // Literals up to the next run of three or a transparent pixel.
                int end = x;
                // The pixel at x is neither transparent nor the start of a run of three, so end
                // moves at least one pixel and the outer loop gets on. A pair of equal pixels
                // stays among the literals.
                while (end < p.width) {
                    const uint8_t u = p.at(end, y);
                    if (transparent && u == *transparent) break;
                    if (end + 2 < p.width && p.at(end + 1, y) == u && p.at(end + 2, y) == u) break;
                    ++end;
                }
                while (x < end) {
                    const int n = std::min(end - x, 63);
                    w.u8(0x40 | n);
                    for (int k = 0; k < n; ++k) w.u8(p.at(x + k, y));
                    x += n;
                }
            }
        }
        w.u8(0x00);  // the row ends; its counts already make the width
    }
    return std::move(w.bytes());
}

Bytes transparence_stream(uint8_t index) {
    ByteWriter w;
    w.zeros(8);
    // The index fills only the low eight bits, so it cannot disturb the bit set above them.
    w.u32(0x01000000u | index);
    return std::move(w.bytes());
}

void put_still_sprite(ScreenFile& file, const std::string& path, const IndexedPicture& picture, int x, int y,
                      bool opaque, const Palette& palette) {
    file.stream(path + "/INFO", sprite_info(false, x, y, opaque));
    put_plain_picture(file, path, picture, palette);
}

void put_plain_picture(ScreenFile& file, const std::string& path, const IndexedPicture& picture,
                       const Palette& palette) {
    file.stream(path + "/BITMAPINFO", bitmap_info(picture.width, picture.height, palette));
    file.stream(path + "/DONNEES", raw_rows(picture));
}

namespace {
// Each field is followed by a dash, the last one too: a packed, transparent sheet of 4 columns and
// 2 rows at 10 frames a second reads MEM-4-2-10-1-1-.
std::string type_text(const char* kind, std::initializer_list<int> fields) {
    std::string t = kind;
    t += '-';
    for (int f : fields) t += std::to_string(f) + "-";
    return t;
}
// The characters alone, with no closing NUL.
Bytes text_bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }
}  // namespace

void put_sheet_sprite(ScreenFile& file, const std::string& path, const SheetSprite& s, int x, int y,
                      const Palette& palette) {
    // Checked before the first stream, so a refused sprite leaves the file as it was.
    if (s.fps < 1 || s.columns < 1 || s.rows < 1) throw std::invalid_argument("a sheet needs fps, columns, rows >= 1");
    file.stream(path + "/INFO", sprite_info(true, x, y, false));
    file.stream(path + "/TYPE", text_bytes(type_text("MEM", {s.columns, s.rows, s.fps, s.rle ? 1 : 0,
                                                             s.transparent ? 1 : 0})));
    file.stream(path + "/BITMAPINFO", bitmap_info(s.sheet.width, s.sheet.height, palette));
    // Tests whether an index is given, not its value, so index 0 can be transparent too. The
    // stream is there exactly when the last field of TYPE is 1.
    if (s.transparent) file.stream(path + "/TRANSPARENCE", transparence_stream(*s.transparent));
    file.stream(path + "/DONNEES", s.rle ? sprite_rle(s.sheet, s.transparent) : raw_rows(s.sheet));
}

void put_frame_set_sprite(ScreenFile& file, const std::string& path, const FrameSetSprite& s, int x, int y,
                          const Palette& palette) {
    if (s.fps < 1 || s.frames.empty()) throw std::invalid_argument("a frame set needs fps >= 1 and a frame");
    file.stream(path + "/INFO", sprite_info(true, x, y, false));
    file.stream(path + "/TYPE", text_bytes(type_text("FIC", {static_cast<int>(s.frames.size()), s.fps,
                                                             s.rle ? 1 : 0, s.transparent ? 1 : 0})));
    // One header and palette serve the whole set, with the size of the first frame; POSITION holds
    // each frame's own rectangle.
    const IndexedPicture& first = s.frames.front().picture;
    file.stream(path + "/BITMAPINFO", bitmap_info(first.width, first.height, palette));
    if (s.transparent) file.stream(path + "/TRANSPARENCE", transparence_stream(*s.transparent));
    for (size_t i = 0; i < s.frames.size(); ++i) {
        const Frame& f = s.frames[i];
        char name[32];
        // Numbers start at IMAGE000 and have at least three digits.
        std::snprintf(name, sizeof name, "IMAGE%03u", static_cast<unsigned>(i));
        const std::string frame = path + "/" + name;
        file.stream(frame + "/POSITION",
                    rect_stream({f.left, f.top, f.left + f.picture.width, f.top + f.picture.height}));
        file.stream(frame + "/DONNEES", s.rle ? sprite_rle(f.picture, s.transparent) : raw_rows(f.picture));
    }
}

}  // namespace kestrova::kit
