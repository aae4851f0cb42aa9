/*
 * Works out which subtitle segment a playing video has reached, moving the shared index forward as
 * positions arrive and back on request.
 */
#include "lessons/video_segments.h"

#include <cstddef>

namespace kestrova::lessons {

int32_t VideoSegments::start(long index) const {
    if (starts.empty()) return 0;
    if (index < 0) return starts.front();
    if (index > last()) return starts.back();
    return starts[static_cast<size_t>(index)];
}

bool VideoSegments::reached(int32_t position) const { return next <= last() && position >= start(next); }

VideoSegments::Shown VideoSegments::show(int32_t position) {
    Shown shown;
    if (!reached(position)) return shown;
    shown.acted = true;
    shown.index = next;
    shown.texts = next != 0;
    if (next != last()) ++next;
    return shown;
}

// With starts 0, 1000, 5000 and 9000, next 3 and tolerance 300, position 5200 gives 1, being
// within 5300, while 6000 gives 2.
long VideoSegments::back(int32_t position, int32_t tolerance) {
    if (next <= 0) return next;
    if (position <= start(last()) + tolerance) {
        --next;
        if (position <= start(next) + tolerance && next > 1) --next;
    }
    return next;
}

bool VideoSegments::ended(int32_t position) const {
    return !starts.empty() && next >= last() - 1 && position >= starts.back();
}

}  // namespace kestrova::lessons
