/*
 * Converts between sample energy, dBFS and the level scale; block_level squares, averages and
 * converts one block in a single pass.
 */
#include "platform/speech/signal_level.h"

#include <algorithm>
#include <cmath>

namespace kestrova::speech {

// The lower bound keeps log10 off zero: digital silence gives -120 dBFS, which dbfs_to_level then
// clamps to kLevelFloor.
double mean_square_dbfs(double mean_square) { return 10.0 * std::log10(std::max(mean_square, 1e-12)); }

int32_t dbfs_to_level(double dbfs) {
    long v = std::lround(100.0 * (dbfs + 18.0));
    return static_cast<int32_t>(std::clamp<long>(v, kLevelFloor, kLevelCeiling));
}

double level_to_dbfs(int32_t level) { return level / 100.0 - 18.0; }

int32_t block_level(const int16_t* samples, size_t count) {
    if (count == 0) return kLevelFloor;
    double sum = 0.0;
    for (size_t i = 0; i < count; ++i) sum += static_cast<double>(samples[i]) * samples[i];
    return dbfs_to_level(mean_square_dbfs(sum / count / (32768.0 * 32768.0)));
}

}  // namespace kestrova::speech
