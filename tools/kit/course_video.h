#pragma once
// The course video of the sample: "video.ini" naming the film folder, the
// film twice ("001.avi": 320 × 240, 15 frames a second, cinepak with 16-bit
// mono PCM at 22050 Hz; "001.mpg": 352 × 240, 25 frames a second, MPEG-1
// with MP2), the subtitle files "001.txt" and "001<lang>.txt", and the
// questions on the film, "Exercice\type8.001" onwards; and the question
// videos of the dialogues (VIDEO\nnn.AVI), made alike. Every
// frame shows its segment's colour and its number as a row of ten large
// black or white blocks (most significant first), readable after lossy
// coding; the sound is the course voice saying each subtitle at its
// segment's start. The ffmpeg tool codes the films (bit-exact, one thread);
// each film is kept in the cache under a hash of its frames, sound, the
// tool's arguments and version.
#include <filesystem>
#include <string>
#include <vector>

#include "tools/kit/speech.h"

namespace kestrova::kit {

struct FilmLayout {
    int width = 320, height = 240, fps = 15;
    bool mpeg = false;
};

// Block i (0..9) of a frame w × h: left, top, right, bottom.
struct BlockRect {
    int left, top, right, bottom;
};
BlockRect film_block(int width, int height, int index);

// Writes the video of the source file (sample/video/<course>.json) into
// the course root; throws std::runtime_error with a message.
void write_course_video(const std::filesystem::path& source, const std::filesystem::path& courses_root,
                        SpeechMaker& speech, const std::filesystem::path& film_cache);

}  // namespace kestrova::kit
