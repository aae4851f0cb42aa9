#pragma once
// The segment bookkeeping of the video lesson, apart from any window: the
// framed start list (index 0 the video's start, then the subtitle file's
// segments, the last one the video's length) and the index of the next
// segment whose texts are to be shown; the segment shown is the one before.
#include <cstdint>
#include <vector>

namespace kestrova::lessons {

struct VideoSegments {
    std::vector<int32_t> starts;
    long next = 0;

    long last() const { return static_cast<long>(starts.size()) - 1; }
    // The start of an index, the video's length beyond the list.
    int32_t start(long index) const;
    // Whether a position has reached the next segment's start.
    bool reached(int32_t position) const;
    // A show at `position`: true when the segment now shown (index next
    // before the call) gets its texts, and the index moves on unless it is
    // the last one. Nothing when the position is below the next start.
    struct Shown {
        bool acted = false;
        bool texts = false;  // the segment shown is not the empty opening one
        long index = 0;      // the segment whose texts are shown
    };
    Shown show(int32_t position);
    // Previous segment at `position` with a tolerance: goes back to the
    // segment shown, and once more when it has played for no more than the
    // tolerance and is not the first. The index the player seeks to.
    long back(int32_t position, int32_t tolerance);
    // The video has ended: the last segment is shown (or about to be) and
    // the position has reached the length.
    bool ended(int32_t position) const;
};

}  // namespace kestrova::lessons
