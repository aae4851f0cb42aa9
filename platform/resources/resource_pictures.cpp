// Bitmaps, icons and cursors as the drawing and window layers take them:
// packed DIBs found through the resource tables.
#include <algorithm>

#include "platform/resources/module_table.h"
#include "platform/resources/resource.h"

namespace kestrova {
namespace {

using resources_detail::resource_bytes;

constexpr size_t kInfoHeaderSize = 40;
// Icon and cursor groups: a 6-byte header (reserved, type, count), then
// 14-byte entries that start with the width (a byte; 0 meaning 256) and
// end with the id of the picture resource.
constexpr size_t kGroupHeader = 6;
constexpr size_t kGroupEntry = 14;

// The picture id of the group's entry `width` pixels wide, else of its first
// entry; 0 when the group lists none.
WORD group_picture(std::span<const uint8_t> group, int width) {
    if (group.size() < kGroupHeader) return 0;
    const size_t count = std::min<size_t>(load_le16(group.data() + 4), (group.size() - kGroupHeader) / kGroupEntry);
    if (count == 0) return 0;
    const uint8_t* chosen = group.data() + kGroupHeader;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* entry = group.data() + kGroupHeader + i * kGroupEntry;
        if ((entry[0] == 0 ? 256 : entry[0]) == width) {
            chosen = entry;
            break;
        }
    }
    return load_le16(chosen + 12);
}

}  // namespace

std::vector<uint8_t> find_bitmap_resource(HMODULE module, LPCSTR name) {
    const auto bytes = resource_bytes(module, name, RT_BITMAP);
    if (bytes.size() < kInfoHeaderSize) return {};
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

std::optional<IconResource> find_icon_resource(HMODULE module, LPCSTR name, int size) {
    const WORD id = group_picture(resource_bytes(module, name, RT_GROUP_ICON), size);
    if (id == 0) return std::nullopt;
    const auto p = resource_bytes(module, MAKEINTRESOURCEA(id), RT_ICON);
    if (p.size() < kInfoHeaderSize) return std::nullopt;
    IconResource icon;
    icon.width = static_cast<LONG>(load_le32(p.data() + 4));
    // The DIB's height counts the colour picture and the mask.
    icon.height = static_cast<LONG>(load_le32(p.data() + 8)) / 2;
    icon.dib.assign(p.begin(), p.end());
    return icon;
}

std::optional<CursorResource> find_cursor_resource(HMODULE module, LPCSTR name) {
    const WORD id = group_picture(resource_bytes(module, name, RT_GROUP_CURSOR), 0);
    if (id == 0) return std::nullopt;
    // A cursor picture: hot spot x and y, then the DIB.
    const auto p = resource_bytes(module, MAKEINTRESOURCEA(id), RT_CURSOR);
    if (p.size() < 4 + kInfoHeaderSize) return std::nullopt;
    CursorResource cursor;
    cursor.hotspot_x = load_le16(p.data());
    cursor.hotspot_y = load_le16(p.data() + 2);
    cursor.width = static_cast<LONG>(load_le32(p.data() + 4 + 4));
    cursor.height = static_cast<LONG>(load_le32(p.data() + 4 + 8)) / 2;
    cursor.dib.assign(p.begin() + 4, p.end());
    return cursor;
}

}  // namespace kestrova
