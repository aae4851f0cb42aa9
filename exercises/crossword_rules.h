#pragma once
// Window-free rules of the crossword's generation: which glossary words may
// go in a grid, how long the placed words must be and how many tries each
// placing round makes.
#include "platform/base/cstring.h"
#include "platform/base/win_types.h"

namespace exo {

// Codes 1 to 254 whose upper and lower case forms (1252) are both missing
// from letters; 255 is never forbidden. Made afresh from letters each time.
CString CrosswordForbiddenCharacters(const CString& letters);

// The least length of a placed word: mode 0 3; mode 1 (the first word)
// min(size * 3 / 4, longest); mode 2 (3 + 2 * that) / 3.
int CrosswordMinimumLength(int mode, int size, int longest);

// Tries of a placing round: mode 2 ((int)sqrt(size) + 1) * size, mode 0
// 4 * size.
int CrosswordRounds(int mode, int size);

// A glossary headword as a grid word, upper-cased with its accents: "to "
// dropped in an English course from words longer than 3; FALSE when it is
// shorter than 3, longer than size, or holds a forbidden character.
BOOL CrosswordCandidate(CString& word, BOOL englishCourse, int size, const CString& forbidden);

}  // namespace exo

#include <vector>

#include "platform/base/geometry.h"

namespace exo {

// One block of letter keys laid in an area from its top: as many keys a row
// as the width holds (at least one), the block centred across, a short last
// row centred under the others. The keys' top-left corners go to positions
// (when given); returns (area left, area top, area right, last row's bottom).
CRect LayLetterBlock(int count, const CRect& area, CSize key, std::vector<CPoint>* positions);

// The two blocks of the crossword's keyboard: the second 2 pixels below the
// first, both shifted down to centre them when they fit, else one block of
// both. The key positions, in key order.
std::vector<CPoint> LayLetterKeys(int first, int second, const CRect& area, CSize key);

}  // namespace exo
