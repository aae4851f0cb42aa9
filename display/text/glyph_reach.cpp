/*
 * Finds how far a font's ink leaves its cell by drawing its characters into a memory bitmap and
 * scanning the rows, then uses that reach to draw single lines without cutting them. DrawWholeLine
 * expects the reach of the font currently selected in its DC. A null font, or a failure to get a
 * DC or bitmap, yields a reach of zero, which leaves the line's box at the plain cell.
 */
#include "display/text/glyph_reach.h"

#include <algorithm>
#include <cstdint>

namespace {

bool double_byte(int charset) {
    return charset == SHIFTJIS_CHARSET || charset == HANGUL_CHARSET || charset == JOHAB_CHARSET ||
           charset == GB2312_CHARSET || charset == CHINESEBIG5_CHARSET;
}

}  // namespace

GlyphReach MeasureGlyphReach(HFONT font) {
    GlyphReach reach;
    HDC sheet = font ? CreateCompatibleDC(nullptr) : nullptr;
    if (!sheet) return reach;
    HGDIOBJ oldFont = SelectObject(sheet, font);
    TEXTMETRICA tm{};
    const int cell = GetTextMetricsA(sheet, &tm) ? tm.tmHeight : 0;
    std::string all;
    // Double-byte sets stop at 0x7E because higher bytes can be lead bytes that would pair up with
    // their neighbour.
    for (int c = 0x21; c <= (double_byte(GetTextCharset(sheet)) ? 0x7E : 0xFF); ++c)
        if (c != 0x7F) all += static_cast<char>(c);
    SIZE extent{};
    GetTextExtentPoint32A(sheet, all.data(), static_cast<int>(all.size()), &extent);
    // The characters in black on white with a cell free above and below,
    // on a top-down picture of 32 bits a pixel.
    const int width = static_cast<int>(extent.cx) + 2 * cell, height = 3 * cell;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // A negative height makes the bitmap top-down, so row 0 is the top one. At 32 bits a pixel the
    // rows have no padding, and y * width finds each.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP picture = cell > 0 ? CreateDIBSection(sheet, &info, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
    if (picture && bits) {
        auto* pixels = static_cast<uint32_t*>(bits);
        std::fill(pixels, pixels + static_cast<size_t>(width) * height, 0x00FFFFFFu);
        HGDIOBJ oldPicture = SelectObject(sheet, picture);
        SetBkMode(sheet, TRANSPARENT);
        SetTextColor(sheet, RGB(0, 0, 0));
        SetTextAlign(sheet, TA_LEFT | TA_TOP);
        TextOutA(sheet, cell, cell, all.data(), static_cast<int>(all.size()));
        // GDI may batch its drawing, so it has to be flushed before the pixels are read directly.
        GdiFlush();
        int first = -1, last = -1;
        for (int y = 0; y < height; ++y) {
            const uint32_t* row = pixels + static_cast<size_t>(y) * width;
            // The top byte of a pixel carries no colour and is masked out. Any shade other than
            // pure white counts as ink, smoothed edges included.
            if (std::all_of(row, row + width, [](uint32_t p) { return (p & 0xFFFFFFu) == 0xFFFFFFu; })) continue;
            if (first < 0) first = y;
            last = y;
        }
        if (first >= 0) {
            // With a cell of 16 the text's cell fills rows 16 to 31 of 48. Ink from row 15 to row
            // 32 gives 16 - 15 = 1 above and 33 - 32 = 1 below.
            reach.above = std::max(0, cell - first);
            reach.below = std::max(0, last + 1 - 2 * cell);
        }
        SelectObject(sheet, oldPicture);
    }
    if (picture) DeleteObject(picture);
    SelectObject(sheet, oldFont);
    DeleteDC(sheet);
    return reach;
}

void DrawWholeLine(HDC dc, const std::string& line, int left, int right, int top, UINT format,
                   const GlyphReach& reach) {
    TEXTMETRICA tm{};
    if (line.empty() || !GetTextMetricsA(dc, &tm)) return;
    // Centred in a box grown alike above and below, the line stays where
    // its cell is.
    const int grow = std::max(reach.above, reach.below);
    // With top 100, a height of 16 and a reach of 1 above and 0 below, the box runs from 99 to 117
    // and the centred cell starts at 100 again. Growing only the upper side would shift the line.
    RECT box{left, top - grow, right, top + tm.tmHeight + grow};
    DrawTextA(dc, line.data(), static_cast<int>(line.size()), &box, format | DT_SINGLELINE | DT_VCENTER);
}
