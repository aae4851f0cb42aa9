#pragma once
// The readable source of one sample course (a JSON file in sample/courses/):
// dialogues of lessons, each lesson one question with its answers, their
// parts and the computer's responses, the French translation, the glossary,
// the exercises and the credits. Texts are UTF-8 here; the writers convert
// them to code page 1252.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kestrova::kit {

using KeyValues = std::vector<std::pair<std::string, std::string>>;

struct SourceAnswer {
    std::vector<std::string> parts, parts_fr;
    std::string response, response_fr;
    std::string next;  // a lesson id, or "end" (the dialogue ends)
};

struct SourceLesson {
    std::string id;
    std::string question, question_fr;
    std::vector<SourceAnswer> answers;
    int dialogue = 0;  // index into the dialogues
};

struct SourceDialogue {
    std::string name;
    std::string picture;  // scene drawn for its first lesson
};

struct SourceGlossaryEntry {
    std::string word;
    std::vector<std::string> forms;
    std::string fr;      // the French meanings, "; " between two
    std::string remark;  // shown beside the word ("(verb)"), may be empty
};

struct SourceExercise {
    int type = 0;
    std::vector<int> steps;  // lesson steps (lesson numbers) the exercise belongs to
    KeyValues keys;          // of the section "Type<type>"
    std::vector<std::pair<std::string, KeyValues>> sections;  // further sections
    KeyValues sounds;        // EXERCICE\WAV\ file name -> spoken text
    std::string picture;     // scene of a picture-and-word exercise
};

struct CourseSourceFile {
    std::string folder;    // e.g. ANG10001
    std::string language;  // three-letter code
    int level = 0, number = 0, charset = 0;
    std::string title1, title2;
    uint32_t created = 0, modified = 0;
    std::string course_voice, computer_voice;
    struct Translation {
        std::string language, title1, title2;
    };
    std::optional<Translation> translation;
    std::vector<SourceDialogue> dialogues;
    std::vector<SourceLesson> lessons;  // lesson n is lessons[n - 1]
    std::vector<SourceGlossaryEntry> glossary;
    std::vector<SourceExercise> exercises;
    std::optional<KeyValues> crossword;  // "Type11.cfg" [Type11]
    std::map<std::string, std::vector<std::string>> credits;  // language code -> lines

    // 1-based lesson number of an id, 0 when unknown.
    int lesson_number(const std::string& id) const;
};

// Reads and checks a source: unknown lesson ids, empty answers and missing
// translations are refused with std::runtime_error naming the place.
CourseSourceFile parse_course_source(const std::string& json_text, const std::string& origin);
CourseSourceFile load_course_source(const std::filesystem::path& path);

// The language table rows the sample uses.
int language_row(const std::string& code);

}  // namespace kestrova::kit
