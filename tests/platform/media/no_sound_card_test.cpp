// A machine without a sound card: the sound card's backend cannot open (SDL
// is given an audio driver that does not exist), and every sound ends at
// once, as on a device that is not there, instead of being waited for
// without end.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>

#include "audio_fixture.h"

namespace kestrova::test {
namespace {

class NoSoundCard : public AudioTest {
protected:
    void SetUp() override {
        AudioTest::SetUp();
        if (const char* d = std::getenv("SDL_AUDIODRIVER")) saved_ = d, had_ = true;
        setenv("SDL_AUDIODRIVER", "kestrova-no-such-driver", 1);
        media::AudioSettings s;
        s.backend = "sdl";
        s.mix_rate = 11025;
        media::configure_audio(s);
        // The sound card is tried here, on the test's own thread: SDL keeps
        // its error text per thread, and the threads below come and go.
        const std::string blip = write_wave("blip.wav", ramp(11));
        ASSERT_TRUE(sndPlaySoundA(blip.c_str(), SND_ASYNC | SND_NODEFAULT));
    }
    void TearDown() override {
        AudioTest::TearDown();
        if (had_) setenv("SDL_AUDIODRIVER", saved_.c_str(), 1);
        else unsetenv("SDL_AUDIODRIVER");
    }
    // Whether `play` returns; when it does not within the limit, `release`
    // ends the sound it waits for, so the thread can be joined.
    static bool returns(const std::function<void()>& play, const std::function<void()>& release) {
        auto f = std::async(std::launch::async, play);
        if (f.wait_for(std::chrono::minutes(2)) == std::future_status::ready) return true;
        release();
        f.wait();
        return false;
    }
    std::string saved_;
    bool had_ = false;
};

TEST_F(NoSoundCard, ASynchronousSoundEndsAtOnce) {
    const std::string path = write_wave("intro.wav", ramp(11025 * 3));  // three seconds
    const uint64_t before = clock::monotonic_ms();
    BOOL played = FALSE;
    ASSERT_TRUE(returns([&] { played = sndPlaySoundA(path.c_str(), SND_NODEFAULT); },
                        [] { PlaySoundA(nullptr, nullptr, SND_PURGE); }))
        << "a synchronous sound waited without end for a sound card that is not there";
    EXPECT_TRUE(played);
    EXPECT_LT(clock::monotonic_ms() - before, 3000u);
}

TEST_F(NoSoundCard, AWaitedMciPlayEndsAtOnceAndReportsItsEnd) {
    const std::string path = write_wave("a.wav", ramp(11025 * 3));
    char ret[64] = "";
    ASSERT_EQ(mciSendStringA(("open \"" + path + "\" type waveaudio alias s wait").c_str(), ret, sizeof ret, nullptr),
              0u);
    const uint64_t before = clock::monotonic_ms();
    MCIERROR e = 1;
    ASSERT_TRUE(returns([&] { e = mciSendStringA("play s notify wait", nullptr, 0, window); },
                        [] { mciSendStringA("close all", nullptr, 0, nullptr); }))
        << "a waited play waited without end for a sound card that is not there";
    EXPECT_EQ(e, 0u);
    EXPECT_LT(clock::monotonic_ms() - before, 3000u);
    auto notes = posted_of(MM_MCINOTIFY);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].wparam, WPARAM{MCI_NOTIFY_SUCCESSFUL});
    EXPECT_EQ(mciSendStringA("status s mode", ret, sizeof ret, nullptr), 0u);
    EXPECT_STREQ(ret, "stopped");
    mciSendStringA("close s wait", nullptr, 0, nullptr);
}

TEST_F(NoSoundCard, WaveOutputBlocksComeBackDoneAtOnce) {
    HWAVEOUT hwo = nullptr;
    WAVEFORMATEX fmt{WAVE_FORMAT_PCM, 1, 11025, 11025 * 2, 2, 16, 0};
    ASSERT_EQ(waveOutOpen(&hwo, WAVE_MAPPER, &fmt, reinterpret_cast<DWORD_PTR>(window), 0, CALLBACK_WINDOW), 0u);
    auto samples = ramp(11025);
    WAVEHDR h{};
    h.lpData = reinterpret_cast<LPSTR>(samples.data());
    h.dwBufferLength = static_cast<DWORD>(samples.size() * 2);
    waveOutPrepareHeader(hwo, &h, sizeof h);
    ASSERT_EQ(waveOutWrite(hwo, &h, sizeof h), 0u);
    EXPECT_TRUE(h.dwFlags & WHDR_DONE);
    EXPECT_EQ(posted_of(MM_WOM_DONE).size(), 1u);
    EXPECT_EQ(waveOutUnprepareHeader(hwo, &h, sizeof h), 0u);
    EXPECT_EQ(waveOutClose(hwo), 0u);
}

}  // namespace
}  // namespace kestrova::test
