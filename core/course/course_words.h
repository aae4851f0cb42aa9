#pragma once
// Splitting a sentence of a course into its words, as the course file's
// word timing and the pronunciation screen count them: at blanks, a run of
// blanks counting as one separator, leading blanks skipped.
#include <string_view>
#include <vector>

namespace kestrova {

struct WordSpan {
    size_t offset;  // byte offset in the sentence
    size_t length;
};

std::vector<WordSpan> split_words(std::string_view sentence);

}  // namespace kestrova
