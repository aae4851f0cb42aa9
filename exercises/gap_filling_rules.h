#pragma once
// The window-free half of gap filling (type 7): the sentence around its gap
// and the proposals in the order they are shown.
#include <utility>
#include <vector>

#include "platform/base/crt_rand.h"
#include "platform/base/cstring.h"
#include "platform/base/win_types.h"

namespace exo {

struct LoadFailure;

// Most proposals a file or a history record may hold.
constexpr int kMaxGapChoices = 51;

struct GapChoice {
    CString text;
    int number = 0;  // the PART key's number
};

struct GapFillingFile {
    int reco = 0;        // RECO
    BOOL voiceAsked = FALSE;  // RECO > 0
    CString start;       // TEXT before its first "_"
    CString end;         // TEXT after it (all of TEXT without a "_")
    CString longest;     // the first longest proposal
    CString correct;     // PART1's text
    std::vector<GapChoice> choices;  // shown order
};

// The runtime's standard shuffle: each item from the second on exchanged
// with one drawn among the first i + 1 by crt_rand.
template <class T>
void RandomShuffle(std::vector<T>& items) {
    for (size_t i = 1; i < items.size(); ++i)
        std::swap(items[i], items[static_cast<size_t>(crt_rand()) % (i + 1)]);
}

// Section "Type7". The caller seeds. FALSE, naming "PART1", when the file
// has no proposal: the shuffle and the rows would divide by zero.
BOOL LoadGapFillingFile(const CString& path, GapFillingFile& out, LoadFailure& failure);

// Row height of k proposals in a rectangle `height` high, 3 pixels apart.
int GapRowHeight(int height, int k);

}  // namespace exo
