#pragma once
// Learner sentences spoken by espeak-ng voices, as a microphone would give
// them: a little padding each side and a -59 dBFS noise floor (exact digital
// silence makes the decoder put everything into fillers). The noise comes
// from a fixed seed so every run hears the same samples.
#include <cstdint>
#include <string>
#include <vector>

namespace kestrova::test {

// A question and the answers a learner may give to it.
struct LearnerQuestion {
    std::string topic;
    std::vector<std::string> answers;
};
const std::vector<LearnerQuestion>& learner_questions();

// Voices the score scale was calibrated on, and voices kept apart for the
// accuracy checks.
const std::vector<std::string>& calibration_voices();
const std::vector<std::string>& check_voices();
// Learner voices (below): a second held-out set, speakers of nine first
// languages.
const std::vector<std::string>& learner_voices();

bool speech_tools_present();  // espeak-ng and sox on the PATH

// A test voice: an espeak-ng voice (with its variant) and optionally
// "/s<words per minute>", "/p<pitch 0..99>" and "/n<noise floor dBFS>",
// e.g. "en-us+m3/s150/p70/n-50". Defaults: espeak's speed and pitch, -59.
// A learner voice is "<voice>~<accent>" before the variant, e.g.
// "en-us~es+m3/s150": the voice as it is with the sound replacements of
// tests/platform/speech/accents/<accent> (a speaker of that first
// language), made with a data folder of espeak-ng's own below the build.
struct VoiceSpec {
    std::string voice;
    int speed = 0;
    int pitch = -1;
    double floor_dbfs = -59.0;
};
VoiceSpec parse_voice(const std::string& spec);

// The sentence spoken at the given rate (16-bit mono), cached below the
// build tree by text, voice and rate.
std::vector<int16_t> spoken(const std::string& text, const std::string& voice, uint32_t rate);

// Adds the noise floor (same seed each call) to samples in place.
void add_noise_floor(std::vector<int16_t>& samples, double dbfs, uint32_t seed);

// Reads a 16-bit mono PCM WAV file; empty on any problem.
std::vector<int16_t> read_wav_samples(const std::string& path, uint32_t* rate);

}  // namespace kestrova::test
