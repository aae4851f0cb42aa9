/*
 * Computes font sizes, scores and proposals from plain numbers, with no window involved. The font
 * loop alternates between a step towards the size that fits and the caller's estimate of that
 * size. Proposals are drawn from a record whose lists end at the first zero, and the same seed
 * repeats the same draw as long as the order of the random calls is kept.
 */
#include "lessons/dialogue_rules.h"

#include <cmath>

#include "platform/base/crt_rand.h"

namespace kestrova::lessons {

FitTable FitTableFor(int screenWidth) {
    return screenWidth == 640 ? FitTable{13.0, 20.0} : FitTable{21.0, 32.0};
}

double NextAnswerFontSize(double size, double fits) {
    if (size <= fits) return size;
    // 22 against 20 steps down to 21; 30 against 20 goes to 18 + 8 = 26.
    const double d = size - fits;
    if (d > 0.0 && d <= 2.0) return size - 1.0;
    return 0.6 * size + 0.4 * fits;
}

int LineTotal(int question, int answers, int comment) {
    const int total = question + answers + comment;
    return total > 0 ? total : 1;
}

double FitAnswerFont(double size, double limit, const std::function<double(double)>& estimate, int* passes) {
    // Starting with fits equal to size makes the first pass estimate the given size unchanged.
    double fits = size;
    int k = 1;
    for (;; ++k) {
        size = NextAnswerFontSize(size, fits);
        fits = estimate(size);
        if (size >= limit && fits >= limit) break;
        if (k >= 4 && size <= fits) break;
        if (k >= kMaxFitPasses) break;
        // Still too large, so another step down. A size 2 or more below the fit also goes round
        // again, unchanged, until pass 4 accepts it; 13 against 14 is kept at once.
        if (size + 0.2 > fits) continue;
        if (size <= fits - 2.0) continue;
        break;
    }
    if (passes) *passes = k;
    return size;
}

// The single-precision constant, multiplied at full precision: level 7 gives
// 99.999999..., truncated to 99 (a float product would round up to 100).
int DialogueScore(int level) {
    return static_cast<int>(static_cast<double>(level) * static_cast<double>(14.285714f));
}

int CompreScore(int wrongCount, int level, bool recognition) {
    // Four wrong proposals without recognition: 2 * 2/7 = 0.571, so 57.
    const float factor = static_cast<float>(wrongCount) / 4.0f + 1.0f;
    const float score = recognition ? factor * static_cast<float>(level) * (1.0f / 7.0f) : factor * (2.0f / 7.0f);
    return static_cast<int>(score * 100.0f);
}

int WrongAnswerCount(int setting, bool testReco) {
    if (testReco) return 5;
    return setting < 1 ? 1 : setting > 4 ? 4 : setting;
}

int CCompreInfo::RightCount() const {
    int n = 0;
    while (n < 6 && Right(n) != 0) ++n;
    return n;
}

ProposalPick PickProposals(const CCompreInfo& record, WORD question, int wrongCount, WORD answerCount,
                           unsigned seed, const std::function<WORD(WORD, WORD)>& firstPart) {
    ProposalPick pick;
    crt_srand(seed);
    std::vector<WORD> pool;
    for (int i = 0; i < 6 && record.Wrong(i) != 0; ++i)
        pool.push_back(firstPart(record.WrongQuestion(i), record.Wrong(i)));
    for (int k = 1; k <= wrongCount && !pool.empty(); ++k) {
        // crt_rand stays below 32768, so the index stays inside the pool: 20000 with 5 entries
        // gives 3.
        const size_t index = static_cast<size_t>(crt_rand()) * pool.size() / 32768;
        pick.proposals.push_back(pool[index]);
        pool.erase(pool.begin() + static_cast<std::ptrdiff_t>(index));
    }
    int rights = record.RightCount();
    if (rights > answerCount) rights = answerCount;
    if (rights <= 0) {
        pick.proposals.clear();
        return pick;
    }
    const WORD right = record.Right(crt_rand() * rights / 32768);
    // The place is drawn among the proposals actually made, so the right
    // answer never lands past a short list.
    const int slots = static_cast<int>(pick.proposals.size()) + 1;
    pick.rightIndex = crt_rand() * slots / 32768;
    pick.proposals.insert(pick.proposals.begin() + pick.rightIndex, firstPart(question, right));
    return pick;
}

}  // namespace kestrova::lessons
