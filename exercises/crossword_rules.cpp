#include "exercises/crossword_rules.h"

#include <algorithm>
#include <cmath>

#include "core/config/text_1252.h"

namespace exo {

CString CrosswordForbiddenCharacters(const CString& letters) {
    CString forbidden;
    for (int c = 1; c <= 254; ++c) {
        if (letters.Find(static_cast<char>(ToUpper1252(c))) < 0 && letters.Find(static_cast<char>(ToLower1252(c))) < 0)
            forbidden += static_cast<char>(c);
    }
    return forbidden;
}

int CrosswordMinimumLength(int mode, int size, int longest) {
    if (mode == 0) return 3;
    const int first = std::min(size * 3 / 4, longest);
    return mode == 1 ? first : (3 + 2 * first) / 3;
}

int CrosswordRounds(int mode, int size) {
    if (mode == 2) return (static_cast<int>(std::sqrt(static_cast<double>(size))) + 1) * size;
    return 4 * size;
}

BOOL CrosswordCandidate(CString& word, BOOL englishCourse, int size, const CString& forbidden) {
    if (englishCourse && word.GetLength() > 3 && word.Left(3) == "to ") word = word.Mid(3);
    if (word.GetLength() < 3 || word.GetLength() > size) return FALSE;
    for (int i = 0; i < word.GetLength(); ++i)
        if (forbidden.Find(word.GetAt(i)) >= 0) return FALSE;
    ChangeCase(word, 3, TRUE);
    return TRUE;
}

}  // namespace exo
