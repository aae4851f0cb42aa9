// The machine's sound going away while in use (its sound server stopped):
// what plays ends at once, a capture hands back every buffer it held and
// then answers as a device that is not there, and nothing waits for sound
// that will never come.
#include <gtest/gtest.h>

#include "audio_fixture.h"
#include "platform/media/capture.h"

namespace kestrova::test {
namespace {

class LostSoundCard : public AudioTest {};

TEST_F(LostSoundCard, ARecordingGetsItsBuffersBackAndTheInputNoLongerStarts) {
    HWAVEIN hwi = nullptr;
    WAVEFORMATEX fmt{WAVE_FORMAT_PCM, 1, 11025, 22050, 2, 16, 0};
    ASSERT_EQ(waveInOpen(&hwi, WAVE_MAPPER, &fmt, reinterpret_cast<DWORD_PTR>(window), 0, CALLBACK_WINDOW), 0u);
    std::vector<int16_t> data(220 * 3);
    WAVEHDR h[3]{};
    for (int i = 0; i < 3; ++i) {
        h[i].lpData = reinterpret_cast<LPSTR>(data.data() + 220 * i);
        h[i].dwBufferLength = 440;
        ASSERT_EQ(waveInPrepareHeader(hwi, &h[i], sizeof h[i]), 0u);
        ASSERT_EQ(waveInAddBuffer(hwi, &h[i], sizeof h[i]), 0u);
    }
    media::mark_as_recording(hwi);
    ASSERT_EQ(waveInStart(hwi), 0u);
    advance(30);  // the first buffer fills, the second is under way
    ASSERT_EQ(posted_of(MM_WIM_DATA).size(), 1u);

    media::lose_audio_devices();
    // The two it still held come back at once, as they stand.
    const auto back = posted_of(MM_WIM_DATA);
    ASSERT_EQ(back.size(), 3u);
    for (const WAVEHDR& x : h) EXPECT_TRUE(x.dwFlags & WHDR_DONE);
    EXPECT_EQ(h[1].dwBytesRecorded, 220u);
    EXPECT_EQ(h[2].dwBytesRecorded, 0u);
    // Nothing more is heard, and the input takes nothing more.
    advance(100);
    EXPECT_EQ(posted_of(MM_WIM_DATA).size(), 3u);
    EXPECT_EQ(waveInAddBuffer(hwi, &h[0], sizeof h[0]), MMRESULT{MMSYSERR_NODRIVER});
    EXPECT_EQ(waveInStart(hwi), MMRESULT{MMSYSERR_NODRIVER});
    // It closes as any input does.
    EXPECT_EQ(waveInReset(hwi), 0u);
    for (WAVEHDR& x : h) EXPECT_EQ(waveInUnprepareHeader(hwi, &x, sizeof x), 0u);
    EXPECT_EQ(waveInClose(hwi), 0u);

    // A new one opens, but cannot start without the sound card.
    ASSERT_EQ(waveInOpen(&hwi, WAVE_MAPPER, &fmt, reinterpret_cast<DWORD_PTR>(window), 0, CALLBACK_WINDOW), 0u);
    EXPECT_EQ(waveInStart(hwi), MMRESULT{MMSYSERR_NODRIVER});
    EXPECT_EQ(waveInClose(hwi), 0u);
}

TEST_F(LostSoundCard, WhatPlaysEndsAtOnceAndSoDoesWhatPlaysAfter) {
    HWAVEOUT hwo = nullptr;
    WAVEFORMATEX fmt{WAVE_FORMAT_PCM, 1, 11025, 22050, 2, 16, 0};
    ASSERT_EQ(waveOutOpen(&hwo, WAVE_MAPPER, &fmt, reinterpret_cast<DWORD_PTR>(window), 0, CALLBACK_WINDOW), 0u);
    auto samples = ramp(11025 * 2);  // two seconds
    WAVEHDR h{};
    h.lpData = reinterpret_cast<LPSTR>(samples.data());
    h.dwBufferLength = static_cast<DWORD>(samples.size() * 2);
    waveOutPrepareHeader(hwo, &h, sizeof h);
    ASSERT_EQ(waveOutWrite(hwo, &h, sizeof h), 0u);
    advance(100);
    EXPECT_FALSE(h.dwFlags & WHDR_DONE);

    media::lose_audio_devices();
    EXPECT_TRUE(h.dwFlags & WHDR_DONE);
    EXPECT_EQ(posted_of(MM_WOM_DONE).size(), 1u);
    // A block written afterwards is done as it is written.
    ASSERT_EQ(waveOutWrite(hwo, &h, sizeof h), 0u);
    EXPECT_TRUE(h.dwFlags & WHDR_DONE);
    EXPECT_EQ(posted_of(MM_WOM_DONE).size(), 2u);
    EXPECT_EQ(waveOutUnprepareHeader(hwo, &h, sizeof h), 0u);
    EXPECT_EQ(waveOutClose(hwo), 0u);
}

}  // namespace
}  // namespace kestrova::test
