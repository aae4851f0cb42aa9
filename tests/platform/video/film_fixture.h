#pragma once
// Small films made by the ffmpeg tool for the player's checks: each frame
// shows its number as a row of ten large black or white blocks (readable
// after lossy coding) on its segment's colour; the sound is a tone.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/win_types.h"

namespace kestrova::test {

struct FilmSpec {
    int width = 320;
    int height = 240;
    int fps = 15;
    int seconds = 12;
    bool mpeg = false;  // MPEG-1 and MP2 in a program stream; else cinepak and PCM in AVI
};

// Writes the film; false (with the tool's words on stderr) when it fails.
bool make_film(const std::string& path, const FilmSpec& spec);
// The number shown by the frame drawn at `dest` (screen pixels, 0x00RRGGBB,
// `pitch` pixels a row); -1 when the blocks cannot be read.
int read_film_number(const uint32_t* pixels, int pitch, const RECT& dest);
// Runs a program (no shell); its exit status.
int run_program(const std::vector<std::string>& argv);

}  // namespace kestrova::test
