// A small hand-written source becomes exactly the course description that
// the course-file writer is given by hand: the kit adds nothing of its own.
#include <gtest/gtest.h>

#include "tools/kit/course_folder.h"

namespace kestrova::kit {
namespace {

TEST(CourseFileSourceTest, HandWrittenSourceGivesTheHandWrittenDescription) {
    // The JSON is UTF-8, while the expected texts below are single bytes: the é of "Café?" must
    // come out as \xE9.
    const auto source = parse_course_source(R"({
      "folder": "ANG10003", "language": "ANG", "level": 1, "number": 3, "charset": 0,
      "title1": "T1", "title2": "Second", "created": 1000, "modified": 2000,
      "voices": { "course": "en-gb", "computer": "en-us" },
      "translation": { "language": "FRA", "title1": "T1 fr", "title2": "" },
      "dialogues": [ { "name": "d", "picture": "cafe", "lessons": [
        { "id": "a", "question": "Tea or coffee?", "question_fr": "Thé ou café ?",
          "answers": [
            { "parts": ["Tea,", "please."], "parts_fr": ["Du thé,", "merci."], "response": "Here.",
              "response_fr": "Voilà.", "next": "b" },
            { "parts": ["Again?"], "parts_fr": ["Encore ?"], "next": "a" } ] },
        { "id": "b", "question": "Café?", "question_fr": "Café ?",
          "answers": [ { "parts": ["Yes."], "parts_fr": ["Oui."], "next": "end" } ] } ] } ] })",
                                            "test");
    CourseSource want;
    want.language = 14;
    want.level = 1;
    want.course_number = 3;
    want.title1 = "T1";
    want.title2 = "Second";
    want.created = 1000;
    want.modified = 2000;
    // These three values have no field in the JSON; the conversion has to supply them.
    want.phrase_naming = 2;
    want.sound_extension = 2;
    want.recognition_kind = 3;
    want.word_timing = false;
    CourseLesson a;
    a.title = "Tea or coffee?";
    // The dialogue's picture marks its first lesson only; lesson b keeps the default flags.
    a.picture = a.picture_320 = a.picture_512 = true;
    // Answers are laid out flat, one sentence per part: two parts and then one make three.
    a.sentences.resize(3);
    a.sentences[0].text = "Tea,";
    a.sentences[0].comment = "Here.";
    a.sentences[1].text = "please.";
    // The answer's last part carries where it leads, as a lesson number from 1: "b" is 2, "a" is 1
    // and "end" is 255. Earlier parts keep the default, and the response goes with the first part.
    a.sentences[1].end = 2;
    a.sentences[2].text = "Again?";
    a.sentences[2].end = 1;
    CourseLesson b;
    b.title = "Caf\xE9?";
    b.sentences.resize(1);
    b.sentences[0].text = "Yes.";
    b.sentences[0].end = 255;
    want.lessons = {a, b};
    // The written bytes are compared, so a difference in any field that reaches the file shows.
    EXPECT_EQ(write_course_file(course_file_source(source, nullptr)), write_course_file(want));

    // Starts as a copy because the translation differs in its texts alone: language number,
    // pictures and `end` values stay those of the course.
    CourseSource fr = want;
    fr.title1 = "T1 fr";
    // An empty translated title stays empty and does not fall back to "Second".
    fr.title2 = "";
    fr.lessons[0].title = "Th\xE9 ou caf\xE9 ?";
    fr.lessons[0].sentences[0].text = "Du th\xE9,";
    fr.lessons[0].sentences[0].comment = "Voil\xE0.";
    fr.lessons[0].sentences[1].text = "merci.";
    fr.lessons[0].sentences[2].text = "Encore ?";
    fr.lessons[1].title = "Caf\xE9 ?";
    fr.lessons[1].sentences[0].text = "Oui.";
    EXPECT_EQ(write_course_file(translation_file_source(source)), write_course_file(fr));
}

}  // namespace
}  // namespace kestrova::kit
