// Level measuring: the engine opens the wave input itself through the
// hooks the wrapper installs, and hears the room's floor.
#include "reco_fixture.h"

namespace kestrova::test {
namespace {

using RecoMeasuring = RecoTest;

TEST_F(RecoMeasuring, TheFloorOfTheHeadlessMicrophoneIsMeasured) {
    OpenCourse();
    EXPECT_EQ(reco->GetSignalLevel(), 150);  // nothing heard yet: -7200
    ASSERT_TRUE(reco->StartAcquisition());
    // The wave input is the engine's while it measures.
    HWAVEIN other = nullptr;
    WAVEFORMATEX fmt{WAVE_FORMAT_PCM, 1, 11025, 22050, 2, 16, 0};
    EXPECT_EQ(waveInOpen(&other, WAVE_MAPPER, &fmt, 0, 0, CALLBACK_NULL), MMRESULT{MMSYSERR_ALLOCATED});
    RunUntil([] { return false; }, 300);
    // The floor never passes 57 (-55 dBFS at most, -3700 in the engine's
    // hundredths of a decibel above its -18 dBFS origin) and is no silence:
    // a 20 ms block of it measures between -73 and -55 dBFS.
    const int level = reco->GetSignalLevel();
    EXPECT_GT(level, 32150 * (-5500 + 7200) / 9000 + 150);
    EXPECT_LT(level, 32150 * (-3700 + 7200) / 9000 + 150);
    reco->StopAcquisition();
    ASSERT_EQ(waveInOpen(&other, WAVE_MAPPER, &fmt, 0, 0, CALLBACK_NULL), 0u);
    waveInClose(other);
    // Measuring again after a listening.
    speech::script_outcome({speech::ScriptedOutcome::Kind::results, {{"00111", 7000}}});
    ASSERT_TRUE(reco->PrepareAnswerPart(1, 1));
    ASSERT_TRUE(reco->StartDialogueRecognition(nullptr, 4, ""));
    ASSERT_TRUE(RunUntil([&] { return ResultsArrived(); }, 3000));
    reco->FinReco();
    EXPECT_TRUE(reco->StartAcquisition());
    reco->StopAcquisition();
}

TEST_F(RecoMeasuring, NoiseLevelsBecomeTheEnginesFloorParameter) {
    OpenCourse();
    struct Case {
        int level;
        int32_t floor;
    } cases[] = {{4000, -1500}, {150, -1500}, {32300, 1800}, {26000, 500 + 9000 * (26000 - 150) / 32150 - 7200}};
    for (const auto& c : cases) {
        ASSERT_TRUE(reco->ChangerBruit(c.level));
        DWORD v = 0, size = 4;
        ASSERT_EQ(AsrApi().getParameter(reco->GetRecognizer(), speech::kParamNoiseFloor, &v, &size), 0u);
        EXPECT_EQ(static_cast<int32_t>(v), c.floor) << c.level;
    }
}

}  // namespace
}  // namespace kestrova::test
