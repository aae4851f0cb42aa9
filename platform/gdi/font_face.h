#pragma once
// A font realised for drawing: the FreeType face at one pixel size, its
// GDI metrics, the code page its strings are read in, and its glyphs
// rendered without anti-aliasing (hinted for monochrome, so extents are the
// advances of what is drawn).
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/gdi/gdi_internal.h"

namespace kestrova::gdi {

struct Glyph {
    int left = 0;     // from the pen position to the first column
    int top = 0;      // from the baseline up to the first row
    int width = 0;
    int height = 0;
    int advance = 0;  // hinted, whole pixels
    std::vector<uint8_t> ink;  // width x height, 1 where the glyph is drawn
};

struct FontFace {
    ~FontFace();
    void* ft_face = nullptr;  // FT_Face
    std::string family;
    std::string file;
    int ppem = 16;
    int x_ppem = 16;
    bool embolden = false;
    bool oblique = false;
    UINT code_page = 1252;
    bool symbol = false;
    TEXTMETRICA tm{};
    int underline_offset = 1;  // below the baseline
    int underline_thickness = 1;
    int strike_offset = 4;     // above the baseline
    std::unordered_map<char32_t, Glyph> glyphs;
    std::unordered_map<char32_t, int> advances;  // of glyphs measured, not drawn

    const Glyph& glyph(char32_t c);
    // The hinted advance glyph(c) has, without rendering the glyph.
    int advance(char32_t c);
};

// A string of the font's code page split into characters.
struct DecodedText {
    std::u32string chars;
    std::vector<int> first_byte;  // of each character
};
DecodedText decode_text(const FontFace& face, const char* bytes, int count);

}  // namespace kestrova::gdi
