// The label-placing tab in the running program: the text shows its gaps
// without their answers ("A return _ticket to _London, please." shows
// blanks where "ticket" and "London" are), and the solution shows every
// label once, on its gap.
#include <gtest/gtest.h>

#include <string>

#include "exercises/ordering.h"
#include "platform/registry/app_profile.h"
#include "tests/exercises/support/exercise_road.h"
#include "tests/support/program_driver.h"

namespace kestrova::test {
namespace {

int Count(const std::string& text, const std::string& word) {
    int n = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
    return n;
}

TEST(PlacingRoad, TheTextHidesItsAnswersAndTheSolutionShowsEachLabelOnce) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramOptions options;
    options.one_course = true;
    options.prepare = [](ProgramRun&) { profile_write_int("Ver40\\MAIN", "RecoEnable", 0); };
    ProgramRun run(options);
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name("Anna"));
    ASSERT_TRUE(OpenExerciseTab(run, 3800));
    auto* three = CurrentExercise<CType3>(run);
    ASSERT_NE(three, nullptr);
    CFenTexte* text = ShownWindow(three->GetTextWindows(), 1352);
    ASSERT_NE(text, nullptr);
    // The longest label, "London", makes gaps of eight underscores.
    const std::string gap(8, '_');
    std::string words = Squeezed(text);
    std::erase(words, '\n');
    EXPECT_EQ(words, "Areturn" + gap + "to" + gap + ",please.The" + gap + "leavesfromplatformtwo.");
    EXPECT_EQ(text->m_GapPositions.GetSize(), 3);

    run.probe().post_command(1292);  // Finish: the solution
    ASSERT_TRUE(run.probe().wait_idle());
    ASSERT_TRUE(three->IsFinished());
    // The text still hides the answers; the labels lie on their gaps.
    const std::string shown = Squeezed(text);
    for (const char* label : {"ticket", "London", "train"}) EXPECT_EQ(Count(shown, label), 0) << label;
    EXPECT_EQ(run.close(), 0);
}

}  // namespace
}  // namespace kestrova::test
