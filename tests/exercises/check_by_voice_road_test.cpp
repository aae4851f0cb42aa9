// The ordering and picture-and-word tabs answered by voice, in the running
// program: their Check button goes, and only the button. A text of the
// screen file beside it, as a course's own layout may write Check's name,
// stays as every text record does; the sample's own layout names Check by
// its tooltip alone, so nothing of it is left on these tabs.
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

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

// The tab answered by voice, Check's name written beside it by the layout
// or not: how many shown texts read as Check's name once Check has gone.
int CheckNamesLeft(bool ownName) {
    ProgramRun run(AnsweredByVoice(CheckByVoice::GetParam(), ownName));
    if (!StartOnExerciseTab(run, CheckByVoice::GetParam().tab)) return -1;
    CTypeBase* tab = CurrentExercise<CTypeBase>(run);
    if (!tab) return -1;
    EXPECT_EQ(tab->FindButton(kCheck), nullptr) << "answered by voice, the tab keeps Check";
    const int names = ShownTextsReading(run, kCheckTooltip);
    EXPECT_EQ(HomeThenClose(run), 0);
    return names;
}

TEST_P(CheckByVoice, OnlyTheButtonGoesALayoutsTextBesideItStays) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    EXPECT_EQ(CheckNamesLeft(true), 1) << "the layout's own text went with the button";
}

TEST_P(CheckByVoice, TheSampleLeavesNoNameOfCheckStanding) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    EXPECT_EQ(CheckNamesLeft(false), 0) << "a name of Check stands without it";
}

INSTANTIATE_TEST_SUITE_P(Sample, CheckByVoice, ::testing::ValuesIn(kVoiceTabs),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestrova::test
