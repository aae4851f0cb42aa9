#pragma once
// The MCI "sequencer" device's synthesiser: a standard MIDI file rendered
// whole, at open, with FluidSynth and a General MIDI soundfont, into mono
// 16-bit samples that the device then plays through the mix like a wave
// file. The soundfont is $KESTROVA_SOUNDFONT, else the first of the
// system's General MIDI soundfonts (default-GM, FluidR3_GM, TimGM6mb in
// /usr/share/sounds/sf2) that exists.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/media/mmsystem.h"
#include "platform/media/pcm.h"

namespace kestrova::media {

// The rate the tunes are rendered at.
constexpr uint32_t kMidiRate = 22050;
// At most this long a tune (a file whose player never ends is cut there).
constexpr uint32_t kMidiMaxSeconds = 600;

// The soundfont's path, "" when there is none.
std::string midi_soundfont();

// Renders the file: 0 with the samples and their layout, or the MCI error
// (MCIERR_DEVICE_NOT_INSTALLED without a soundfont, MCIERR_FILE_NOT_FOUND,
// MCIERR_INVALID_FILE for a file that is no MIDI file).
MCIERROR render_midi_file(const std::string& native_path, std::vector<uint8_t>& samples, PcmSpec& spec);

}  // namespace kestrova::media
