#pragma once
// Answers a student says to the running program with the real decoder: one
// file of the headless microphone each, spoken by a voice kept apart from
// the recogniser's calibration, at the recogniser's rate.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "media/reco_wrapper.h"
#include "tests/platform/speech/spoken_fixtures.h"

namespace kestrova::test {

constexpr const char* kSaidVoice = "en-gb-scotland";
constexpr uint32_t kSaidRate = 11025;

// The text said, written as a WAV file the microphone hands on.
inline void WriteSaid(const std::filesystem::path& file, const std::string& text) {
    const std::vector<int16_t> samples = spoken(text, kSaidVoice, kSaidRate);
    ASSERT_FALSE(samples.empty()) << text;
    std::string wav(44, '\0');
    CReco2::WriteWaveHeader(reinterpret_cast<BYTE*>(wav.data()), static_cast<DWORD>(samples.size() * 2));
    wav.append(reinterpret_cast<const char*>(samples.data()), samples.size() * 2);
    std::ofstream(file, std::ios::binary) << wav;
}

}  // namespace kestrova::test
