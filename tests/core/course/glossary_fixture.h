/*
 * Builds the contents of five glossary files in memory, each as a string that grows record by
 * record. Words and forms append their text to txt and store its offset and length in their own
 * record, then return that record's index, counted from 0. The strings are plain byte buffers that
 * a test can write out or change.
 */
#pragma once
// Glossary files made in the tests: records packed little-endian as the
// course's "Glossary\" files hold them.
#include <string>
#include <vector>

#include "platform/base/byte_order.h"
#include "platform/base/win_types.h"

namespace kestrova::test {

inline void append16(std::string& s, WORD v) {
    BYTE b[2];
    store_le16(b, v);
    s.append(reinterpret_cast<const char*>(b), 2);
}
inline void append32(std::string& s, DWORD v) {
    BYTE b[4];
    store_le32(b, v);
    s.append(reinterpret_cast<const char*>(b), 4);
}

struct GlossaryFiles {
    std::string txt, wrd, mot, sup, idx;

    // A word whose text is appended to the text file.
    int word(const std::string& text, DWORD soundStart, DWORD soundEnd, WORD contextLength) {
        // The offset is the size of txt before the text is added, so the append has to stay at the
        // end.
        append32(mot, static_cast<DWORD>(txt.size()));
        append16(mot, static_cast<WORD>(text.size()));
        append16(mot, 0);
        append32(mot, soundStart);
        append32(mot, soundEnd);
        append16(mot, 0x8000);
        mot += static_cast<char>(50);
        mot += '\0';
        append32(mot, 0);
        append16(mot, contextLength);
        append16(mot, 0);
        txt += text;
        // A word record is 28 bytes, so the first call returns 0.
        return static_cast<int>(mot.size() / 28 - 1);
    }
    int form(const std::string& texts, WORD headword) {
        sup += std::string(8, '\0');
        append32(sup, static_cast<DWORD>(txt.size()));
        append16(sup, static_cast<WORD>(texts.size()));
        append16(sup, 0);
        append16(sup, headword);
        append16(sup, 0);
        txt += texts;
        // A form record is 20 bytes, including the eight zero bytes at its start.
        return static_cast<int>(sup.size() / 20 - 1);
    }
    void link(DWORD code, WORD word, WORD form) {
        append32(wrd, code);
        append16(wrd, word);
        append16(wrd, form);
    }
    void letter(char c, WORD first) {
        // The cast to BYTE stops sign extension where char is signed: 0xE9 is stored as 0x00E9,
        // not 0xFFE9.
        append16(idx, static_cast<BYTE>(c));
        append16(idx, first);
    }
};

}  // namespace kestrova::test
