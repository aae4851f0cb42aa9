#pragma once
// What the exercise screens share around their text windows and the
// student record: the record's events, a text window by its id and the
// context code a text window carries.
#include "platform/base/win_types.h"

class CFenTexte;
class CListeFenTexte;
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

}  // namespace exo
