#include "core/config/added_texts.h"

namespace {

struct AddedRange {
    UINT first;
    UINT last;
    UINT standIn;
};

constexpr AddedRange kAdded[] = {
    // The sample screens' instructions of the matching by translation, the
    // hidden word, the dictation and the labels.
    {4571, 4573, 0},
    {4587, 4587, 0},
    // Names beside buttons and their tooltips: Cancel, then Rules to Replay,
    // Model to Listen, Next page to Find out more, and the task bar's Translate.
    {5013, 5013, 0},
    {5087, 5098, 0},
    {5107, 5115, 0},
    {5156, 5165, 0},
    // Why the name box refuses a name: the prompt says it without it.
    {4794, 4794, 4791},
    // The help screen's first two topics: the popups on the Next and
    // Previous buttons.
    {4797, 4798, 0},
    // Voice answers in dialogues: both voice switches say 10367 without it.
    {10368, 10368, 10367},
};

}  // namespace

bool IsAddedText(UINT id, UINT* standIn) {
    for (const AddedRange& r : kAdded) {
        if (id < r.first || id > r.last) continue;
        if (standIn) *standIn = r.standIn;
        return true;
    }
    return false;
}
