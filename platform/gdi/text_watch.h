#pragma once
// Test mode's record of the text the drawing layer draws, followed to the
// screen. A text call notes the pixels its glyphs painted and their colour;
// a transfer from one picture to another (BitBlt, StretchBlt, the DIB calls)
// carries the notes of the pixels it copied, so that a text written into a
// back buffer or into a button's picture is known where it shows. A note
// keeps only the pixels that still hold its ink: whatever painted over them,
// by any means, takes them out the next time they are looked at.
//
// DrawText also says when a line's ink reaches above or below the rectangle
// it was given (glyphs cut by the box's edge): rows of a list or lines of
// an edit too low for their font.
#include <functional>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"

namespace kestrova::gdi {

void set_text_watch(bool on);
bool text_watch_on();

// While one lives, the text this thread draws belongs to an inactive
// control (a disabled button's grey): it is noted but not shown to the
// contrast check, which the usual reading-contrast rule leaves such text out of.
class InactiveText {
public:
    explicit InactiveText(bool inactive = true);
    ~InactiveText();
    InactiveText(const InactiveText&) = delete;
    InactiveText& operator=(const InactiveText&) = delete;

private:
    bool was_;
};

// While one lives, the text this thread draws is in colours its screen's
// own design fixes, whatever ground the course gives it (a highlight's
// pair, a state's grey): the contrast check names it as such, apart from
// the faults, which a course's ground or a colour of the program's own
// choosing make.
class GivenColours {
public:
    explicit GivenColours(bool given = true);
    ~GivenColours();
    GivenColours(const GivenColours&) = delete;
    GivenColours& operator=(const GivenColours&) = delete;

private:
    bool was_;
};

// A text as the screen shows it now.
struct ShownInk {
    std::string text;   // in the ANSI code page
    unsigned call = 0;  // the lines of one DrawText share it
    std::string whole;  // that call's whole text (the text itself for a lone TextOut)
    COLORREF colour = 0;     // as asked
    uint32_t shown = 0;      // as the screen's pixels show it, 0x00RRGGBB
    std::vector<POINT> ink;  // screen pixels still holding the glyphs' value
    RECT bounds{};           // the whole text as it was drawn, screen coordinates
    int glyph_ink = 0;       // the pixels of all its glyphs' ink, shown or not
    bool given = false;      // drawn under GivenColours
};
// The texts of which some ink is on the screen surface now.
std::vector<ShownInk> shown_inks();

// Pixels of a picture painted by other means than the drawing layer's calls
// (the program's own copies between pictures, a control painting the
// screen's pixels): the notes of text there lose them. The picture is named
// by the lowest byte of its pixels, the rectangle in its pixels (row 0 at
// the top); `painted`, when given, says which pixels of it were written (a
// copy with a transparent colour leaves some alone).
void text_ink_painted(const void* lowest_byte, const RECT& r, const std::function<bool(int x, int y)>& painted = {});
void text_ink_painted_on_screen(const RECT& r);

// A line drawn by DrawText whose ink reached outside its rectangle.
struct CutLine {
    std::string text;
    RECT box{};  // the line's rectangle: screen coordinates on a window, else the picture's
    int ink_top = 0;
    int ink_bottom = 0;
};
// The cut lines seen since the last call.
std::vector<CutLine> take_cut_lines();

}  // namespace kestrova::gdi
