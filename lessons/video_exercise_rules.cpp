/*
 * Reads a question from its profile file, spreads its answers over the slots and derives the
 * score, the results page mark and the final tally. The slots link these steps: each holds a
 * 1-based answer number, 0 when empty, negated while the answer is chosen. Loading puts the good
 * answers first, so a number up to `good` is a right choice and the order of `answers` must not
 * change before scoring. Loading comes before shuffling, which needs the answer count. The mark
 * and the tally score a copy, so the stored question keeps its own score.
 */
#include "lessons/video_exercise_rules.h"

#include <algorithm>

#include "core/config/file_utils.h"
#include "platform/base/crt_rand.h"
#include "platform/fs/archive.h"
#include "platform/registry/profile.h"

namespace kestrova::lessons {

namespace {
constexpr int kMaxGood = 6, kMaxBad = 7;

// A missing key or file gives an empty string, which the loader takes as the end of a list. The
// buffer cuts a value after 259 characters.
CString ReadKey(const CString& file, const CString& key) {
    char value[260] = {};
    GetPrivateProfileStringA("Type8", key, "", value, sizeof value, file);
    return CString(value);
}
}  // namespace

bool SVideoEx::AnyChosen() const {
    return std::any_of(std::begin(slots), std::end(slots), [](LONG v) { return v < 0; });
}

void SVideoEx::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << good << static_cast<DWORD>(score) << errors << static_cast<DWORD>(solved) << static_cast<DWORD>(checked);
        ar << question;
        ar.WriteCount(answers.size());
        for (const CString& a : answers) ar << a;
        for (LONG v : slots) ar << static_cast<DWORD>(v);
        return;
    }
    DWORD s = 0, so = 0, ch = 0;
    ar >> good >> s >> errors >> so >> ch;
    score = static_cast<LONG>(s);
    solved = so != 0;
    checked = ch != 0;
    ar >> question;
    const DWORD_PTR count = ar.ReadCount();
    answers.clear();
    // Surplus strings are still read, then dropped: stopping early would leave the archive in the
    // middle of the list and the slots would be read from text.
    for (DWORD_PTR i = 0; i < count; ++i) {
        CString a;
        ar >> a;
        if (answers.size() < static_cast<size_t>(kVideoExSlots)) answers.push_back(a);
    }
    for (LONG& v : slots) {
        DWORD d = 0;
        ar >> d;
        v = static_cast<LONG>(d);
        // A slot naming no answer of the question is emptied.
        if (v != 0 && (v < -kVideoExSlots || v > kVideoExSlots || (v < 0 ? -v : v) > AnswerCount())) v = 0;
    }
    // With `good` above the number of answers, no choice could bring the score up to it and
    // IsRight() would stay false.
    good = std::min<DWORD>(good, static_cast<DWORD>(answers.size()));
}

CString VideoQuestionFile(const CString& folder, int number) {
    CString name;
    name.Format("%s\\type8.%03d", (LPCSTR)folder, number);
    return name;
}

bool LoadVideoQuestion(const CString& file, SVideoEx& q) {
    q.good = 0;
    if (!FileExists(file)) return false;
    q.question = ReadKey(file, "TEXT");
    if (q.question.IsEmpty()) return false;
    q.answers.clear();
    std::vector<CString> bad;
    for (int i = 1; i <= kMaxGood; ++i) {
        CString key;
        key.Format("GOOD%d", i);
        const CString value = ReadKey(file, key);
        // The first gap ends the list: GOOD1 and GOOD3 without GOOD2 give one good answer.
        if (value.IsEmpty()) break;
        q.answers.push_back(value);
        ++q.good;
    }
    for (int i = 1; i <= kMaxBad; ++i) {
        CString key;
        key.Format("BAD%d", i);
        const CString value = ReadKey(file, key);
        if (value.IsEmpty()) break;
        bad.push_back(value);
    }
    // Six good answers leave two slots, so BAD3 and later are dropped.
    for (const CString& b : bad)
        if (q.answers.size() < static_cast<size_t>(kVideoExSlots)) q.answers.push_back(b);
    return q.good != 0;
}

// Also clears the student's choices, since the numbers drawn are positive. The inner loop ends
// because n numbers serve n slots, so one is still unused at each draw.
void ShuffleVideoAnswers(SVideoEx& q) {
    std::fill(std::begin(q.slots), std::end(q.slots), 0);
    const int n = std::min(q.AnswerCount(), kVideoExSlots);
    for (int k = 0; k < n; ++k) {
        for (;;) {
            const LONG drawn = crt_rand() % n + 1;
            if (std::find(q.slots, q.slots + k, drawn) == q.slots + k) {
                q.slots[k] = drawn;
                break;
            }
        }
    }
}

bool ScoreVideoQuestion(SVideoEx& q) {
    q.score = 0;
    bool chosen = false;
    for (int k = 0; k < std::min(q.AnswerCount(), kVideoExSlots); ++k) {
        if (!q.IsChosen(k)) continue;
        chosen = true;
        // With good = 2, choosing answers 1 and 2 scores 2, which is right; adding answer 3 brings
        // it to 1, which is not.
        q.score += static_cast<DWORD>(q.AnswerIn(k)) <= q.good ? 1 : -1;
    }
    return chosen;
}

UINT VideoQuestionMark(const SVideoEx& question) {
    SVideoEx q = question;
    if (!ScoreVideoQuestion(q)) return q.solved && q.checked ? kMarkWrong : kMarkUnanswered;
    if (!q.IsRight()) return kMarkWrong;
    return q.errors == 0 ? kMarkFirstTime : kMarkAfterErrors;
}

// The last column takes what the first two leave: 11 gives 6 and 5, 21 gives 7, 7, 7, and 22 gives
// 8, 8, 6, as 22 - 2 * 7 = 8 exceeds 7.
std::vector<int> VideoResultColumns(int count) {
    if (count <= 0) return {};
    if (count <= 9) return {count};
    if (count <= 20) return {count - count / 2, count / 2};
    int m = count / 3;
    if (count - 2 * m > m) m = count - 2 * m;
    return {m, m, count - 2 * m};
}

int VideoResultLimit(int columns) { return columns <= 1 ? 94 : columns == 2 ? 75 : 30; }

// With limit 30 the search for a blank runs back from index 26. A blank at 22 keeps 22 characters;
// without one 26 are kept, 29 with the dots.
CString CutVideoQuestion(const CString& text, int limit, bool fitting) {
    const int length = text.GetLength();
    if (fitting ? length < limit : length <= limit) return text;
    int cut = limit - 4;
    for (int i = std::min(limit - 4, length - 1); i >= 1; --i)
        if (text[i] == ' ') {
            cut = i;
            break;
        }
    return text.Left(std::max(cut, 0)) + "...";
}

VideoExTally TallyVideoExercise(const std::vector<SVideoEx>& questions, int first, int last) {
    VideoExTally tally;
    for (int i = first; i <= last && i < static_cast<int>(questions.size()); ++i) {
        SVideoEx q = questions[static_cast<size_t>(i)];
        if (!ScoreVideoQuestion(q)) continue;
        ++tally.answered;
        if (!q.IsRight()) continue;
        ++tally.right;
        tally.errors += q.errors;
        // A right answer after three errors counts -2, so it eats into the points of other
        // questions; the sum is raised to 0 after the loop, not question by question.
        tally.points += 1 - static_cast<int>(q.errors);
    }
    if (tally.points < 0) tally.points = 0;
    return tally;
}

}  // namespace kestrova::lessons
