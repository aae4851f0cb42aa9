#pragma once
// A journal record of in-place rewrites, written as a rewrite writes one:
// "KSTJRN01", the count, each file's name and bytes, and the FNV-1a hash of
// all that. Tests plant such records beside the files they damage.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kestrova::test {

inline std::string JournalRecord(const std::vector<std::pair<std::string, std::string>>& files) {
    std::string out = "KSTJRN01";
    const auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    u32(static_cast<uint32_t>(files.size()));
    for (const auto& [name, bytes] : files) {
        out += static_cast<char>(name.size() & 0xFF);
        out += static_cast<char>(name.size() >> 8);
        out += name;
        u32(static_cast<uint32_t>(bytes.size()));
        out += bytes;
    }
    uint32_t h = 2166136261u;
    for (unsigned char c : out) h = (h ^ c) * 16777619u;
    u32(h);
    return out;
}

}  // namespace kestrova::test
