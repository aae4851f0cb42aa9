#pragma once
// The list box's ordering, tab and height rules, shared by the control and
// its tests.
#include <vector>

#include "platform/base/win_types.h"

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
// The client height a list box keeps when it is made or sized to
// `client_height`: trimmed down to a whole number of rows, so that no half
// row shows at its bottom, unless the style says LBS_NOINTEGRALHEIGHT or
// LBS_OWNERDRAWVARIABLE (rows of their own heights), or the list is not
// taller than one row (it keeps what it was given rather than vanish).
int list_integral_height(int client_height, int row_height, LONG style);
}  // namespace kestrova::afx
