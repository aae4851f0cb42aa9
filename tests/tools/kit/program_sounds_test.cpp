// The program folder's sounds: the generated tone and music have the pitch
// and length asked and start and end in silence; the feedback lists are
// numbered from 1 without a gap, as the player looks for them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "tools/kit/program_sounds.h"

namespace kestrova::kit {
namespace {

// Rising zero crossings per second over [begin, end).
double pitch(const Sound& s, size_t begin, size_t end) {
    // A crossing needs two neighbouring samples, so the scan starts at begin + 1 and never looks
    // before the window. A tone that starts at 0 has no negative sample before it, so its first
    // rise is not counted. Over 2205 samples at 11025 a second (0.2 s) one crossing more or less
    // moves the answer by 5 Hz.
    int rising = 0;
    for (size_t k = begin + 1; k < end; ++k) rising += s.samples[k - 1] < 0 && s.samples[k] >= 0;
    return rising * double(s.rate) / double(end - begin);
}

TEST(ToneTest, PitchLengthAndSilentEnds) {
    for (double hz : {440.0, 880.0, 1500.0}) {
        const Sound t = tone(hz, 200);
        // 200 ms at 11025 samples a second: 11025 * 0.2 = 2205.
        ASSERT_EQ(t.samples.size(), 2205u) << hz;
        EXPECT_NEAR(pitch(t, 0, t.samples.size()), hz, hz * 0.02) << hz;
        EXPECT_EQ(t.samples.front(), 0) << hz;
        EXPECT_LT(std::abs(t.samples.back()), 1700) << "the fade ends the tone near silence";
        int peak = 0;
        for (int16_t v : t.samples) peak = std::max(peak, std::abs(int{v}));
        EXPECT_GE(peak, 15500) << hz;
        EXPECT_LE(peak, 16000) << hz;
    }
    // The same arguments must give the same samples, so nothing random may enter the tone.
    EXPECT_EQ(tone(880, 150).samples, tone(880, 150).samples);
    EXPECT_THROW(tone(6000, 100), std::runtime_error) << "above half the rate";
    EXPECT_THROW(tone(0, 100), std::runtime_error);
}

TEST(ToneTest, MelodyPlaysEachNoteForItsTime) {
    const Sound m = melody({57, 69, 81}, 100);  // 220, 440, 880 Hz
    // 100 ms is 1102.5 samples, cut to 1102 for each note, so the windows below start at 0, 1102
    // and 2204.
    ASSERT_EQ(m.samples.size(), 3u * 1102);
    // In so short a window one crossing is worth about 10 Hz, which the 5% tolerance still takes
    // in at the lowest note (11 Hz at 220).
    const double want[] = {220, 440, 880};
    for (size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(pitch(m, i * 1102, (i + 1) * 1102), want[i], want[i] * 0.05) << "note " << i;
    EXPECT_THROW(melody({60, 200}, 100), std::runtime_error);
}

TEST(ProgramSoundsTest, NumberedListsSpeechAndGeneratedSounds) {
    SpeechMaker speech(std::filesystem::path(KESTROVA_BINARY_DIR) / "kit-cache/speech");
    ProgramSoundsSource src;
    src.voice = "en-us+f3";
    src.good = {"Well done!", "That's right!"};
    src.bad = {"Try again."};
    src.greeting = "Welcome!";
    src.music = {{60, 64, 67}};
    const auto files = program_sounds(src, speech);
    std::vector<std::string> names;
    for (const auto& [name, bytes] : files) {
        names.push_back(name);
        const auto sound = parse_wave(bytes);
        ASSERT_TRUE(sound) << name;
        EXPECT_EQ(sound->rate, 11025u) << name;
        EXPECT_NE(find_speech(*sound).end, 0u) << name << " is silent";
    }
    // The order counts as well as the names: the checks below pick GOOD1 and GOOD2 by places 1 and
    // 2, and the music by place 5.
    EXPECT_EQ(names, (std::vector<std::string>{"tone.wav", "GOOD1.WAV", "GOOD2.WAV", "BAD1.WAV", "INTRO.wav",
                                               "INTRO1.WAV"}));
    EXPECT_NE(files[1].second, files[2].second);
    EXPECT_EQ(parse_wave(files[5].second)->samples, melody({60, 64, 67}, 160).samples);
}

}  // namespace
}  // namespace kestrova::kit
