#pragma once
// The course files of the spoken dialogues: "QcmAnswe.lst" (the right and
// wrong answers the comprehension dialogue proposes) for every course, and
// for the first course the question help: "COURS.ini" [Aide] flags and a
// "COURS.HLP" holding their topics.
#include <cstdint>
#include <filesystem>
#include <vector>

#include "tools/kit/course_source.h"

namespace kestrova::kit {
// (lesson count + 1) records of 19 u16: record 0 zeros; a question's own
// answers are right, wrong ones come from the other questions of its
// dialogue first, then from the rest of the course, six at most. The last
// question with answers gets a single wrong answer.
std::vector<uint8_t> compre_answer_file(const CourseSourceFile& source);
// The questions the help flags: the first two with answers.
std::vector<int> help_questions(const CourseSourceFile& source);
void write_dialogue_files(const CourseSourceFile& source, const std::filesystem::path& courses, bool with_help);
}  // namespace kestrova::kit
