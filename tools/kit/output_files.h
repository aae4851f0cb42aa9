#pragma once
// Files the kit writes: whole, through a temporary name and a rename, and
// only when their bytes change, so that a rebuild leaves unchanged outputs
// (and their times) alone.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::kit {

// Creates the parent folders; throws std::runtime_error on failure.
void write_output(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);
void write_output(const std::filesystem::path& path, std::string_view bytes);

std::optional<std::vector<uint8_t>> read_bytes(const std::filesystem::path& path);

// UTF-8 source text in code page 1252, as the course's INI and text files
// are read; throws std::runtime_error naming the text when it does not convert.
std::string to_1252(std::string_view utf8);

}  // namespace kestrova::kit
