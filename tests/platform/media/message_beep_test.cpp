// MessageBeep under the headless backend: every beep is noted, sounds for
// a short while beside a sound being played, and does not wait.
#include <algorithm>

#include "audio_fixture.h"
#include "platform/base/message_box.h"

namespace kestrova::test {
namespace {

using MessageBeeps = AudioTest;

TEST_F(MessageBeeps, EachBeepIsNotedAndHeardBrieflyWithoutWaiting) {
    media::clear_beeps_heard();
    const UINT types[] = {MB_ICONHAND, MB_ICONQUESTION, MB_OK, 0xFFFFFFFFu};
    const uint64_t start = clock::monotonic_ms();
    for (UINT t : types) EXPECT_TRUE(MessageBeep(t));
    EXPECT_EQ(clock::monotonic_ms(), start);  // returned at once
    EXPECT_EQ(media::beeps_heard(), std::vector<UINT>(std::begin(types), std::end(types)));
    // The last beep cut the others short; it lasts about a tenth of a second.
    advance(400);
    const auto out = output();
    const auto loud = std::count_if(out.begin(), out.end(), [](int16_t s) { return std::abs(s) > 1000; });
    EXPECT_GT(loud, 11025 / 40);
    EXPECT_LT(loud, 11025 / 5);
}

TEST_F(MessageBeeps, ABeepLeavesASoundPlaying) {
    media::clear_beeps_heard();
    const std::string path = write_wave("long.wav", std::vector<int16_t>(11025, 3000));
    ASSERT_TRUE(sndPlaySoundA(path.c_str(), SND_ASYNC | SND_NODEFAULT));
    advance(100);
    MessageBeep(MB_ICONASTERISK);
    advance(600);
    const auto out = output();
    ASSERT_GT(out.size(), 11025u * 6 / 10);
    // Past the beep the sound goes on at its level.
    EXPECT_NEAR(out[11025 * 5 / 10], 3000, 1);
}

}  // namespace
}  // namespace kestrova::test
