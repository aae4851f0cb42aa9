/*
 * Reads a gap-filling exercise from its ini file into a sentence split at the gap and a shuffled
 * list of proposals. The caller gets the answer as text, because a proposal's place in the list
 * says nothing once it is shuffled.
 */
#include "exercises/gap_filling_rules.h"

#include <cstdlib>
#include <utility>

#include "core/course/exercise_catalogue.h"
#include "exercises/exercise_files.h"
#include "platform/base/crt_rand.h"

namespace exo {

BOOL LoadGapFillingFile(const CString& path, GapFillingFile& out, LoadFailure& failure) {
    out = GapFillingFile{};
    const CString section = "Type7";
    out.reco = std::atoi(ReadIniString(path, section, "RECO"));
    out.voiceAsked = out.reco > 0;
    CString text = ReadIniString(path, section, "TEXT");
    text.Trim();
    const int p = text.Find('_');
    if (p < 0) {
        out.end = text;
    } else {
        if (p >= 1) out.start = text.Left(p);
        if (p < text.GetLength() - 1) out.end = text.Mid(p + 1);
    }
    // The first empty PART key ends the list, so a hole in the numbering hides the proposals after
    // it.
    for (int n = 1; n <= kMaxGapChoices; ++n) {
        CString key;
        key.Format("PART%d", n);
        CString choice = ReadIniString(path, section, key);
        choice.Trim();
        if (choice.IsEmpty()) break;
        if (choice.GetLength() > out.longest.GetLength()) out.longest = choice;
        out.choices.push_back(GapChoice{choice, n});
    }
    if (out.choices.empty()) {
        failure.section = section;
        failure.key = "PART1";
        return FALSE;
    }
    // Taken before the shuffle, while PART1 is still in front.
    out.correct = out.choices.front().text;
    RandomShuffle(out.choices);
    std::swap(out.choices[0], out.choices[static_cast<size_t>(crt_rand()) % out.choices.size()]);
    return TRUE;
}

// Three proposals in 100 pixels give (100 - 9 + 3) / 3 = 31 each.
int GapRowHeight(int height, int k) { return k > 0 ? (height - 3 * k + 3) / k : 0; }

}  // namespace exo
