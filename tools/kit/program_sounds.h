#pragma once
// The program folder's own sounds, found there by name: "tone.wav" (the
// signal before each listening), the feedback lists GOOD1.WAV, BAD1.WAV and
// PENDU1.WAV onwards (numbered from 1 without a gap, since the player's list
// stops at the first missing number), the start-up greeting INTRO.wav and
// the introduction music INTRO1.WAV onwards. Speech comes through the speech
// cache in the computer's voice; the tone and the music are generated here.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/kit/speech.h"
#include "tools/kit/wave_file.h"

namespace kestrova::kit {

// A sine tone with 10 ms linear fades at both ends (no click), peak 16000.
Sound tone(double hz, uint32_t ms, uint32_t rate = 11025);
// Equal-tempered notes (MIDI numbers, 69 = 440 Hz) one after the other.
Sound melody(const std::vector<int>& notes, uint32_t note_ms, uint32_t rate = 11025);

struct ProgramSoundsSource {
    double tone_hz = 880;
    uint32_t tone_ms = 150;
    std::string voice;                      // the computer's voice
    std::vector<std::string> good, bad, hangman;  // spoken feedback texts
    std::string greeting;                   // INTRO.wav; none when empty
    std::vector<std::vector<int>> music;    // one tune per INTRO%d.WAV
    uint32_t note_ms = 160;
};

// File name in the program folder -> its bytes, in a fixed order.
std::vector<std::pair<std::string, std::vector<uint8_t>>> program_sounds(const ProgramSoundsSource& source,
                                                                         SpeechMaker& speech);

}  // namespace kestrova::kit
