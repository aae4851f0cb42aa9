#pragma once
// The arithmetic of the dialogue screens, apart from their windows: the
// answer font's fitting step, the scores of an accepted part and the choice
// of the proposals of the comprehension dialogue.
#include <array>
#include <functional>
#include <vector>

#include "platform/base/win_types.h"

namespace kestrova::lessons {

// ---- Layout ----
struct FitTable {
    double firstSize;  // points
    double limit;      // points
};
// 640 wide, and any other width.
FitTable FitTableFor(int screenWidth);
// The size tried after S when F fits: one point less when S is at most two
// above F, else 0.6 S + 0.4 F; S itself when it fits.
double NextAnswerFontSize(double size, double fits);
// The line total the heights are shared by: a course whose texts are all
// empty counts one line, so nothing divides by zero.
int LineTotal(int question, int answers, int comment);
// The fitting loop from size S: estimate(S) sets the font to S and answers
// F, the size whose line height fits. Returns the size kept. Bounded: it
// never runs more than kMaxFitPasses passes.
constexpr int kMaxFitPasses = 32;
double FitAnswerFont(double size, double limit, const std::function<double(double)>& estimate,
                     int* passes = nullptr);

// ---- Scores ----
// trunc(level x 100/7 in single precision): 14, 28, 42, 57, 71, 85, 99.
int DialogueScore(int level);
// The comprehension score of a right part, x100 and truncated: with
// recognition (wrong / 4 + 1) x level / 7; without, level counts as 2.
int CompreScore(int wrongCount, int level, bool recognition);
// EXERCISES\DialogNbFalse clamped to 1..4; 5 with the test switch.
int WrongAnswerCount(int setting, bool testReco);

// ---- Proposals ----
// One record of "QcmAnswe.lst": 19 little-endian words.
struct CCompreInfo {
    std::array<WORD, 19> words{};
    WORD Right(int i) const { return words[1 + i]; }        // i 0..5
    WORD Wrong(int i) const { return words[7 + i]; }        // i 0..5
    WORD WrongQuestion(int i) const { return words[13 + i]; }
    int RightCount() const;
};
constexpr int kCompreRecordBytes = 38;

struct ProposalPick {
    std::vector<WORD> proposals;  // first-part sentence numbers, in the order shown
    int rightIndex = -1;          // -1: the record lists no right answer
};
// Seeds the runtime generator with `seed` and picks up to wrongCount wrong
// proposals, then the right one at a place among those actually proposed.
// firstPart(question, answer) gives the answer's first-part sentence.
ProposalPick PickProposals(const CCompreInfo& record, WORD question, int wrongCount, WORD answerCount,
                           unsigned seed, const std::function<WORD(WORD, WORD)>& firstPart);

}  // namespace kestrova::lessons
