/*
 * Cuts sentences into words and relates those words to the playback of the sentence. The timing
 * tables run over the words of many sentences in a row, and m_firstWord gives the entry where a
 * sentence begins, so a word's position from split_words is also its offset into the tables.
 * WordAtTime goes from a moment to a blank-separated word, then narrows that to a piece without
 * punctuation.
 */
#include "core/course/course_words.h"

#include <algorithm>
#include <cstring>

#include "core/course/course_file.h"
#include "platform/base/exceptions.h"
#include "platform/base/exception_owner.h"

namespace kestrova {

std::vector<WordSpan> split_words(std::string_view sentence) {
    std::vector<WordSpan> words;
    size_t i = 0;
    while (i < sentence.size()) {
        while (i < sentence.size() && sentence[i] == ' ') ++i;
        const size_t start = i;
        while (i < sentence.size() && sentence[i] != ' ') ++i;
        // Trailing blanks leave start at the end of the text, and this test keeps them from adding
        // an empty word: "  a bc " gives {2, 1} and {4, 2}.
        if (i > start) words.push_back({start, i - start});
    }
    return words;
}

}  // namespace kestrova

namespace {

// What ends a spoken word besides blanks: digits, punctuation and the
// Windows-1252 signs that never belong to a word.
bool is_word_break(unsigned char c) {
    if (c == ' ' || c == '\t' || c == '\n' || (c >= '0' && c <= '9')) return true;
    // strchr also matches the terminating NUL, so 0 has to be excluded first. Apostrophe and
    // hyphen are not listed, so "don't" stays one piece.
    if (c != 0 && std::strchr(",;.?!\"$#&()[]*+/:<>=\\|{}%`", c) != nullptr) return true;
    switch (c) {
    case 0xBF: case 0xA1: case 0xAB: case 0xBB: case 0xBD: case 0xBC: case 0xB0:
        return true;
    default:
        return false;
    }
}

}  // namespace

int CBaseCours::SplitWords(WORD sentence, CStringArray* words, CWordArray* offsets) const {
    // An invalid sentence returns before the arrays are cleared, so they keep their old contents.
    if (!SentenceInRange(sentence)) return 0;
    if (words != nullptr) words->RemoveAll();
    if (offsets != nullptr) offsets->RemoveAll();
    const CString& text = m_sentenceTexts[sentence - 1];
    int count = 0;
    try {
        for (const kestrova::WordSpan& w : kestrova::split_words(text.view())) {
            if (words != nullptr) words->Add(text.Mid(static_cast<int>(w.offset), static_cast<int>(w.length)));
            if (offsets != nullptr) offsets->Add(static_cast<WORD>(w.offset));
            ++count;
        }
    } catch (CMemoryException* e) {
        const CaughtException owned(e);
        return 0;
    }
    return count;
}

int CBaseCours::GetWordDuration(int length, WORD sentence, int word) const {
    if (!SentenceInRange(sentence) || length < 0 || length > 1024 || word < 0 || m_firstWord.empty()) return 0;
    const size_t first = m_firstWord[sentence - 1];
    // A sentence's words end where those of the next sentence begin; the last sentence runs to the
    // end of the table.
    const size_t end = sentence < m_firstWord.size() ? m_firstWord[sentence] : m_wordDuration.size();
    const size_t i = first + static_cast<size_t>(word);
    if (i >= end) return 0;
    // The table holds thousandths of the sentence length per character, as WordAtTime uses it: 50
    // at length 400 gives 20.
    return m_wordDuration[i] * length / 1000;
}

int CBaseCours::GetWordStart(int length, WORD sentence, int word) const {
    if (!SentenceInRange(sentence) || length < 0 || length > 1024 || word < 0 || m_firstWord.empty()) return 0;
    const size_t first = m_firstWord[sentence - 1];
    const size_t end = sentence < m_firstWord.size() ? m_firstWord[sentence] : m_wordStart.size();
    const size_t i = first + static_cast<size_t>(word);
    if (i >= end) return 0;
    // Starts are fractions of the length scaled to 65535, so 32768 at length 400 gives 200.
    return static_cast<int>(static_cast<long long>(m_wordStart[i]) * length / 65535);
}

int CBaseCours::WordAtTime(WORD sentence, int time, int totalLength, CString* word, int* start, int* end,
                           int* wordIndex) const {
    // A total length of 0 would divide by zero.
    if (!SentenceInRange(sentence) || m_firstWord.empty() || totalLength <= 0) return -1;
    const CString& text = m_sentenceTexts[sentence - 1];
    const std::vector<kestrova::WordSpan> words = kestrova::split_words(text.view());
    if (words.empty()) return -1;
    const size_t first = m_firstWord[sentence - 1];
    if (first + words.size() > m_wordStart.size()) return -1;

    const float T = static_cast<float>(totalLength);
    const float p = static_cast<float>(time) / T;
    const auto u = [&](size_t i) { return static_cast<float>(m_wordStart[first + i]) * (1.0f / 65535.0f); };
    const auto d = [&](size_t i) { return m_wordDuration[first + i]; };
    const auto n = [&](size_t i) { return static_cast<float>(words[i].length); };

    size_t found = words.size();
    float lo = 0, hi = 1, c = 0, st = 0;
    for (size_t i = 0; i < words.size(); ++i) {
        c = static_cast<float>((totalLength * d(i)) / 1000) / T;
        st = u(i);
        const float e = n(i) * c + st;
        // The border between two words is the middle of the gap between them; the first word
        // reaches back to 0 and the last on to 1. With length 1000, a 4-character word starting at
        // 0 with duration 50 ends at 0.2; if the next starts at 0.3, the border is 0.25, time 250.
        lo = i == 0 ? 0.0f : ((u(i - 1) + n(i - 1) * d(i - 1) * 0.001f) + st) / 2;
        hi = i + 1 == words.size() ? 1.0f : (e + u(i + 1)) / 2;
        if (lo <= p && p <= hi) {
            found = i;
            break;
        }
    }
    if (found == words.size()) return -1;

    const kestrova::WordSpan& w = words[found];
    int k = 0;
    // A duration too short for one unit of the length gives no character width.
    if (c > 0) k = static_cast<int>(std::clamp((p - st) / c, -1.0f, static_cast<float>(w.length)));
    // The position in the word may come out before its first or after its last character, since
    // the borders lie in the gaps; this pulls it back inside.
    k = std::clamp(k, 0, static_cast<int>(w.length) - 1);
    const size_t offset = w.offset + static_cast<size_t>(k);
    if (start != nullptr) *start = static_cast<int>(lo * T);
    if (end != nullptr) *end = static_cast<int>(hi * T);
    if (wordIndex != nullptr) *wordIndex = static_cast<int>(found);

    // The spoken word without its punctuation: the pieces between breaks.
    std::vector<kestrova::WordSpan> pieces;
    for (size_t i = 0; i < static_cast<size_t>(text.GetLength());) {
        while (i < static_cast<size_t>(text.GetLength()) && is_word_break(static_cast<unsigned char>(text[i]))) ++i;
        const size_t s = i;
        while (i < static_cast<size_t>(text.GetLength()) && !is_word_break(static_cast<unsigned char>(text[i]))) ++i;
        if (i > s) pieces.push_back({s, i - s});
    }
    const auto in_word = [&](const kestrova::WordSpan& piece) {
        return piece.offset >= w.offset && piece.offset < w.offset + w.length;
    };
    // A word of punctuation alone has no piece. The start, end and wordIndex outputs are already
    // written by now, so only the return value tells that nothing was found.
    if (std::none_of(pieces.begin(), pieces.end(), in_word)) return -1;
    int chosen = -1;
    for (size_t i = 0; i < pieces.size() && pieces[i].offset <= offset; ++i) chosen = static_cast<int>(i);
    // On leading punctuation the last piece at or before offset belongs to an earlier word, so the
    // next one is taken; the test above ensures it lies in this word. In: go "now", the opening
    // quote leads to the piece now. The returned index counts pieces over the whole sentence,
    // while wordIndex counts blank-separated words.
    if (chosen < 0 || pieces[static_cast<size_t>(chosen)].offset < w.offset) ++chosen;
    const kestrova::WordSpan& piece = pieces[static_cast<size_t>(chosen)];
    if (word != nullptr) *word = text.Mid(static_cast<int>(piece.offset), static_cast<int>(piece.length));
    return chosen;
}
