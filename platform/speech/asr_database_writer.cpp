/*
 * Turns a course's vocabularies and optional word pronunciations into the engine's text files and
 * packs them through one PackedFolderWriter. Text is checked before it is joined into lines, and
 * one unacceptable entry discards the whole result, so a caller gets a complete database or an
 * empty vector. Two smaller helpers produce the registration text and a glossary word's grammar
 * data.
 */
#include "platform/speech/asr_database_writer.h"

#include "platform/speech/packed_folder_writer.h"

namespace kestrova::speech {

namespace {
// Empty strings fail too, so a required field cannot vanish from its line.
bool one_line(const std::string& s) { return !s.empty() && s.find_first_of("\t\r\n") == std::string::npos; }
std::vector<uint8_t> bytes_of(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }
}  // namespace

std::vector<uint8_t> packed_course_database(const std::string& course_id, const std::string& language,
                                            const std::vector<CourseVocabulary>& vocabularies,
                                            const std::vector<std::pair<std::string, std::string>>& extra_words) {
    if (!one_line(course_id) || !one_line(language)) return {};
    PackedFolderWriter out;
    out.file("Asr.ini", bytes_of("[User]\r\nName=" + course_id + "\r\n[Engine]\r\nLanguage=" + language + "\r\n"));
    for (const auto& v : vocabularies) {
        // Separators are refused here because PackedFolderWriter::file would throw on them instead
        // of giving the empty result.
        if (!one_line(v.name) || v.name.find_first_of("\\/:") != std::string::npos || v.name.size() > 200) return {};
        std::string text;
        for (const auto& p : v.phrases) {
            if (!one_line(p.name) || !one_line(p.transcript)) return {};
            text += p.name + "\t" + p.transcript + "\r\n";
        }
        out.file(v.name + ".voc", bytes_of(text));
    }
    if (!extra_words.empty()) {
        std::string text;
        for (const auto& [word, phones] : extra_words) {
            // The first space ends the word: "ice cream" would read as "ice" with phones beginning
            // "cream".
            if (!one_line(word) || !one_line(phones) || word.find(' ') != std::string::npos) return {};
            text += word + " " + phones + "\r\n";
        }
        out.file("extra.dic", bytes_of(text));
    }
    return out.bytes();
}

std::string asrapi_ini_text(const std::string& database_folder, const std::string& database_name) {
    return "[Databases]\r\nNbrOfDatabases=1\r\nDBDir1=" + database_folder + "\r\nDBDir1Name=" + database_name +
           "\r\n";
}

std::string word_grammar_block(const std::string& spelling, const std::string& phones) {
    return phones.empty() ? spelling : spelling + "|" + phones;
}

}  // namespace kestrova::speech
