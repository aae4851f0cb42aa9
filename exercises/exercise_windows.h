#pragma once
// What the exercise screens share around their text windows and the
// student record: the record's events, a text window by its id and the
// context code a text window carries.
#include <vector>

#include "platform/base/cstring.h"
#include "platform/base/geometry.h"
#include "platform/base/win_types.h"

class CFenTexte;
class CListeFenTexte;
class CPolice;
class CWnd;
class EvtSuivi;

namespace exo {

// The event goes to the student record, when one is open.
void SendEvent(const EvtSuivi& event);

// The list's text window with this id that has a window, null none.
CFenTexte* FindTextWindow(CListeFenTexte& list, UINT id);

// The context code a text window of an exercise carries: the exercise's
// type and number, and the cell (column, line) of the text.
UINT TextCode(int type, int number, int column, int line);

// The window loses its selected word (the group's selection with it) and
// its words become pressable: a click or a right click selects one.
void MakePressable(CFenTexte* window);

// One font for several texts: each text in turn is laid into a hidden
// measuring window of `box` (several lines, shrink to fit) in `font`, which
// becomes the window's shrunk copy, so that at the end every text fits the
// box in it. The widest width laid out; 0 when nothing could be measured
// (no parent window, an empty box or no font), the font then unchanged.
int FitOneFont(CListeFenTexte& list, CWnd* parent, CPolice& font, CSize box, const std::vector<CString>& texts,
               int alignment);

}  // namespace exo
