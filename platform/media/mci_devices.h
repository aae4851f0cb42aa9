#pragma once
// The MCI devices both interpreters drive: "waveaudio" plays a wave file
// through the mix; "sequencer" plays a MIDI file rendered by the synthesiser
// (midi_synth.h) the same way, and without a soundfont refuses to open with
// MCIERR_DEVICE_NOT_INSTALLED, which callers treat as a sound that cannot
// play. Digital video comes with the video layer.
#include <string>

#include "platform/media/mmsystem.h"

namespace kestrova::media {

// The device of a name used by the string interface (its alias, or the
// element or type it was opened with), 0 when none; case-insensitive.
MCIDEVICEID mci_find_device(const std::string& name);
// Sets the string-interface name of a device just opened.
void mci_set_device_name(MCIDEVICEID id, const std::string& name);

}  // namespace kestrova::media
