// The comprehension answer file and the question help of the sample.
#include <gtest/gtest.h>

#include "platform/base/byte_order.h"
#include "tools/kit/dialogue_files.h"

using namespace kestrova::kit;

namespace {

SourceLesson Lesson(int dialogue, int answers) {
    SourceLesson l;
    l.dialogue = dialogue;
    l.question = "q";
    l.answers.resize(static_cast<size_t>(answers));
    return l;
}

uint16_t Word(const std::vector<uint8_t>& file, int record, int word) {
    return kestrova::load_le16(&file[static_cast<size_t>(38 * record + 2 * word)]);
}

TEST(CompreAnswerFile, OwnAnswersRightAndWrongOnesFromTheSameDialogueFirst) {
    CourseSourceFile course;
    // Dialogue 0: lessons 1-3; dialogue 1: lessons 4-5; lesson 6 has no answers.
    course.lessons = {Lesson(0, 2), Lesson(0, 3), Lesson(0, 1), Lesson(1, 4), Lesson(1, 2), Lesson(1, 0)};
    const std::vector<uint8_t> file = compre_answer_file(course);
    ASSERT_EQ(file.size(), 7u * 38u);
    for (int w = 0; w < 19; ++w) EXPECT_EQ(Word(file, 0, w), 0) << w;
    // Lesson 1: right 1, 2; wrong: lesson 2's three answers, lesson 3's one, then lesson 4's first two.
    const uint16_t right1[] = {1, 2, 0, 0, 0, 0};
    const uint16_t wrong1[] = {1, 2, 3, 1, 1, 2};
    const uint16_t from1[] = {2, 2, 2, 3, 4, 4};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(Word(file, 1, 1 + i), right1[i]);
        EXPECT_EQ(Word(file, 1, 7 + i), wrong1[i]);
        EXPECT_EQ(Word(file, 1, 13 + i), from1[i]);
    }
    // Lesson 5, the last with answers: one wrong answer, from its own dialogue.
    EXPECT_EQ(Word(file, 5, 7), 1);
    EXPECT_EQ(Word(file, 5, 13), 4);
    EXPECT_EQ(Word(file, 5, 8), 0);
    // Lesson 6 without answers: nothing.
    for (int w = 0; w < 19; ++w) EXPECT_EQ(Word(file, 6, w), 0);
    EXPECT_EQ(help_questions(course), (std::vector<int>{1, 2}));
}

}  // namespace
