// The system's own course reader opens the sample the kit writes and finds
// every medium of it.
#include <gtest/gtest.h>

#include "core/course/course_file.h"
#include "platform/fs/windows_path.h"
#include "tests/support/temp_folder.h"
#include "tests/tools/kit/sample_build.h"
#include "tools/kit/kit_build.h"

namespace kestrova::kit {
namespace {

namespace fs = std::filesystem;

// Builds the sample once for the whole suite in a temporary folder, then loads its course files
// through the system's reader and compares lessons, texts and media with what the kit should have
// written. The tests share that one build and only read from it, so neither depends on the other
// having run first. Paths go in as strings below the courses folder, and those the reader hands
// back are resolved as Windows paths before their files are looked for.
class SystemReadsSampleTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        out = new test::TempFolder;
        build_sample(sample_paths_in(*out));
    }
    static void TearDownTestSuite() { delete out; }
    static CString path(const char* relative) { return CString((out->path() / "courses" / relative).string().c_str()); }
    // Spelled out in full because plain fs means std::filesystem in this file.
    static bool exists(const CString& windows_path) { return kestrova::fs::resolve_path(windows_path).exists; }
    static test::TempFolder* out;
};
test::TempFolder* SystemReadsSampleTest::out = nullptr;

TEST_F(SystemReadsSampleTest, CourseFileLoadsWithItsMedia) {
    CBaseCours course(9);
    course.SetPath(path("ANG10001/cours.qv"));
    // Stops the test here on failure, as every later question needs a loaded course.
    ASSERT_NE(course.Load(), 0u);
    EXPECT_EQ(course.GetLessonCount(), 15);
    EXPECT_EQ(course.GetCourseId(), "ANG10001");
    // Answer 3 of lesson 1 leads back to lesson 1, while answer 1 moves on to lesson 2.
    EXPECT_EQ(course.GetNextLesson(1, 3), 1) << "the answer that asks again";
    EXPECT_EQ(course.GetNextLesson(1, 1), 2);
    EXPECT_EQ(course.GetNextLesson(4, 1), 255) << "the end of the dialogue";
    EXPECT_EQ(course.GetPartCount(1, 2), 2);
    EXPECT_EQ(course.GetAnswerComment(1, 2), "Tea with milk, no problem.");
    ASSERT_EQ(course.ProbeMedia(FALSE), 1);
    EXPECT_EQ(course.GetRecoKind(), 3);
    EXPECT_EQ(course.GetPhraseNaming(), 2);
    EXPECT_TRUE(exists(course.GetLocutionPath(1, 2, 2)));
    EXPECT_TRUE(exists(course.GetQuestionSoundPath(15)));
    EXPECT_TRUE(exists(course.GetAnswerSoundPath(11, 3)));
    EXPECT_TRUE(exists(course.GetExerciseIniPath()));
    EXPECT_TRUE(exists(course.GetRecoResourcePath(0)));
    const CString picture = course.GetPicturePath(3, 2);
    EXPECT_TRUE(exists(picture)) << picture.GetString();
    EXPECT_GT(course.GetWordDuration(1000, 1, 0), 0);
    // The second word must start later than the first, so word times that were all equal would
    // fail.
    EXPECT_LT(course.GetWordStart(1000, 1, 0), course.GetWordStart(1000, 1, 1));
}

TEST_F(SystemReadsSampleTest, TranslationAndSecondCourseLoad) {
    CBaseCours english(9), french(9), second(9);
    english.SetPath(path("ANG10001/cours.qv"));
    french.SetPath(path("ANG10001/FRA.QV"));
    second.SetPath(path("ANG10002/cours.qv"));
    ASSERT_NE(english.Load(), 0u);
    ASSERT_NE(french.Load(), 0u);
    ASSERT_NE(second.Load(), 0u);
    // The translation must match the English course sentence for sentence, at least in the number
    // of them for lesson 1.
    EXPECT_EQ(french.GetSentenceCount(1), english.GetSentenceCount(1));
    // The accented letters are single bytes, not UTF-8 pairs; the comma and the t after them are
    // no hex digits, so each escape ends where it should.
    EXPECT_EQ(french.GetPartText(1, 1, 1), "Je voudrais un caf\xE9, s'il vous pla\xEEt.");
    EXPECT_EQ(second.GetCourseId(), "ANG10002");
    EXPECT_EQ(second.ProbeMedia(FALSE), 1);
}

}  // namespace
}  // namespace kestrova::kit
