// The comprehension dialogue through the running program (3787 with
// DialogQCMEnable, answering by click): the proposals of question 1 for the
// wrong-answer settings, the right one among them; and a course without its
// "QcmAnswe.lst" goes home.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/app/main_frame.h"
#include "core/course/course_file.h"
#include "lessons/dialogue_compre.h"
#include "lessons/register_lessons.h"
#include "platform/afx/wnd.h"
#include "platform/registry/app_profile.h"
#include "tests/support/program_driver.h"

namespace kestrova::test {
namespace {

namespace fs = std::filesystem;
constexpr UINT kCommandLesson = 3787;

ProgramOptions CompreOptions(int wrongSetting, bool removeAnswers = false) {
    ProgramOptions options;
    options.one_course = true;
    options.prepare = [=](ProgramRun& run) {
        profile_write_int("Ver40\\EXERCISES", "DialogMode", 1);
        profile_write_int("Ver40\\EXERCISES", "DialogQCMEnable", 1);
        if (wrongSetting >= 0) profile_write_int("Ver40\\EXERCISES", "DialogNbFalse", wrongSetting);
        if (removeAnswers) fs::remove(run.courses() / "ANG10001" / "QcmAnswe.lst");
    };
    return options;
}

struct WrongCase {
    int setting;  // -1: absent
    size_t proposals;
};

class CompreRoad : public ::testing::TestWithParam<WrongCase> {};

TEST_P(CompreRoad, QuestionOneProposesTheRightAnswerAmongTheWrongOnes) {
    lessons::RegisterLessonClasses();
    ProgramRun run(CompreOptions(GetParam().setting));
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name("Anna"));
    run.probe().post_command(kCommandLesson);
    ASSERT_EQ(run.top_screen(), "CDialogueCompre");
    CDialogueCompre* screen = run.top<CDialogueCompre>();
    ASSERT_NE(screen, nullptr);
    for (int t = 0; t < 30000 && screen->Flow().m_step != lessons::kStepAnswer; t += 100)
        ASSERT_TRUE(run.probe().advance(100));
    ASSERT_EQ(screen->Flow().m_question, 1);
    const std::vector<WORD>& proposals = screen->GetProposals();
    EXPECT_EQ(proposals.size(), GetParam().proposals);
    // Exactly one proposal is an answer of question 1, and each shows its parts.
    int own = 0;
    for (const auto& part : screen->GetProposalParts()) own += part.question == 1 && part.part == 1;
    EXPECT_EQ(own, 1);
    EXPECT_EQ(screen->GetPartTexts().size(), screen->GetProposalParts().size());
    EXPECT_EQ(run.close(), 0);
}

INSTANTIATE_TEST_SUITE_P(WrongAnswers, CompreRoad,
                         ::testing::Values(WrongCase{-1, 2}, WrongCase{0, 2}, WrongCase{3, 4}, WrongCase{9, 5}),
                         [](const ::testing::TestParamInfo<WrongCase>& info) {
                             return info.param.setting < 0 ? std::string("Absent")
                                                           : "Setting" + std::to_string(info.param.setting);
                         });

TEST(CompreRoadMissing, ACourseWithoutItsAnswerFileGoesHome) {
    lessons::RegisterLessonClasses();
    ProgramRun run(CompreOptions(2, true));
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name("Anna"));
    run.probe().post_command(kCommandLesson);
    for (int t = 0; t < 3000 && run.top_screen() != "CPravettoView"; t += 100) ASSERT_TRUE(run.probe().advance(100));
    EXPECT_EQ(run.top_screen(), "CPravettoView");
    EXPECT_EQ(run.close(), 0);
}

}  // namespace
}  // namespace kestrova::test
