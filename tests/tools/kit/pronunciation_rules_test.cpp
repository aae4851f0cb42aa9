// The kit refuses a pronunciation rule that names a word the glossary has no
// sound for, or a sentence the course does not have.
#include <gtest/gtest.h>

#include <string>

#include "tools/kit/course_folder.h"
#include "tools/kit/course_source.h"

namespace kestrova::kit {
namespace {

// Builds a one-lesson course around a single pronunciation rule and runs the kit's rule check on
// it. The lesson has answer 1 in two parts and answer 2 in one, and the glossary holds "tea" and
// "thank" with its forms. The word goes into the rule's key and its section alike, so a case can
// change the word or the sentence name and leave the rest valid.
CourseSourceFile WithRule(const std::string& word, const std::string& part) {
    // The raw string is closed and reopened inside a pair of JSON quotes, so word and part land
    // there unescaped and must hold no quote or backslash.
    return parse_course_source(R"({
      "folder": "ANG10003", "language": "ANG", "level": 1, "number": 3, "title1": "T", "created": 0, "modified": 0,
      "voices": { "course": "en-gb", "computer": "en-us" },
      "dialogues": [ { "name": "d", "lessons": [
        { "id": "a", "question": "Tea?", "answers": [
            { "parts": ["Tea,", "please."], "next": "end" }, { "parts": ["No, thanks."], "next": "end" } ] } ] } ],
      "glossary": [ { "word": "tea", "fr": "the" }, { "word": "thank", "forms": ["thank", "thanks"], "fr": "merci" } ],
      "exercises": { "10": [ { "steps": [1], "keys": [["RULE", "ea tea"], ["WORD1", ")" + word + R"("]],
                               "sections": [[")" + word + R"(", [["PART1", "001-11"], ["PART2", ")" + part + R"("]]]] } ] }
    })",
                               "test");
}

TEST(PronunciationRulesTest, WordsAreGlossaryWordsAndPartsNameSentences) {
    EXPECT_NO_THROW(check_pronunciation_rules(WithRule("tea", "001-21")));
    EXPECT_NO_THROW(check_pronunciation_rules(WithRule("thanks", "001-12"))) << "a form of a glossary word";
    struct {
        const char* word;
        // In order: a word outside the glossary, a second lesson where there is one, a third
        // answer of two, a third part of two, and a name without its part digit.
        const char* part;
    } refused[] = {{"coffee", "001-11"}, {"tea", "002-11"}, {"tea", "001-31"}, {"tea", "001-13"}, {"tea", "001-2"}};
    for (const auto& r : refused)
        EXPECT_THROW(check_pronunciation_rules(WithRule(r.word, r.part)), std::runtime_error) << r.word << " " << r.part;
}

}  // namespace
}  // namespace kestrova::kit
