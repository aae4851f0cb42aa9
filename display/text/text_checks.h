#pragma once
// Test mode's checks of the texts the program shows. While a step script
// drives the program, a text window says when its text does not fit it at
// the smallest size its layout reaches (lines dropped, a word cut in two)
// and when it draws a word outside itself, and the drawing layer says when
// a line drawn into a box (a list's row, an edit's line) has ink outside
// it; each fault is kept once and the step runner prints it. On a
// screenshot, the contrast of every drawn text with the pixels right behind
// its glyphs is measured: the drawing layer knows which pixels are ink.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/backend/present.h"
#include "platform/gdi/text_watch.h"
#include "platform/ui/ui_types.h"

class CFenTexte;

namespace kestrova::display {

void set_text_checks(bool on);
bool text_checks_on();

// From the text windows: `what` ("does not fit", "drawn outside its window")
// about `text` shown in `window` (rectangle in screen coordinates).
void report_text_fault(const char* what, const std::string& text, const RECT& window,
                       const std::string& detail = {});
// A text drawn in colours its screen fixes (gdi::GivenColours) that reads
// under 4.5:1: not a fault of the course's ground nor of the program's
// choice, and kept apart from them, once each:
//   text in given colours: <what> "<text>" at (l,t)-(r,b)[ <detail>]
void report_given_colours(const char* what, const std::string& text, const RECT& window,
                          const std::string& detail = {});
// The faults reported since the last call (the drawing layer's cut lines
// among them), one line each:
//   text fault: <what> "<text>" at (l,t)-(r,b)[ <detail>]
// and the texts asked for that the library lacks (core/config's record,
// kept while the checks are on), each once:
//   text fault: missing from the library "<text id>"
std::vector<std::string> take_text_faults();
// The part of a fault line that names it across runs: up to the text's
// closing quote ("text fault: does not fit \"Ready\"").
std::string text_fault_key(const std::string& line);

// A text window as it is on the screen: its words' boxes and ink.
struct ShownText {
    RECT window{};
    std::vector<RECT> boxes;  // screen coordinates, the selected word left out
    uint32_t ink = 0;         // 0x00RRGGBB
    std::string text;
    bool given = false;  // its colours are the screen's own (CFenTexte::SetColors)
};
// The shown text windows below `top` (its whole tree), on the interface
// thread.
std::vector<ShownText> shown_texts(HWND top);
std::string text_of(const CFenTexte& window);

// A text as the screen shows it: the pixels of its ink, per drawing call
// (each call's ink is one colour). The words of a text window are one text
// with the window's text and place; the lines of one DrawText are one text.
struct DrawnText {
    struct Piece {
        uint32_t ink = 0;  // 0x00RRGGBB, as the screen shows it
        std::vector<POINT> pixels;
        int glyph_ink = 0;  // the pixels of all its glyphs, shown or not
        bool given = false;  // drawn in colours its screen fixes
    };
    std::string text;
    RECT box{};
    std::vector<Piece> pieces;
    // The text with only its pieces drawn in colours their screen fixes, or
    // only the others (no pieces: none of that kind): each kind is read on
    // its own, a number drawn over a highlighted text being no part of it.
    DrawnText of_kind(bool given) const;
};
// `inks` (the drawing layer's) grouped by the shown text windows they lie in.
std::vector<DrawnText> drawn_texts(const std::vector<ShownText>& windows, const std::vector<gdi::ShownInk>& inks);

double contrast_ratio(uint32_t a, uint32_t b);
// The contrast of a drawn text's ink with the pixels beside it on the frame
// (the tenth percentile over all its glyphs); 1 when nothing but ink is
// there. A piece of which less than a third shows (under a film, behind a
// box, sliding out of its area) is not read: 0 when no piece is.
double drawn_contrast(const RgbFrame& frame, const DrawnText& text);
// The contrast of the text's ink with the pixels next to it, on the frame
// (the tenth percentile, so that a few stray pixels do not decide it); 0
// when none of its boxes shows its ink, 1 when nothing but ink is there.
// `hidden`, when given, counts the words whose boxes show none of the ink
// (covered by something drawn over them).
double text_contrast(const RgbFrame& frame, const ShownText& text, int* hidden = nullptr);

}  // namespace kestrova::display
