// The ordering and picture-and-word tabs answered by voice, in the running
// program: their Check button goes, and only the button. A text of the
// screen file beside it, as a course's own layout may write Check's name,
// stays as every text record does; the sample's own layout names Check by
// its tooltip alone, so nothing of it is left on these tabs.
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "core/config/interface_texts.h"
#include "exercises/exercise_screen.h"
#include "platform/registry/app_profile.h"
#include "tests/exercises/support/exercise_road.h"
#include "tests/support/changed_screens.h"
#include "tests/support/program_driver.h"

namespace kestrova::test {
namespace {

constexpr UINT kCheck = 1291, kCheckTooltip = 5094;

struct VoiceTab {
    const char* name;
    UINT tab;            // its button on the exercises screen
    const char* storage;  // its part of the "Exo" screen file
};
void PrintTo(const VoiceTab& t, std::ostream* out) { *out << t.name; }

const VoiceTab kVoiceTabs[] = {{"Ordering", 3799, "Type2"}, {"PictureWord", 3806, "Type9"}};

// The shown text windows reading as interface text `id`.
int ShownTextsReading(ProgramRun& run, UINT id) {
    CString text;
    LoadUiText(text, id);
    int n = 0;
    for (const display::ShownText& t : run.probe().shown_texts()) n += t.text == text.GetString();
    return n;
}

ProgramOptions AnsweredByVoice(const VoiceTab& tab, bool ownName) {
    ProgramOptions options;
    options.one_course = true;
    options.prepare = [tab, ownName](ProgramRun& run) {
        profile_write_int("Ver40\\MAIN", "RecoEnable", 1);
        profile_write_int("Ver40\\EXERCISES", "ImageWordMode", 1);
        if (!ownName) return;
        // Check's name written beside it, as a layout of its own would.
        WriteChangedScreen(run, "Exo", [&](nlohmann::json& screen) {
            screen["storages"][tab.storage]["texts"].push_back(
                {{"id", kCheck}, {"text", kCheckTooltip}, {"rect", {294, 330, 364, 350}}, {"align", 0}});
        });
    };
    return options;
}

class CheckByVoice : public ::testing::TestWithParam<VoiceTab> {};

TEST_P(CheckByVoice, OnlyTheButtonGoesALayoutsTextBesideItStays) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramRun run(AnsweredByVoice(GetParam(), true));
    ASSERT_TRUE(StartOnExerciseTab(run, GetParam().tab));
    CTypeBase* tab = CurrentExercise<CTypeBase>(run);
    ASSERT_NE(tab, nullptr);
    ASSERT_EQ(tab->FindButton(kCheck), nullptr) << "answered by voice, the tab keeps Check";
    EXPECT_EQ(ShownTextsReading(run, kCheckTooltip), 1) << "the layout's own text went with the button";
    EXPECT_EQ(HomeThenClose(run), 0);
}

TEST_P(CheckByVoice, TheSampleLeavesNoNameOfCheckStanding) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramRun run(AnsweredByVoice(GetParam(), false));
    ASSERT_TRUE(StartOnExerciseTab(run, GetParam().tab));
    CTypeBase* tab = CurrentExercise<CTypeBase>(run);
    ASSERT_NE(tab, nullptr);
    ASSERT_EQ(tab->FindButton(kCheck), nullptr) << "answered by voice, the tab keeps Check";
    EXPECT_EQ(ShownTextsReading(run, kCheckTooltip), 0) << "a name of Check stands without it";
    EXPECT_EQ(HomeThenClose(run), 0);
}

INSTANTIATE_TEST_SUITE_P(Sample, CheckByVoice, ::testing::ValuesIn(kVoiceTabs),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestrova::test
