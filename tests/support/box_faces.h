#pragma once
// The box buttons' faces as a screenshot shows them (OK, Cancel and Help of
// the message box and the name box): 62 x 32 pictures whose inner part,
// inside a 2-pixel bevel, is the face's grey, with the button's word on it.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/backend/present.h"
#include "platform/base/win_types.h"

namespace kestrova::test {

struct BoxFace {
    RECT inner{};     // inside the bevel, screen coordinates
    std::string ink;  // '#' for each pixel of ink (black, or the disabled grey), '.' else, row by row
    int ink_pixels = 0;
};

// The faces on the frame, left to right, found by their inner part's top
// row: a run of exactly 58 pixels of the face's grey (192, 192, 192).
inline std::vector<BoxFace> BoxFaces(const display::RgbFrame& f) {
    constexpr uint32_t kFace = 0xC0C0C0;
    constexpr int kInnerWidth = 58, kInnerHeight = 28;
    std::vector<BoxFace> faces;
    for (int y = 1; y + kInnerHeight <= f.height && faces.empty(); ++y) {
        for (int x = 0; x < f.width;) {
            if (f.at(x, y) != kFace || f.at(x, y - 1) == kFace) {
                ++x;
                continue;
            }
            int end = x;
            while (end < f.width && f.at(end, y) == kFace) ++end;
            if (end - x == kInnerWidth) {
                BoxFace face;
                face.inner = RECT{x, y, end, y + kInnerHeight};
                for (int r = y; r < y + kInnerHeight; ++r)
                    for (int c = x; c < end; ++c) {
                        const bool ink = f.at(c, r) == 0x000000 || f.at(c, r) == 0x808080;
                        face.ink += ink ? '#' : '.';
                        face.ink_pixels += ink ? 1 : 0;
                    }
                faces.push_back(face);
            }
            x = end;
        }
    }
    return faces;
}

}  // namespace kestrova::test
