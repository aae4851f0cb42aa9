/*
 * Converts between stored settings and the options pages' indexes and choices, by functions that
 * keep no state.
 */
#include "reference/options_rules.h"

#include <algorithm>

namespace kestrova::reference {

int AppliedAcceptLevel(int index, int acceptMini) { return std::clamp(index + 1, std::max(1, acceptMini), 7); }

VideoChoice ChooseVideoDriver(int pageVideoType, const CString& current, const CStringArray& drivers) {
    const INT_PTR count = drivers.GetSize();
    if (count == 0 || pageVideoType != 1) return {0, "AVIVIDEO"};
    if (current != "AVIVIDEO") return {1, current};
    if (count == 1) return {1, drivers[0]};
    for (INT_PTR i = 0; i < count; ++i) {
        // Only the copy is put in capitals, so the name returned keeps its own spelling.
        CString upper = drivers[i];
        upper.MakeUpper();
        if (upper.Find("ACTIVEMOVIE") >= 0) return {1, drivers[i]};
    }
    return {1, drivers[count - 1]};
}

// Integer halving makes an odd timing share the index of the even one below: 7 gives 2, as 6 does.
int TimingIndex(int timing) { return std::clamp(timing / 2 - 1, 0, 9); }
int AcceptIndex(int acceptLevel) { return std::clamp(acceptLevel - 1, 0, 6); }
int VolumeShown(int volume) { return std::clamp(volume, 0, 10); }
int ModeValue(int stored) { return stored < 0 ? 0 : (stored >= 2 ? 1 : stored); }
int WrongAnswerIndex(int stored) { return std::clamp(stored, 1, 4) - 1; }

}  // namespace kestrova::reference
