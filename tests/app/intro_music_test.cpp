// The intro tune in MIDI: INTRO1.MID in the program's folder starts at
// start-up through the MCI sequencer, and the headless audio output holds
// its sound while start-up goes on (here: while the name is asked for).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/media/audio_engine.h"
#include "platform/media/midi_synth.h"
#include "platform/media/riff_wave.h"
#include "tests/support/program_driver.h"
#include "tools/kit/midi_writer.h"

namespace kestrova::test {
namespace {

namespace fs = std::filesystem;

std::vector<int16_t> Heard(const fs::path& wav) {
    std::ifstream in(wav, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    media::WaveLayout layout;
    if (!media::parse_wave(bytes.data(), bytes.size(), layout) || layout.spec.bits != 16) return {};
    std::vector<int16_t> s(layout.data_bytes / 2);
    std::memcpy(s.data(), bytes.data() + layout.data_offset, s.size() * 2);
    return s;
}

TEST(IntroMusic, AMidiIntroTuneIsHeardThroughTheSequencer) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    if (media::midi_soundfont().empty()) GTEST_SKIP() << "no General MIDI soundfont installed";
    std::string wav;
    ProgramOptions options;
    options.prepare = [&wav](ProgramRun& r) {
        const std::vector<uint8_t> tune = kit::write_intro_tune();
        std::ofstream(r.program() / "INTRO1.MID", std::ios::binary)
            .write(reinterpret_cast<const char*>(tune.data()), static_cast<std::streamsize>(tune.size()));
        media::AudioSettings audio;
        audio.backend = "headless";
        audio.output_file = wav = (r.root() / "out.wav").string();
        media::configure_audio(audio);
    };
    ProgramRun run(options);
    ASSERT_TRUE(run.start());
    // The tune plays on while start-up waits for the student's name.
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(run.probe().advance(100));
    ASSERT_TRUE(run.enter_name());
    EXPECT_EQ(run.close(), 0);
    const std::vector<int16_t> heard = Heard(wav);
    ASSERT_FALSE(heard.empty()) << "no audio output";
    const auto loud = std::count_if(heard.begin(), heard.end(), [](int16_t v) { return std::abs(v) > 200; });
    const auto peak = std::abs(*std::max_element(heard.begin(), heard.end(), [](int16_t a, int16_t b) {
        return std::abs(a) < std::abs(b);
    }));
    EXPECT_GT(peak, 400) << "the tune was not heard";
    EXPECT_GT(loud, 300);
}

}  // namespace
}  // namespace kestrova::test
