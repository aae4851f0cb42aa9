/*
 * Decides which headwords may enter a crossword grid, sets the lengths and tries of its placing
 * rounds, and lays out the letter keys. Nothing here keeps state between calls. The forbidden
 * string made from the letters is meant for the candidate test, and the two-block key layout calls
 * the one-block layout first to measure, then to place.
 */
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
    // Each division drops its fraction: size 12 and longest 8 give first = min(9, 8) = 8, and mode
    // 2 then gives (3 + 16) / 3 = 6.
    return mode == 1 ? first : (3 + 2 * first) / 3;
}

int CrosswordRounds(int mode, int size) {
    if (mode == 2) return (static_cast<int>(std::sqrt(static_cast<double>(size))) + 1) * size;
    return 4 * size;
}

BOOL CrosswordCandidate(CString& word, BOOL englishCourse, int size, const CString& forbidden) {
    // The prefix goes before the length test, so "to go" becomes "go" and is refused. The caller's
    // word stays shortened even when FALSE is returned.
    if (englishCourse && word.GetLength() > 3 && word.Left(3) == "to ") word = word.Mid(3);
    if (word.GetLength() < 3 || word.GetLength() > size) return FALSE;
    for (int i = 0; i < word.GetLength(); ++i)
        if (forbidden.Find(word.GetAt(i)) >= 0) return FALSE;
    ChangeCase(word, 3, TRUE);
    return TRUE;
}

}  // namespace exo

namespace exo {

CRect LayLetterBlock(int count, const CRect& area, CSize key, std::vector<CPoint>* positions) {
    const int kw = std::max<int>(key.cx, 1), kh = static_cast<int>(key.cy);
    const int perRow = std::max(area.Width() / kw, 1);
    const int remainder = count % perRow;
    const int rows = count / perRow + (remainder ? 1 : 0);
    const int x0 = (area.left + area.right - perRow * kw) / 2;
    const int x1 = (area.left + area.right + perRow * kw) / 2;
    for (int i = 0; i < count && positions; ++i) {
        const int row = i / perRow;
        int x = x0 + (i % perRow) * kw;
        // With 5 keys 30 wide in an area from 0 to 100, x0 is 5 and x1 is 95; the last row's 2
        // keys move right by 15, to 20 and 50.
        if (remainder && row == rows - 1) x += (x1 - kw * remainder - x0) / 2;
        positions->push_back(CPoint(x, area.top + row * kh));
    }
    return CRect(area.left, area.top, area.right, area.top + rows * kh);
}

std::vector<CPoint> LayLetterKeys(int first, int second, const CRect& area, CSize key) {
    std::vector<CPoint> positions;
    const CRect firstBlock = LayLetterBlock(first, area, key, nullptr);
    const CRect secondBlock =
        LayLetterBlock(second, CRect(area.left, firstBlock.bottom + 2, area.right, area.bottom), key, nullptr);
    if (secondBlock.bottom <= area.bottom) {
        const int shift = (area.bottom - secondBlock.bottom) / 2;
        const CRect laid =
            LayLetterBlock(first, CRect(area.left, area.top + shift, area.right, area.bottom - shift), key, &positions);
        if (second > 0)
            LayLetterBlock(second, CRect(area.left, laid.bottom + 2, area.right, area.bottom), key, &positions);
    } else {
        LayLetterBlock(first + second, area, key, &positions);
    }
    return positions;
}

}  // namespace exo
