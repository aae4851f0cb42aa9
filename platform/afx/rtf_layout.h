#pragma once
// Lays a rich-text document out in lines at one device's resolution (twips
// to pixels at its LOGPIXELS), wrapping at blanks, with tab stops, indents,
// paragraph and line spacing and the four alignments, and draws it.
#include <array>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/afx/rtf_reader.h"
#include "platform/gdi/gdi.h"
#include "platform/ui/display_mode.h"

namespace kestrova::rtf {

// One stretch of a line drawn in one font and colour.
struct Piece {
    int x = 0;      // pixels from the layout's left edge
    int width = 0;
    int font = 0;   // index into the layout's fonts
    int shift = 0;  // baseline offset in pixels (superscript < 0 < subscript)
    COLORREF color = 0;
    bool automatic_color = true;
    COLORREF background = 0;
    bool has_background = false;
    int first_char = 0;  // character position of text[0]
    std::u16string text;
    std::vector<INT> dx;  // per character where a justified line widened blanks
};

struct Line {
    int top = 0;     // pixels from the layout's top
    int height = 0;
    int ascent = 0;  // baseline below `top`
    int first_char = 0;
    int end_char = 0;  // one past the last, the paragraph mark included
    bool page_break = false;  // the document asks for a new page after it
    std::vector<Piece> pieces;
};

// Fonts realised for the formats of one document at one resolution. The
// fonts and their advances are shared by every layout of the process (a
// page streamed in again measures nothing twice).
struct SharedFont;
class FontSet {
public:
    FontSet(const Document& doc, int dpi_y) : doc_(doc), dpi_y_(dpi_y) {}
    ~FontSet();
    FontSet(const FontSet&) = delete;
    FontSet& operator=(const FontSet&) = delete;

    // The font of a format (size and script decide its height).
    int font_for(const CharFormat& f, HDC measure);
    HFONT handle(int i) const;
    int ascent(int i) const { return fonts_[static_cast<size_t>(i)].ascent; }
    int descent(int i) const { return fonts_[static_cast<size_t>(i)].descent; }
    // A character's advance, asked of the device once per font.
    int advance(int i, char16_t c, HDC measure) {
        Realised& r = fonts_[static_cast<size_t>(i)];
        if (c < r.low.size() && r.low[c] >= 0) return r.low[c];
        return advance_slow(r, c, measure);
    }

private:
    struct Realised {
        std::shared_ptr<SharedFont> shared;
        int ascent = 0;
        int descent = 0;
        // Advances of U+0000..U+00FF, -1 unknown; the rest are asked of
        // the shared font.
        std::array<int, 256> low;
    };
    struct Key {
        int font, size, bold, italic, underline, strike, script;
        bool operator==(const Key&) const = default;
    };
    int advance_slow(Realised& r, char16_t c, HDC measure);
    const Document& doc_;
    int dpi_y_;
    std::vector<Key> keys_;
    std::vector<Realised> fonts_;
};

class Layout {
public:
    // Lays `doc` out `width` pixels wide, measuring on `measure` (its
    // resolution decides the pixels); the document must outlive the layout.
    Layout(const Document& doc, HDC measure, int width);

    const std::vector<Line>& lines() const { return lines_; }
    int width() const { return width_; }
    int height() const { return height_; }
    int dpi_x() const { return dpi_x_; }
    int dpi_y() const { return dpi_y_; }
    size_t text_length() const { return text_length_; }
    // The line that holds character position `cp` (the last line past the end).
    int line_of_char(long cp) const;

    // Draws lines [first, last) with the layout's (0, 0) at (x, y) and the
    // top of line `first` at y + lines[first].top - offset_y; automatic text
    // is drawn in `text_color`.
    void draw(HDC dc, int x, int y, int first, int last, int offset_y, COLORREF text_color) const;

private:
    void lay_out_paragraph(const Paragraph& p, HDC measure, int& y, int& cp);

    const Document& doc_;
    int width_ = 0;
    int height_ = 0;
    int dpi_x_ = 96;
    int dpi_y_ = 96;
    size_t text_length_ = 0;
    std::vector<Line> lines_;
    mutable FontSet fonts_;
};

// Twips to pixels at a resolution (rounded to the nearest).
int twips_to_pixels(int twips, int dpi);

}  // namespace kestrova::rtf
