#pragma once
// The window-free half of the hidden-word exercise (type 4): its file, the
// mask, the letters played against the hangman count and where the letter
// keys go. The view and the fuzzer share it.
#include <vector>

#include "platform/base/cstring.h"
#include "platform/base/win_types.h"
#include "platform/base/geometry.h"

namespace exo {

struct LoadFailure;

// The keys every hidden word offers before the file's own LETTERS.
constexpr const char* kHiddenWordAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
// Wrong letters that lose the word.
constexpr int kHangmanSteps = 7;
// Letter keys have command ids from this one.
constexpr UINT kFirstLetterCommand = 1500;

struct HiddenWordFile {
    CString answer;        // TEXT
    CString mask;          // MASK, or made from the answer
    CString hint;          // TITLE between double quotes
    CString extraLetters;  // LETTERS
};

// Blank, apostrophe, comma, full stop, semicolon, colon, question and
// exclamation marks (also inverted) and hyphen show in the mask.
BOOL IsShownInMask(char c);
// Every character that is not shown in the mask becomes "_".
CString MakeHiddenWordMask(const CString& answer);

// Section "Type4" (or "Type4_1" with NBEXO). FALSE without TEXT, failure
// naming the section and "...\nTEXT=...". A missing TITLE gives the hint
// "\"\"" and a test-mode note.
BOOL LoadHiddenWordFile(const CString& path, HiddenWordFile& out, LoadFailure& failure);

// The play: the mask uncovered letter by letter, the keys used, the wrong
// letters counted.
class HiddenWordGame {
public:
    enum class Play { ignored, uncovered, wrong, solved, lost };

    void Start(const HiddenWordFile& file);

    // The letters of the keys in key order: the alphabet, then the extras.
    CString KeyLetters() const { return CString(kHiddenWordAlphabet) + m_extraLetters; }
    int KeyCount() const { return static_cast<int>(m_available.size()); }
    // The key whose letter is this character in either case (the last such
    // key); -1 for none.
    int FindKey(char c) const;
    BOOL IsAvailable(int key) const;

    // Plays key `key` once: an unavailable or unknown key is ignored. Every
    // place whose lower case is the key's letter is uncovered; no place
    // counts a wrong letter and the seventh loses; no "_" left solves.
    Play PlayKey(int key);
    // The letter the tracking records for a key: its lower case.
    char KeyEventLetter(int key) const;

    // 100 ms for each hidden character of the mask.
    int TimeAllowance() const;
    BOOL IsComplete() const { return m_mask.Find('_') < 0; }

    CString m_answer;
    CString m_mask;
    CString m_extraLetters;
    std::vector<BYTE> m_available;  // 1 while the key is unplayed
    int m_nWrong = 0;
};

// What the hangman drawing does for the step after w wrong letters while
// the word is still being played: the sprites to take away, then the ones
// to load (the picture first, its palette taken from it). The counter shows
// 1287 - w; a file holds counters 1281 to 1287 only, so none is loaded past
// six wrong letters.
struct HangmanChange {
    std::vector<UINT> remove;
    std::vector<UINT> load;
};
HangmanChange HangmanStep(int wrong);

// Letter keys placed in a rectangle: one rectangle per letter, and the
// block's bottom.
struct KeyBlock {
    std::vector<CRect> keys;
    int bottom = 0;
};
// `count` keys of `key` size from the rectangle's top, as many per row as
// fit (at least one), the block centred, a last short row centred in it.
KeyBlock PlaceKeys(int count, const CRect& area, CSize key);
// The alphabet and the extras as two blocks (2 pixels apart, together moved
// down by half the free height) when both fit in the area, else as one
// block of all keys from its top. Keys in key order.
std::vector<CRect> LayoutKeys(int alphabet, int extras, const CRect& area, CSize key);

}  // namespace exo
