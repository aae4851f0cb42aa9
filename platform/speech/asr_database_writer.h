#pragma once
// What the course kit writes for the engine (the layouts are in
// asr_database.h): the course's packed database ASR32.RES, the program
// folder's ASRAPI.INI and a glossary word's grammar block for Tout.ctx.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/speech/asr_database.h"

namespace kestrova::speech {

struct CourseVocabulary {
    std::string name;  // "DIALOG", or an exercise's "type2.005"
    std::vector<Phrase> phrases;
};

// The bytes of ASR32.RES: a packed folder ("SF" then 'F' records) holding
// Asr.ini, one .voc per vocabulary and, when given, extra.dic. Names or
// transcripts that would break a line (tab, CR, LF) are refused: empty result.
std::vector<uint8_t> packed_course_database(const std::string& course_id, const std::string& language,
                                            const std::vector<CourseVocabulary>& vocabularies,
                                            const std::vector<std::pair<std::string, std::string>>& extra_words = {});
// ASRAPI.INI registering one database folder under a name ("QV").
std::string asrapi_ini_text(const std::string& database_folder, const std::string& database_name = "QV");
// A glossary word's block: its spelling, optionally "|" and its phones.
std::string word_grammar_block(const std::string& spelling, const std::string& phones = {});

}  // namespace kestrova::speech
