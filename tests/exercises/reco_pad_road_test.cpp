// The recognition panel on the exercises screen in the running program, with
// recognition on: while a tab answered by voice shows it, each of its labels
// lies whole on the screen above the task bar and the Next-exercise button
// stays as it is, and every text on the screen reads on its ground, in both
// interface languages and at both screen sizes; once a tab without voice is
// shown, nothing of the panel is left on the screen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "display/text/text_window.h"
#include "exercises/exercise_screen.h"
#include "exercises/ordering.h"
#include "media/reco_front.h"
#include "platform/registry/app_profile.h"
#include "tests/exercises/support/exercise_road.h"
#include "tests/support/interface_cases.h"
#include "tests/support/program_driver.h"
#include "tests/support/step_report.h"

namespace kestrova::test {
namespace {

constexpr UINT kTabOrdering = 3799;
constexpr UINT kTabPlacing = 3800;
// The Next-exercise button (1433) of the screen "Exo", and the band right
// of the timer panel where the recognition panel lies.
constexpr RECT kNextButton{584, 404, 628, 436};
constexpr RECT kPadBand{328, 400, 640, 440};

// The words a label laid out, run together.
std::string LaidOut(const CFenTexte& label) {
    std::string out;
    for (INT_PTR l = 0; l < label.m_Lignes.GetSize(); ++l)
        for (INT_PTR w = 0; w < label.m_Lignes[l].m_Mots.GetSize(); ++w) out += label.m_Lignes[l].m_Mots[w].m_strText;
    return out;
}

TEST(RecoPadRoad, ThePanelLiesWholeBesideTheNextButtonAndLeavesNothingBehind) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    setenv("KESTROVA_ASR", "scripted", 1);
    ProgramOptions options;
    options.one_course = true;
    options.prepare = [](ProgramRun&) { profile_write_int("Ver40\\MAIN", "RecoEnable", 1); };
    ProgramRun run(options);
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name("Anna"));
    // The label-placing tab takes no voice: no panel.
    ASSERT_TRUE(OpenExerciseTab(run, kTabPlacing));
    auto* screen = run.top<CExercice>();
    ASSERT_NE(screen, nullptr);
    const std::vector<uint32_t> bandWithout = Pixels(run, kPadBand);
    const std::vector<uint32_t> nextWithout = Pixels(run, kNextButton);

    // The ordering tab answered by voice shows the panel, listening.
    run.probe().post_command(kTabOrdering);
    ASSERT_TRUE(run.probe().wait_idle());
    ASSERT_NE(CurrentExercise<CType2>(run), nullptr);
    ASSERT_NE(g_pReco, nullptr);
    ASSERT_TRUE(run.advance_until([] { return g_pReco->GetPanelState() == CRecoQv::kListening; }));
    EXPECT_NE(Pixels(run, kPadBand), bandWithout) << "the panel is not drawn";
    EXPECT_EQ(Pixels(run, kNextButton), nextWithout) << "the panel covers the Next-exercise button";
    CRect page;
    screen->GetWindowRect(&page);
    for (UINT id : {2010u, 2011u, 2012u}) {
        SCOPED_TRACE(testing::Message() << "label " << id);
        CFenTexte* label = g_pReco->GetLabel(id);
        ASSERT_NE(label, nullptr);
        CRect box;
        label->GetWindowRect(&box);
        CRect inside;
        inside.IntersectRect(&box, &page);
        EXPECT_EQ(inside, box) << "the label reaches past the screen, under the task bar";
        inside.IntersectRect(&box, &kNextButton);
        EXPECT_TRUE(inside.IsRectEmpty()) << "the label lies over the Next-exercise button";
    }
    EXPECT_EQ(LaidOut(*g_pReco->GetLabel(2010)), "Ready");
    EXPECT_EQ(LaidOut(*g_pReco->GetLabel(2011)), "Listening...");

    // Back on the label-placing tab, the band is as before the panel.
    run.probe().post_command(kTabPlacing);
    ASSERT_TRUE(run.probe().wait_idle());
    EXPECT_EQ(Pixels(run, kPadBand), bandWithout) << "a part of the panel stayed on the screen";
    EXPECT_EQ(run.close(), 0);
}

// The panel listens all along and greys its "Ready" in the panel's own grey,
// which test mode names apart from the faults; every other text reads.
class ContinuousPanel : public ::testing::TestWithParam<InterfaceCase> {};

TEST_P(ContinuousPanel, EveryTextOfTheOrderingAnsweredByVoiceReadsButTheGreyedReady) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    setenv("KESTROVA_ASR", "scripted", 1);
    ProgramOptions options =
        InInterface(GetParam(), [](ProgramRun&) { profile_write_int("Ver40\\MAIN", "RecoEnable", 1); });
    options.one_course = true;
    ProgramRun run(options);
    ASSERT_NE(StartOnExercise<CType2>(run, kTabOrdering), nullptr);
    ASSERT_NE(g_pReco, nullptr);
    ASSERT_TRUE(run.advance_until([] { return g_pReco->GetPanelState() == CRecoQv::kListening; }));
    EXPECT_EQ(UnreadableTexts(run), "");
    CFenTexte* ready = g_pReco->GetLabel(2010);
    ASSERT_NE(ready, nullptr);
    EXPECT_EQ(ready->m_crText, RGB(160, 160, 160));
    const std::string given = UnreadableTexts(run, true);
    EXPECT_EQ(given.substr(0, given.rfind(' ')), display::text_of(*ready)) << given;
    EXPECT_EQ(run.close(), 0);
}

INSTANTIATE_TEST_SUITE_P(BothLanguagesBothSizes, ContinuousPanel, EveryInterface(), InterfaceCaseName);

}  // namespace
}  // namespace kestrova::test
