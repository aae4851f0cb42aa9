/*
 * Builds a MIDI file in memory from a list of notes. The track's events are gathered first,
 * because the chunk header in front of them must state their length; header and track are then
 * joined. Multi-byte numbers go out high byte first, and the times between events as
 * variable-length quantities.
 */
#include "tools/kit/midi_writer.h"

namespace kestrova::kit {

namespace {

constexpr uint16_t kTicksPerQuarter = 480;

void be16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}
void be32(std::vector<uint8_t>& out, uint32_t v) {
    be16(out, v >> 16);
    be16(out, v & 0xFFFF);
}
// A variable-length quantity: seven bits a byte, high bit set on all but the last.
void vlq(std::vector<uint8_t>& out, uint32_t v) {
    // Five groups of seven bits hold any 32-bit value. They are collected lowest first and sent in
    // reverse: 240 becomes 0x81 0x70, and 0 still gives one byte.
    uint8_t bytes[5];
    int n = 0;
    do {
        bytes[n++] = static_cast<uint8_t>(v & 0x7F);
        v >>= 7;
    } while (v != 0 && n < 5);
    while (n-- > 0) out.push_back(static_cast<uint8_t>(bytes[n] | (n > 0 ? 0x80 : 0)));
}

}  // namespace

std::vector<uint8_t> write_midi_tune(const std::vector<MidiNote>& notes, uint8_t programme, uint32_t tempo_bpm) {
    std::vector<uint8_t> track;
    // At 120 this is 500000, sent as the three bytes 07 A1 20; a tempo of 0 counts as 120, which
    // avoids a division by zero.
    const uint32_t tempo = 60000000u / (tempo_bpm ? tempo_bpm : 120);  // microseconds a quarter note
    vlq(track, 0);
    track.insert(track.end(), {0xFF, 0x51, 0x03});
    track.push_back(static_cast<uint8_t>(tempo >> 16));
    track.push_back(static_cast<uint8_t>(tempo >> 8));
    track.push_back(static_cast<uint8_t>(tempo));
    vlq(track, 0);
    track.push_back(0xC0);
    track.push_back(static_cast<uint8_t>(programme & 0x7F));
    for (const MidiNote& n : notes) {
        // No wait before a note-on: the previous note's length was already spent before its
        // note-off.
        vlq(track, 0);
        track.insert(track.end(), {0x90, static_cast<uint8_t>(n.key & 0x7F), static_cast<uint8_t>(n.velocity & 0x7F)});
        vlq(track, n.ticks);
        track.insert(track.end(), {0x80, static_cast<uint8_t>(n.key & 0x7F), 0x40});
    }
    vlq(track, 0);
    track.insert(track.end(), {0xFF, 0x2F, 0x00});

    std::vector<uint8_t> out = {'M', 'T', 'h', 'd'};
    be32(out, 6);
    be16(out, 0);  // format 0
    be16(out, 1);  // one track
    be16(out, kTicksPerQuarter);
    out.insert(out.end(), {'M', 'T', 'r', 'k'});
    be32(out, static_cast<uint32_t>(track.size()));
    out.insert(out.end(), track.begin(), track.end());
    return out;
}

// The lengths add up to 1200 ticks, 2.5 quarter notes, or 1.25 seconds at the default tempo.
std::vector<uint8_t> write_intro_tune() {
    // C, E, G and the C above, an eighth note each, the last held longer.
    return write_midi_tune({{60, 100, 240}, {64, 100, 240}, {67, 100, 240}, {72, 110, 480}});
}

}  // namespace kestrova::kit
