/*
 * Makes the program folder's sounds as pairs of file name and WAV bytes. The signal tone and the
 * tunes are computed as sine waves, while the feedback and greeting come from the SpeechMaker
 * passed in. Tunes are built from tones, note by note.
 */
#include "tools/kit/program_sounds.h"

#include <cmath>
#include <numbers>
#include <stdexcept>

namespace kestrova::kit {
namespace {

constexpr double kPeak = 16000;
constexpr uint32_t kFadeMs = 10;

void numbered(std::vector<std::pair<std::string, std::vector<uint8_t>>>& out, const char* prefix,
              const std::vector<Sound>& sounds) {
    // File numbers follow the list order from 1, so reordering the source texts changes which file
    // holds which text.
    for (size_t i = 0; i < sounds.size(); ++i)
        out.push_back({prefix + std::to_string(i + 1) + ".WAV", write_wave(sounds[i])});
}

}  // namespace

Sound tone(double hz, uint32_t ms, uint32_t rate) {
    // Written as a negation so that NaN is refused too. The upper limit is half the sample rate,
    // 5512.5 Hz at 11025.
    if (!(hz > 0) || hz >= rate / 2.0) throw std::runtime_error("a tone outside the sound's frequencies");
    Sound s;
    s.rate = rate;
    const size_t n = static_cast<size_t>(uint64_t{ms} * rate / 1000);
    // Limited to half the sound so the two fades cannot overlap. At 11025 Hz, 150 ms gives 1653
    // samples and a fade of 110 at each end.
    const size_t fade = std::min<size_t>(static_cast<size_t>(uint64_t{kFadeMs} * rate / 1000), n / 2);
    s.samples.resize(n);
    for (size_t k = 0; k < n; ++k) {
        double envelope = 1.0;
        if (fade > 0 && k < fade) envelope = static_cast<double>(k) / fade;
        // The distance to the last sample is 0 at the end, so the tone closes on silence as it
        // began.
        if (fade > 0 && n - 1 - k < fade) envelope = static_cast<double>(n - 1 - k) / fade;
        const double v = kPeak * envelope * std::sin(2 * std::numbers::pi * hz * static_cast<double>(k) / rate);
        s.samples[k] = static_cast<int16_t>(std::lround(v));
    }
    return s;
}

Sound melody(const std::vector<int>& notes, uint32_t note_ms, uint32_t rate) {
    Sound s;
    s.rate = rate;
    for (int note : notes) {
        if (note < 24 || note > 96) throw std::runtime_error("a note outside MIDI 24-96: " + std::to_string(note));
        // Twelve notes double the frequency: 69 gives 440 Hz and 81 gives 880. The top note, 96,
        // is about 2093 Hz, below the default rate's limit. Each note has its own fades, so the
        // joins do not click.
        const Sound t = tone(440.0 * std::pow(2.0, (note - 69) / 12.0), note_ms, rate);
        s.samples.insert(s.samples.end(), t.samples.begin(), t.samples.end());
    }
    return s;
}

std::vector<std::pair<std::string, std::vector<uint8_t>>> program_sounds(const ProgramSoundsSource& source,
                                                                         SpeechMaker& speech) {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> out;
    out.push_back({"tone.wav", write_wave(tone(source.tone_hz, source.tone_ms))});
    auto spoken = [&](const std::vector<std::string>& texts) {
        std::vector<Sound> sounds;
        for (const auto& t : texts) sounds.push_back(speech.speak(t, source.voice));
        return sounds;
    };
    numbered(out, "GOOD", spoken(source.good));
    numbered(out, "BAD", spoken(source.bad));
    numbered(out, "PENDU", spoken(source.hangman));
    // This name has no number, so it does not clash with the tunes, which start at INTRO1.WAV.
    if (!source.greeting.empty()) out.push_back({"INTRO.wav", write_wave(speech.speak(source.greeting, source.voice))});
    std::vector<Sound> tunes;
    for (const auto& notes : source.music) tunes.push_back(melody(notes, source.note_ms));
    numbered(out, "INTRO", tunes);
    return out;
}

}  // namespace kestrova::kit
