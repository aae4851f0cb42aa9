#pragma once
// What the headless audio output wrote (its WAV file), and whether a
// course sound is in it.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/media/audio_engine.h"
#include "tests/support/program_driver.h"

namespace kestrova::test {

// What the program plays written into `file` by the headless audio output,
// at `rate` (the course sounds' rate).
inline void RecordWhatIsPlayed(const std::filesystem::path& file, uint32_t rate = 11025) {
    media::AudioSettings audio;
    audio.backend = "headless";
    audio.mix_rate = rate;
    audio.output_file = file.string();
    media::configure_audio(audio);
}

// The same options, with what the program plays written into the run's
// "played.wav".
inline ProgramOptions RecordingWhatIsPlayed(ProgramOptions options) {
    options.prepare = [prepare = options.prepare](ProgramRun& r) {
        if (prepare) prepare(r);
        RecordWhatIsPlayed(r.root() / "played.wav");
    };
    return options;
}

// Samples of a 16-bit mono WAV file (the data after its 44-byte header).
inline std::vector<int16_t> WaveSamplesOf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> s(b.size() > 44 ? (b.size() - 44) / 2 : 0);
    if (!s.empty()) std::memcpy(s.data(), b.data() + 44, s.size() * 2);
    return s;
}

// Whether `heard` holds, somewhere, the 1024 samples from the middle of
// `played`, scaled by whatever gain the mix applies: a normalised
// correlation of 0.999 or more (its square 0.998).
// How many times `heard` holds them, the places at least half of `played`
// apart.
inline int TimesHeard(const std::vector<int16_t>& heard, const std::vector<int16_t>& played) {
    constexpr size_t kRun = 1024;
    if (played.size() < kRun * 2 || heard.size() < kRun) return 0;
    const int16_t* want = played.data() + played.size() / 2 - kRun / 2;
    double ww = 0;
    for (size_t i = 0; i < kRun; ++i) ww += double(want[i]) * want[i];
    int times = 0;
    for (size_t at = 0; at + kRun <= heard.size(); ++at) {
        double hw = 0, hh = 0;
        for (size_t i = 0; i < kRun; ++i) {
            hw += double(heard[at + i]) * want[i];
            hh += double(heard[at + i]) * heard[at + i];
        }
        if (hw > 0 && hw * hw >= 0.998 * hh * ww) {
            ++times;
            at += played.size() / 2;
        }
    }
    return times;
}

inline bool HoldsSound(const std::vector<int16_t>& heard, const std::vector<int16_t>& played) {
    return TimesHeard(heard, played) > 0;
}

}  // namespace kestrova::test
