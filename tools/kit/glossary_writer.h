#pragma once
// The glossary files of a course folder's "Glossary\": the texts (N.txt),
// context links (N.wrd), words (N.mot), neutral forms (N.sup), letters
// (N.idx), the words' sounds ("Tout.wav") and recognition data ("Tout.ctx").
//
// Word i is also neutral form i (its headword), words in alphabetical order,
// so that a letter's first word is also its first form. A word's sound range
// counts bytes from the first byte of "Tout.wav" (docs/sound-ranges.md): the
// word of samples s to s + n - 1 of the data has start 44 + 2s and end
// 44 + 2(s + n), the file's header being 44 bytes. A word's block in
// "Tout.ctx" is the recogniser's grammar block of its spelling
// (speech::word_grammar_block), which the single-word listening compiles. Bytes 0-7 of a neutral form hold its note (the
// translation): u32 offset and u16 length in N.txt, then u16 0.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tools/kit/wave_file.h"

namespace kestrova::kit {

struct GlossaryWord {
    std::string word;                // code page 1252
    std::vector<std::string> forms;  // the neutral form's texts, the word itself when empty
    std::string note;                // translation in the student's language
    Sound sound;                     // the word spoken alone
};

struct GlossaryLink {
    uint32_t place_code = 0;  // 256 and above
    uint16_t word = 0;
    uint16_t form = 0xFFFF;
};

struct GlossaryFiles {
    std::vector<uint8_t> txt, wrd, mot, sup, idx;
};

// Sorts the words alphabetically (ignoring case) in place, so that callers
// build their links against the final indexes.
void sort_glossary(std::vector<GlossaryWord>& words);

GlossaryFiles write_glossary(const std::vector<GlossaryWord>& words, std::vector<GlossaryLink> links);

// "Tout.wav" and "Tout.ctx" of the sorted words.
std::vector<uint8_t> write_glossary_sounds(const std::vector<GlossaryWord>& words);
std::vector<uint8_t> write_glossary_context(const std::vector<GlossaryWord>& words);

}  // namespace kestrova::kit
