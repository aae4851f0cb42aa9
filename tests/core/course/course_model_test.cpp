// Queries over a loaded course: answers and parts, words and their timing,
// media names and the probe.
#include <gtest/gtest.h>

#include "core/course/course_file.h"
#include "core/course/course_file_writer.h"
#include "tests/core/course/course_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

using kestrova::CourseLesson;
using kestrova::CourseSentence;
using kestrova::CourseSource;

// A non-zero end byte closes an answer and is also the lesson that follows it; 0 means the answer
// goes on in the next sentence. Without explicit timings the sentence gets one default timing per
// word, so the timing count agrees with the word split.
CourseSentence sentence(const std::string& text, BYTE end, std::vector<kestrova::CourseWordTiming> words = {}) {
    CourseSentence s;
    s.text = text;
    s.end = end;
    s.words = std::move(words);
    if (s.words.empty()) s.words.resize(kestrova::split_course_words(text).size());
    return s;
}

CourseLesson lesson(std::vector<CourseSentence> sentences) {
    CourseLesson l;
    l.title = "lesson";
    l.sentences = std::move(sentences);
    return l;
}

class CourseModelTest : public ::testing::Test {
protected:
    // SetPath receives the path of cours.qv itself, while the media are looked for in the folders
    // beside it. A failed assertion here leaves only this helper, not the test that called it.
    void Load(const CourseSource& source) {
        const auto path = folder.write("ANG10001/cours.qv", kestrova::test::as_string(kestrova::write_course_file(source)));
        course.SetPath(CString(path.string().c_str()));
        ASSERT_NE(course.Load(), 0u);
    }
    void Touch(const std::string& name) { folder.write("ANG10001/" + name, "x"); }
    // Expected paths use backslashes, as the course builds them, although Touch creates the same
    // files with forward slashes.
    CString InCourse(const char* name) { return CString((folder.str() + "ANG10001\\").c_str()) + name; }

    kestrova::test::TempFolder folder;
    CBaseCours course{9};
};

// Lesson 2 has three answers of 2, 1 and 3 parts (end bytes on its
// sentences 2, 3 and 6).
CourseSource three_answers() {
    CourseSource s;
    s.lessons = {
        lesson({sentence("one", 2)}),
        lesson({sentence("a1 p1", 0), sentence("a1 p2", 3), sentence("a2 p1", 1), sentence("a3 p1", 0),
                sentence("a3 p2", 0), sentence("a3 p3", 4)}),
    };
    // Index 3 is the first part of the third answer, which is where GetAnswerComment finds the
    // note.
    s.lessons[1].sentences[3].comment = "note";
    return s;
}

// Sentence ids run through the whole course from 1. Lesson 1 uses id 1; in lesson 2 the first
// answer has ids 2 and 3, the second has 4, and the third has 5 to 7.
TEST_F(CourseModelTest, AnswersAndPartsOfALesson) {
    Load(three_answers());
    EXPECT_EQ(course.GetAnswerCount(2), 3);
    EXPECT_EQ(course.GetMaxAnswerCount(), 3);
    EXPECT_EQ(course.GetPartCount(2, 1), 2);
    EXPECT_EQ(course.GetPartCount(2, 3), 3);
    EXPECT_EQ(course.GetPartCount(2, 4), 0);
    EXPECT_EQ(course.GetPartId(2, 1, 1), 2);
    // The lesson's first id is 2, and the two parts of answer 1 come before this one, so the id is
    // 4.
    EXPECT_EQ(course.GetPartId(2, 2, 1), 2 + 2);
    EXPECT_EQ(course.GetPartId(2, 3, 3), 7);
    EXPECT_EQ(course.GetPartId(2, 3, 5), 0);  // answer + part - 1 above the sentence count
    EXPECT_EQ(course.GetPartText(2, 3, 2), "a3 p2");
    // Answer 2 has a single part; asking for a second does not run on into answer 3.
    EXPECT_EQ(course.GetPartText(2, 2, 2), "");
    EXPECT_EQ(course.GetSentenceId(2, 6), 7);
    EXPECT_EQ(course.GetLessonSentenceText(2, 4), "a3 p1");
    EXPECT_EQ(course.GetNextLesson(2, 1), 3);
    // The end byte comes back as stored: 4 is returned although the course has only two lessons.
    EXPECT_EQ(course.GetNextLesson(2, 3), 4);
    EXPECT_EQ(course.GetNextLesson(2, 4), 0);
    EXPECT_EQ(course.GetAnswerComment(2, 3), "note");
    EXPECT_EQ(course.GetAnswerComment(2, 1), "");

    WORD l = 0, a = 0, p = 0;
    // Answers 1 and 2 take the lesson's first three sentences, so the fifth is part 2 of answer 3.
    ASSERT_EQ(course.LocateSentence(6, &l, &a, &p), 1);  // the lesson's fifth sentence
    EXPECT_EQ(l, 2);
    EXPECT_EQ(a, 3);
    EXPECT_EQ(p, 2);
    // Outputs the caller does not want may be null.
    EXPECT_EQ(course.LocateSentence(1, &l, nullptr, nullptr), 1);
    EXPECT_EQ(l, 1);
    // The ids end at 7, so 8 is the first one past the course; 0 is never an id.
    EXPECT_EQ(course.LocateSentence(8, &l, &a, &p), 0);
    EXPECT_EQ(course.LocateSentence(0, &l, &a, &p), 0);

    // Out of range: 0 or empty, never a read beyond the model.
    EXPECT_EQ(course.GetSentenceCount(0), 0);
    EXPECT_EQ(course.GetSentenceCount(3), 0);
    EXPECT_EQ(course.GetAnswerCount(3), 0);
    EXPECT_EQ(course.GetPartId(3, 1, 1), 0);
    EXPECT_EQ(course.GetLessonSentenceText(2, 7), "");
    EXPECT_EQ(course.GetSentenceText(8), "");
}

TEST_F(CourseModelTest, WordTimingTruncates) {
    CourseSource s;
    s.lessons = {lesson({sentence("word", 1, {{32768, 37}})})};
    Load(s);
    EXPECT_EQ(course.GetWordDuration(500, 1, 0), 18);  // 500 x 37 / 1000
    // The start is a fraction of 65536: 1024 x 32768 / 65536 = 512.
    EXPECT_EQ(course.GetWordStart(1024, 1, 0), 512);
    // The course has one sentence, so 0 and 2 are the ids just outside it on either side.
    for (int bad : {0, 2}) {
        EXPECT_EQ(course.GetWordDuration(500, static_cast<WORD>(bad), 0), 0);
        EXPECT_EQ(course.GetWordStart(500, static_cast<WORD>(bad), 0), 0);
    }
    // Word index 0 is valid here, so the length alone causes the 0: 1025 is refused, while
    // GetWordStart above still accepts 1024.
    EXPECT_EQ(course.GetWordDuration(1025, 1, 0), 0);
    EXPECT_EQ(course.GetWordDuration(500, 1, 1), 0);  // past the sentence's words
    EXPECT_EQ(course.GetWordStart(500, 1, -1), 0);
}

TEST_F(CourseModelTest, SplitWordsAtRunsOfBlanks) {
    CourseSource s;
    s.lessons = {lesson({sentence("  Hello   big world ", 1)})};
    Load(s);
    CStringArray words;
    CWordArray offsets;
    // Hello fills positions 2 to 6 and three blanks follow, so big starts at 10. Leading and
    // trailing blanks make no empty words.
    ASSERT_EQ(course.SplitWords(1, &words, &offsets), 3);
    EXPECT_EQ(words[0], "Hello");
    EXPECT_EQ(words[2], "world");
    EXPECT_EQ(offsets[0], 2);
    EXPECT_EQ(offsets[1], 10);
    EXPECT_EQ(course.SplitWords(2, &words, &offsets), 0);
}

TEST_F(CourseModelTest, WordAtTimeGivesTheSpokenWordWithoutPunctuation) {
    CourseSource s;
    // "Hi," takes 0.0-0.3 of the sentence, "(there)." 0.5-0.9.
    s.lessons = {lesson({sentence("Hi, (there).", 0, {{0, 100}, {0x8000, 50}}),
                         sentence("Call 123 now", 1, {{0, 50}, {0x4000, 50}, {0x8000, 50}})})};
    Load(s);
    CString word;
    int start = -1, end = -1, index = -1;
    // The result is the number of the spoken piece, counted from 0, or -1 for none. The second
    // word starts at 0x8000 / 0x10000 of 1000, which is 500, so time 700 falls to it; brackets and
    // full stop are left out of the text.
    EXPECT_EQ(course.WordAtTime(1, 700, 1000, &word, &start, &end, &index), 1);
    EXPECT_EQ(word, "there");
    EXPECT_EQ(start, 400);
    EXPECT_EQ(end, 1000);
    EXPECT_EQ(index, 1);
    // At the word's first character, its opening bracket: the next piece.
    EXPECT_EQ(course.WordAtTime(1, 500, 1000, &word, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(word, "there");
    EXPECT_EQ(course.WordAtTime(1, 100, 1000, &word, &start, &end, &index), 0);
    EXPECT_EQ(word, "Hi");
    EXPECT_EQ(index, 0);
    // A word of digits alone has no spoken piece.
    EXPECT_EQ(course.WordAtTime(2, 300, 1000, &word, nullptr, nullptr, nullptr), -1);
    // Pieces count across the sentence: "Call" 0, "now" 1.
    EXPECT_EQ(course.WordAtTime(2, 900, 1000, &word, nullptr, nullptr, nullptr), 1);
    // This is the third word but the second piece, because 123 yields none. It starts at 500 of
    // 1000, and 900 lies after that.
    EXPECT_EQ(word, "now");
    // No length, no sentence, no time inside: none.
    EXPECT_EQ(course.WordAtTime(1, 500, 0, &word, nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(course.WordAtTime(3, 500, 1000, &word, nullptr, nullptr, nullptr), -1);
    // The time lies far beyond the length of 1000.
    EXPECT_EQ(course.WordAtTime(1, 5000, 1000, &word, nullptr, nullptr, nullptr), -1);
    // A duration too short for one unit of the length: no division by zero.
    EXPECT_EQ(course.WordAtTime(1, 3, 5, &word, nullptr, nullptr, nullptr), 1);
    // The second word starts at half of 5, so time 3 is already past its start.
    EXPECT_EQ(word, "there");
}

// Each lesson has one sentence, so lesson numbers and sentence ids are the same in the tests that
// use this course.
CourseSource seven_lessons() {
    CourseSource s;
    for (int i = 0; i < 7; ++i) s.lessons.push_back(lesson({sentence("Yes", 1)}));
    return s;
}

TEST_F(CourseModelTest, PicturePathSearchesDownThenUp) {
    Touch("IMAGE/005.PCX");
    Touch("IMAGE/007_320.PCX");
    Touch("LOCU/0011.WAV");
    Load(seven_lessons());
    EXPECT_EQ(course.GetPicturePath(5, 3), InCourse("IMAGE\\005.PCX"));
    // Lesson 6 has no picture, so the search goes down and stops at 5. For lesson 3 below, neither
    // 2 nor 1 has one, so it turns upward and also reaches 5.
    EXPECT_EQ(course.GetPicturePath(6, 1), InCourse("IMAGE\\005.PCX"));
    EXPECT_EQ(course.GetPicturePath(3, 2), InCourse("IMAGE\\005.PCX"));
    EXPECT_EQ(course.GetPicturePath(7, 2), InCourse("IMAGE\\007_320.PCX"));
    // Lesson 8 does not exist, so the search does not start, although lesson 7 has a picture.
    EXPECT_EQ(course.GetPicturePath(8, 2), "");
}

TEST_F(CourseModelTest, PicturePathFindsALaterLessonWhenNoneComesBefore) {
    Touch("IMAGE/007_320.PCX");
    Load(seven_lessons());
    // Lessons 4 to 1 have no picture; going up, the search passes lesson 6 and ends at 7.
    EXPECT_EQ(course.GetPicturePath(5, 3), InCourse("IMAGE\\007_320.PCX"));
}

TEST_F(CourseModelTest, ProbeFindsTheSoundExtensionThatExists) {
    Touch("LOCU/0011.AUD");
    Touch("EXERCICE/EXERCICE.INI");
    Touch("ASR32.RES");
    Touch("VIDEO/002.AVI");
    CourseSource s = seven_lessons();
    s.phrase_naming = 1;
    // The course file names extension 2, but the only sound present is an AUD file, which is
    // extension 1. The probe must put what it finds above what the file says.
    s.sound_extension = 2;
    Load(s);
    EXPECT_EQ(course.ProbeMedia(FALSE), 1);
    EXPECT_EQ(course.GetSoundExtension(), "AUD");
    // Only lesson 1 has a sound file here. Once the naming is known, sound paths are built from
    // the numbers without looking for the file: lesson 003 and answer 1 give 0031.
    EXPECT_EQ(course.GetLocutionPath(3, 1, 1), InCourse("LOCU\\0031.AUD"));
    EXPECT_EQ(course.GetQuestionSoundPath(3), InCourse("QUESTION\\003.AUD"));
    EXPECT_EQ(course.GetAnswerSoundPath(3, 2), InCourse("REPONSE\\0032.AUD"));
    EXPECT_EQ(course.GetSentenceSoundPath(4), InCourse("LOCU\\0041.AUD"));
    EXPECT_EQ(course.GetExerciseIniPath(), InCourse("EXERCICE\\EXERCICE.INI"));
    EXPECT_EQ(course.GetHelpFilePath(), "");
    EXPECT_EQ(course.GetRecoKind(), 3);
    EXPECT_EQ(course.GetRecoResourcePath(0), InCourse("ASR32.RES"));
    EXPECT_EQ(course.GetVocabularyName(3, 0), "00311");
    EXPECT_EQ(course.GetVideoPath(2), InCourse("VIDEO\\002.AVI"));
    // Unlike pictures, a video is not borrowed from a neighbour: lesson 2 has one and lesson 1
    // still gets nothing.
    EXPECT_EQ(course.GetVideoPath(1), "");
}

// The lessons' videos and pictures are found from each folder's listing:
// names and folders in any case count, other lessons' files do not.
TEST_F(CourseModelTest, ProbeFindsLessonFilesWrittenInEitherCase) {
    Touch("video/003.avi");
    Touch("Image/004_512.Pcx");
    Touch("IMAGE/006.PCX");
    Touch("IMAGE/009.PCX");  // past the last lesson
    Load(seven_lessons());
    EXPECT_EQ(course.ProbeMedia(FALSE), 1);
    for (WORD l = 1; l <= 7; ++l) EXPECT_EQ(course.GetVideoPath(l).IsEmpty(), l != 3) << "lesson " << l;
    EXPECT_FALSE(course.GetPicturePath(4, 3).IsEmpty());
    EXPECT_EQ(course.GetPicturePath(6, 2), InCourse("IMAGE\\006.PCX"));
    // Lesson 7 falls back to 6. The file numbered 009 belongs to no lesson and is not considered.
    EXPECT_EQ(course.GetPicturePath(7, 2), InCourse("IMAGE\\006.PCX"));
}

TEST_F(CourseModelTest, ProbeSwitchesTheNamingWhenOnlyPartSoundsExist) {
    // The name is made of lesson 001, answer 1 and part 1. Naming 1 has no part digit and would
    // look for 0011, so this file fits only naming 2.
    Touch("LOCU/00111.BM1");
    CourseSource s = seven_lessons();
    s.phrase_naming = 1;
    Load(s);
    EXPECT_EQ(course.ProbeMedia(FALSE), 1);
    EXPECT_EQ(course.GetPhraseNaming(), 2);
    EXPECT_EQ(course.GetLocutionPath(2, 1, 1), InCourse("LOCU\\00211.BM1"));
    // With 1 as the last argument the result is a full path whose name leaves out the answer; with
    // 2 it is a bare name that includes it, 002, 1 and 3. An answer of 0 gives an empty string.
    EXPECT_EQ(course.GetVocabularyPath(2, 1, 3, 1), InCourse("VOCABS\\0023.VOC"));
    EXPECT_EQ(course.GetVocabularyPath(2, 1, 3, 2), "00213");
    EXPECT_EQ(course.GetVocabularyPath(2, 0, 3, 2), "");
}

TEST_F(CourseModelTest, EmptyFolderIsProbedAgainAtEveryQuery) {
    Load(seven_lessons());
    EXPECT_EQ(course.GetVideoPath(1), "");
    EXPECT_EQ(course.GetHelpFilePath(), "");
    EXPECT_EQ(course.GetLocutionPath(1, 1, 1), "");  // no naming found
    // A probe that finds nothing is not remembered, so the next query looks again. This is how the
    // help file created below is found without loading the course anew.
    EXPECT_FALSE(course.IsProbed());
    // Built whether or not the files exist.
    EXPECT_FALSE(course.GetQuestionSoundPath(1).IsEmpty());
    Touch("COURS.HLP");
    EXPECT_EQ(course.GetHelpFilePath(), InCourse("COURS.HLP"));
    EXPECT_TRUE(course.IsProbed());
}

TEST(CourseSoundExtensionTest, Names) {
    // The call is static and needs no course. Numbers on either side of the range, 0 and 4, give
    // the placeholder.
    EXPECT_EQ(CBaseCours::GetSoundExtension(0), "???");
    EXPECT_EQ(CBaseCours::GetSoundExtension(1), "AUD");
    EXPECT_EQ(CBaseCours::GetSoundExtension(3), "BM1");
    EXPECT_EQ(CBaseCours::GetSoundExtension(4), "???");
}

}  // namespace
