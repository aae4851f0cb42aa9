#pragma once
// Standard MIDI files (format 0, one track) for the intro tunes the program
// plays at start-up from its folder as INTRO1.MID, INTRO2.MID ...
#include <cstdint>
#include <vector>

namespace kestrova::kit {

struct MidiNote {
    uint8_t key = 60;        // 60: middle C
    uint8_t velocity = 100;  // 1-127
    uint32_t ticks = 240;    // its length, at 480 ticks a quarter note
};

// A tune of the notes one after the other on a General MIDI programme
// (0: acoustic grand piano) at `tempo_bpm` quarter notes a minute.
std::vector<uint8_t> write_midi_tune(const std::vector<MidiNote>& notes, uint8_t programme = 0,
                                     uint32_t tempo_bpm = 120);

// The short intro tune: a rising arpeggio of about one second.
std::vector<uint8_t> write_intro_tune();

}  // namespace kestrova::kit
