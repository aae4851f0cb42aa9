#pragma once
// Speech for the sample course: espeak-ng speaks a text with a voice, sox
// turns it into 11025 Hz mono 16-bit (with -R, so its dither never makes
// two builds differ). Each result is kept in a cache folder under a hash of
// the text, the voice and both tools' versions, so a rebuild only speaks
// what changed.
#include <filesystem>
#include <string>

#include "tools/kit/wave_file.h"

namespace kestrova::kit {

class SpeechMaker {
public:
    // Throws std::runtime_error when espeak-ng or sox cannot be run.
    explicit SpeechMaker(std::filesystem::path cache_folder);

    // The spoken text (UTF-8); throws std::runtime_error when a tool fails.
    Sound speak(const std::string& text, const std::string& voice);

    int generated() const { return generated_; }
    int reused() const { return reused_; }
    const std::string& tool_versions() const { return versions_; }

private:
    std::filesystem::path cache_;
    std::string versions_;
    int generated_ = 0;
    int reused_ = 0;
};

// FNV-1a, 64 bits, as 16 hexadecimal digits: names cache entries.
std::string content_hash(const std::string& bytes);

}  // namespace kestrova::kit
