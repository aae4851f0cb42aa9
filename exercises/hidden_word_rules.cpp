/*
 * Holds the rules of the hidden word apart from any window: loading the file, playing keys,
 * choosing hangman pictures and placing the keys. A loaded HiddenWordFile goes to Start, after
 * which PlayKey changes the mask, the key availability and the wrong count, and reports the
 * outcome. Keys are numbered with the alphabet first and the extra letters after it, and the
 * availability bytes and the rectangles from LayoutKeys follow that numbering.
 */
#include "exercises/hidden_word_rules.h"

#include <algorithm>
#include <cstring>

#include "core/config/dbcs_text.h"
#include "core/config/text_1252.h"
#include "core/course/exercise_catalogue.h"
#include "display/widgets/information.h"
#include "exercises/exercise_files.h"
#include "platform/fs/windows_path.h"

namespace exo {

BOOL IsShownInMask(char c) {
    // 191 and 161 are the inverted question and exclamation marks of code page 1252. Zero is
    // excluded because strchr would find the string's own terminator.
    const unsigned char u = static_cast<unsigned char>(c);
    return u == 191 || u == 161 || (c != 0 && std::strchr(" ',.;:?!-", c) != nullptr);
}

// Keeps the answer's length, so position i means the same in both: "Well-done!" becomes
// "____-____!".
CString MakeHiddenWordMask(const CString& answer) {
    CString mask = answer;
    for (int i = 0; i < mask.GetLength(); ++i)
        if (!IsShownInMask(mask.GetAt(i))) mask.SetAt(i, '_');
    return mask;
}

BOOL LoadHiddenWordFile(const CString& path, HiddenWordFile& out, LoadFailure& failure) {
    out = HiddenWordFile{};
    const CString section = ExerciseSection(path, 4, ": multipart exercice no more supported");
    const CString title = ReadIniString(path, section, "TITLE");
    // A missing title only brings up a message and leaves a pair of quotation marks as the hint; a
    // missing TEXT makes the load fail.
    if (title.IsEmpty()) CInformation::ShowTestMessage(kestrova::fs::shown_path(path) + ": no indice");
    out.hint = "\"" + title + "\"";
    out.answer = ReadIniString(path, section, "TEXT");
    if (out.answer.IsEmpty()) {
        failure.section = section;
        failure.key = "...\nTEXT=...";
        return FALSE;
    }
    out.mask = ReadIniString(path, section, "MASK");
    if (out.mask.IsEmpty()) out.mask = MakeHiddenWordMask(out.answer);
    out.extraLetters = ReadIniString(path, section, "LETTERS");
    return TRUE;
}

void HiddenWordGame::Start(const HiddenWordFile& file) {
    m_answer = file.answer;
    m_mask = file.mask;
    m_extraLetters = file.extraLetters;
    m_available.assign(std::strlen(kHiddenWordAlphabet) + static_cast<size_t>(m_extraLetters.GetLength()), 1);
    m_nWrong = 0;
}

int HiddenWordGame::FindKey(char c) const {
    const CString letters = KeyLetters();
    const int typed = static_cast<unsigned char>(c);
    // The keys are entered under both cases of their letter, a later key
    // taking a letter over from an earlier one.
    for (int k = letters.GetLength() - 1; k >= 0; --k) {
        const int letter = static_cast<unsigned char>(letters.GetAt(k));
        if (ToLower1252(letter) == typed || ToUpper1252(letter) == typed) return k;
    }
    return -1;
}

BOOL HiddenWordGame::IsAvailable(int key) const {
    return key >= 0 && key < KeyCount() && m_available[static_cast<size_t>(key)] != 0;
}

char HiddenWordGame::KeyEventLetter(int key) const {
    const CString letters = KeyLetters();
    if (key < 0 || key >= letters.GetLength()) return 0;
    // The key shows its letter in upper case; the lower case of that is played.
    return static_cast<char>(ToLower1252(ToUpper1252(static_cast<unsigned char>(letters.GetAt(key)))));
}

// The key is used up whether or not it matches. With the answer "Anna", the key A uncovers places
// 0 and 3 in the answer's own case, giving "A__a".
HiddenWordGame::Play HiddenWordGame::PlayKey(int key) {
    if (!IsAvailable(key) || m_nWrong >= kHangmanSteps) return Play::ignored;
    m_available[static_cast<size_t>(key)] = 0;
    const int letter = static_cast<unsigned char>(KeyEventLetter(key));
    // The mask may be shorter than the answer when the file's MASK is.
    const int places = std::min(m_answer.GetLength(), m_mask.GetLength());
    bool matched = false;
    for (int i = 0; i < places; ++i) {
        if (ToLower1252(static_cast<unsigned char>(m_answer.GetAt(i))) == letter) {
            m_mask.SetAt(i, m_answer.GetAt(i));
            matched = true;
        }
    }
    if (!matched) {
        ++m_nWrong;
        return m_nWrong >= kHangmanSteps ? Play::lost : Play::wrong;
    }
    return IsComplete() ? Play::solved : Play::uncovered;
}

// Each place still hidden counts 100, so "____-____!" gives 800.
int HiddenWordGame::TimeAllowance() const {
    int hidden = 0;
    for (int i = 0; i < m_mask.GetLength(); ++i)
        if (m_mask.GetAt(i) == '_') ++hidden;
    return 100 * hidden;
}

// Step 3 removes 1372 and 1285, which step 2 loaded, and loads 1373 and 1284. Step 7 loads 1377
// alone.
HangmanChange HangmanStep(int wrong) {
    HangmanChange change;
    if (wrong > 0) {
        change.remove.push_back(static_cast<UINT>(1369 + wrong));
        change.remove.push_back(static_cast<UINT>(1288 - wrong));
    }
    change.load.push_back(static_cast<UINT>(1370 + wrong));
    if (wrong <= 6) change.load.push_back(static_cast<UINT>(1287 - wrong));
    return change;
}

// Fills rows from the top and centres them, a short last row included. With 7 keys 30 wide in an
// area from 0 to 100, three fit in a row, the rows start at 5, and the single key of the third row
// is shifted by 30 to x = 35.
KeyBlock PlaceKeys(int count, const CRect& area, CSize key) {
    KeyBlock block;
    const int kw = std::max<int>(key.cx, 1), kh = key.cy;
    const int perRow = std::max(1, static_cast<int>(area.Width()) / kw);
    const int rows = (count + perRow - 1) / perRow;
    const int left = (area.left + area.right - perRow * kw) / 2;
    const int right = (area.left + area.right + perRow * kw) / 2;
    for (int r = 0; r < rows; ++r) {
        const int inRow = std::min(perRow, count - r * perRow);
        const int shift = inRow < perRow ? (right - kw * inRow - left) / 2 : 0;
        for (int j = 0; j < inRow; ++j) {
            const int x = left + shift + j * kw, y = area.top + r * kh;
            block.keys.emplace_back(x, y, x + kw, y + kh);
        }
    }
    block.bottom = area.top + rows * kh;
    return block;
}

// Places the extra letters as a block of their own, 2 pixels below the alphabet, and centres both
// vertically. If they do not fit in the height, all keys are placed as one run from the top
// instead.
std::vector<CRect> LayoutKeys(int alphabet, int extras, const CRect& area, CSize key) {
    const KeyBlock first = PlaceKeys(alphabet, area, key);
    CRect below = area;
    below.top = first.bottom + 2;
    const KeyBlock second = PlaceKeys(extras, below, key);
    std::vector<CRect> keys;
    if (second.bottom <= area.bottom) {
        const int down = (area.bottom - second.bottom) / 2;
        for (const KeyBlock* b : {&first, &second})
            for (CRect r : b->keys) {
                ::OffsetRect(&r, 0, down);
                keys.push_back(r);
            }
        return keys;
    }
    return PlaceKeys(alphabet + extras, area, key).keys;
}

}  // namespace exo
