#pragma once
// How far a font's glyphs reach past its cell (ascent + descent), and lines
// drawn whole in spite of it. At small sizes the drawing layer can put an
// accent of a capital a pixel above the cell, or a descender a pixel below
// it: DrawText, which clips to its rectangle and starts its first line at
// the rectangle's top, cuts them off ("É" loses its accent).
#include <string>

#include "platform/gdi/gdi.h"

struct GlyphReach {
    int above = 0;  // rows of ink above the cell's top
    int below = 0;  // rows of ink below its bottom
};

// Measured once for a font over every character of its code page (the
// single-byte ones of a double-byte set): what no text in it passes.
GlyphReach MeasureGlyphReach(HFONT font);

// One line in the DC's font whose cell's top is at `top`, between `left`
// and `right` with the alignment of `format` (DT_LEFT, DT_CENTER, DT_RIGHT,
// DT_NOPREFIX), clipped to its cell grown by the reach: every glyph shows
// whole, and test mode's check of the lines finds its ink in its box.
void DrawWholeLine(HDC dc, const std::string& line, int left, int right, int top, UINT format,
                   const GlyphReach& reach);
