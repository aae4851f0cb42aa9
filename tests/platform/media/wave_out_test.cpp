/*
 * Plays blocks through the Windows waveOut calls, the mixer and sndPlaySound, and compares what
 * reaches the fixture's output() with what was written. Headers are prepared, written and then
 * returned as time passes with advance(), each announced by MM_WOM_DONE. Both output() and
 * posted_of() keep growing during a test, so later checks count from what was there before. The
 * mix runs at 11025 Hz; other rates are converted to it.
 */
#include <gtest/gtest.h>

#include "audio_fixture.h"

namespace kestrova::test {
namespace {

using WaveOutTest = AudioTest;

WAVEFORMATEX mono16(DWORD rate) { return WAVEFORMATEX{WAVE_FORMAT_PCM, 1, rate, rate * 2, 2, 16, 0}; }

TEST_F(WaveOutTest, BlocksPlayInOrderAtTheClocksPaceAndComeBackDone) {
    HWAVEOUT hwo = nullptr;
    WAVEFORMATEX fmt = mono16(11025);
    ASSERT_EQ(waveOutOpen(&hwo, WAVE_MAPPER, &fmt, reinterpret_cast<DWORD_PTR>(window), 0, CALLBACK_WINDOW), 0u);
    auto samples = ramp(2205);
    WAVEHDR a{}, b{};
    a.lpData = reinterpret_cast<LPSTR>(samples.data());
    // The 2205 samples are split unevenly, 1102 and 1103, so each block lasts about 100 ms and the
    // second one continues exactly where the first ends.
    a.dwBufferLength = 1102 * 2;
    b.lpData = reinterpret_cast<LPSTR>(samples.data() + 1102);
    b.dwBufferLength = 1103 * 2;
    EXPECT_EQ(waveOutWrite(hwo, &a, sizeof a), MMRESULT{WAVERR_UNPREPARED});
    for (WAVEHDR* h : {&a, &b}) {
        waveOutPrepareHeader(hwo, h, sizeof *h);
        ASSERT_EQ(waveOutWrite(hwo, h, sizeof *h), 0u);
    }
    EXPECT_EQ(waveOutUnprepareHeader(hwo, &a, sizeof a), MMRESULT{WAVERR_STILLPLAYING});
    // 110 ms is past the end of the first block but inside the second, so just one may be done and
    // the device still refuses to close.
    advance(110);
    auto done = posted_of(MM_WOM_DONE);
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].lparam, reinterpret_cast<LPARAM>(&a));
    EXPECT_TRUE(a.dwFlags & WHDR_DONE);
    EXPECT_EQ(waveOutClose(hwo), MMRESULT{WAVERR_STILLPLAYING});
    advance(100);
    EXPECT_EQ(posted_of(MM_WOM_DONE).size(), 2u);
    MMTIME t{TIME_SAMPLES, {0}};
    waveOutGetPosition(hwo, &t, sizeof t);
    // The position counts samples played, not time passed: 210 ms would be 2315 samples, but only
    // 2205 were written.
    EXPECT_EQ(t.u.sample, 2205u);
    EXPECT_EQ(output(), samples);
    EXPECT_EQ(waveOutClose(hwo), 0u);
}

// Resets a one-second block halfway; it must still come back with its message, and the device can
// then be closed.
TEST_F(WaveOutTest, ResetReturnsEveryBlockAndOtherRatesAreConverted) {
    HWAVEOUT hwo = nullptr;
    WAVEFORMATEX fmt = mono16(22050);
    ASSERT_EQ(waveOutOpen(&hwo, 0, &fmt, reinterpret_cast<DWORD_PTR>(window), 0, CALLBACK_WINDOW), 0u);
    std::vector<int16_t> samples(22050, 1234);
    WAVEHDR h{};
    h.lpData = reinterpret_cast<LPSTR>(samples.data());
    h.dwBufferLength = 44100;
    waveOutPrepareHeader(hwo, &h, sizeof h);
    waveOutWrite(hwo, &h, sizeof h);
    advance(500);
    waveOutReset(hwo);
    EXPECT_EQ(posted_of(MM_WOM_DONE).size(), 1u);
    auto out = output();
    // The margin of 120 samples is about 11 ms at the mix rate. The block holds one constant
    // value, so conversion must leave sample 100 at 1234.
    EXPECT_NEAR(static_cast<double>(out.size()), 5512.0, 120.0);  // half a second at the 11025 Hz mix
    EXPECT_EQ(out[100], 1234);
    EXPECT_EQ(waveOutClose(hwo), 0u);
}

TEST_F(WaveOutTest, VolumesOfTheMixerAreGainsOnWhatIsPlayed) {
    HMIXER mx = nullptr;
    ASSERT_EQ(mixerOpen(&mx, 0, 0, 0, MIXER_OBJECTF_MIXER), 0u);
    // Sets one control through a single DWORD that stands for all its channels. `value` is the
    // lambda's own copy and lives until the call returns.
    auto set = [&](DWORD id, DWORD value) {
        MIXERCONTROLDETAILS d{};
        d.cbStruct = sizeof d;
        d.dwControlID = id;
        d.cChannels = 1;
        d.cbDetails = 4;
        d.paDetails = &value;
        return mixerSetControlDetails(reinterpret_cast<HMIXEROBJ>(mx), &d, MIXER_OBJECTF_HMIXER);
    };
    std::string path = write_wave("v.wav", std::vector<int16_t>(1102, 10000));
    struct Case {
        DWORD master, wave, mute;
        int16_t expected;
    } cases[] = {{65535, 65535, 0, 10000}, {32768, 65535, 0, 5000}, {52428, 52428, 0, 6400}, {65535, 65535, 1, 0}};
    // The two volumes multiply as fractions of 65535: 52428 is 0.8, so 0.8 * 0.8 * 10000 = 6400.
    // Each case sets all three controls, so nothing carries over from the one before.
    for (const Case& c : cases) {
        set(1, c.master);
        set(3, c.wave);
        set(2, c.mute);
        size_t before = output().size();
        ASSERT_TRUE(sndPlaySoundA(path.c_str(), SND_NODEFAULT));
        auto out = output();
        ASSERT_GT(out.size(), before + 500);
        // Sample 500 lies well inside the 1102-sample clip; the tolerance of 1 allows for rounding
        // of the gains.
        EXPECT_NEAR(out[before + 500], c.expected, 1) << c.master << " " << c.wave;
    }
    mixerClose(mx);
}

}  // namespace
}  // namespace kestrova::test
