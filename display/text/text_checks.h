#pragma once
// Test mode's checks of what the text windows show. While a step script
// drives the program, a text window says when its text does not fit it at
// the smallest size its layout reaches (lines dropped, a word cut in two)
// and when it draws a word outside itself; each fault is kept once and the
// step runner prints it. On a screenshot, the contrast of a window's drawn
// text with the pixels right behind it is measured.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/backend/present.h"
#include "platform/ui/ui_types.h"

class CFenTexte;

namespace kestrova::display {

void set_text_checks(bool on);
bool text_checks_on();

// From the text windows: `what` ("does not fit", "drawn outside its window")
// about `text` shown in `window` (rectangle in screen coordinates).
void report_text_fault(const char* what, const std::string& text, const RECT& window,
                       const std::string& detail = {});
// The faults reported since the last call, one line each:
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
};
// The shown text windows below `top` (its whole tree), on the interface
// thread.
std::vector<ShownText> shown_texts(HWND top);
std::string text_of(const CFenTexte& window);

double contrast_ratio(uint32_t a, uint32_t b);
// The contrast of the text's ink with the pixels next to it, on the frame
// (the tenth percentile, so that a few stray pixels do not decide it); 0
// when none of its boxes shows its ink, 1 when nothing but ink is there.
// `hidden`, when given, counts the words whose boxes show none of the ink
// (covered by something drawn over them).
double text_contrast(const RgbFrame& frame, const ShownText& text, int* hidden = nullptr);

}  // namespace kestrova::display
