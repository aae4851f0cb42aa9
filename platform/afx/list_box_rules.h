#pragma once
// The list box's ordering and tab rules, shared by the control and its tests.
#include <vector>

namespace kestrova::afx {
// The key a sorted list compares a character by: code page 1252 with small
// letters, accented ones included, folded onto their capitals, then the
// byte order; characters outside the code page after it.
int list_sort_key(char16_t c);
// The pixel offset of the next tab stop after `offset` (pixels from the
// text's start), for stops in dialog units of a font whose average
// character width is given (a dialog unit is a quarter of it). No stop:
// every 32 units; one: every that many.
int list_tab_position(int offset, const std::vector<int>& stops_dlu, int average_width);
}  // namespace kestrova::afx
