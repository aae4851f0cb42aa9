#pragma once
// Signal levels in hundredths of a decibel as the engine reports them:
// 100 x (dBFS + 18), so full scale is 1800 and silence bottoms out at -7200.
#include <cstddef>
#include <cstdint>

namespace kestrova::speech {

inline constexpr int32_t kLevelFloor = -7200;
inline constexpr int32_t kLevelCeiling = 1800;

// The level of a block of samples (RMS).
int32_t block_level(const int16_t* samples, size_t count);
// The level in dBFS of a mean square (of full scale 1.0).
double mean_square_dbfs(double mean_square);
int32_t dbfs_to_level(double dbfs);
double level_to_dbfs(int32_t level);

}  // namespace kestrova::speech
