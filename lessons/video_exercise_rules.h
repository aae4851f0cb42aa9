#pragma once
// The rules of the video exercise apart from its screen: a question read
// from its "type8.nnn" file, its answers shuffled into the 8 slots, its
// score, its mark on the results page, the columns of that page, the
// cutting of a long question, the final tally and the archive form.
#include <string>
#include <vector>

#include "platform/base/cstring.h"
#include "platform/base/win_types.h"

class CArchive;

namespace kestrova::lessons {

constexpr int kVideoExSlots = 8;

struct SVideoEx {
    DWORD good = 0;
    LONG score = 0;
    DWORD errors = 0;
    BOOL solved = FALSE;
    BOOL checked = FALSE;
    LONG slots[kVideoExSlots] = {};
    CString question;
    std::vector<CString> answers;  // the good ones first

    int AnswerCount() const { return static_cast<int>(answers.size()); }
    bool IsChosen(int slot) const { return slots[slot] < 0; }
    // The 1-based answer number in a slot (0 none).
    int AnswerIn(int slot) const { return slots[slot] < 0 ? -slots[slot] : slots[slot]; }
    bool AnyChosen() const;
    bool IsRight() const { return score == static_cast<LONG>(good); }

    void Serialize(CArchive& ar);
};

// Reads question `file` ([Type8] TEXT, GOOD1..6, BAD1..7): false when the
// file is missing, its TEXT empty or it has no good answer. Only 8 answers
// fit the slots: every good one, then as many bad ones as remain.
bool LoadVideoQuestion(const CString& file, SVideoEx& question);
// The name of question n's file in the exercise folder.
CString VideoQuestionFile(const CString& folder, int number);
// Fills the slots in a random order (crt_rand() % n + 1 until unused).
void ShuffleVideoAnswers(SVideoEx& question);
// Recomputes the score (+1 a chosen good answer, -1 a chosen bad one);
// true when an answer is chosen.
bool ScoreVideoQuestion(SVideoEx& question);

// The mark sprite of a question on the results page.
enum : UINT { kMarkFirstTime = 1816, kMarkAfterErrors = 1817, kMarkWrong = 1818, kMarkUnanswered = 1819 };
UINT VideoQuestionMark(const SVideoEx& question);

// Rows of each results column for a question count.
std::vector<int> VideoResultColumns(int count);
// The character limit of a question for a number of columns (94, 75, 30).
int VideoResultLimit(int columns);
// The question cut before its last blank at limit - 4 or earlier (after
// limit - 4 characters without one) with "..." appended; `fitting` cuts
// from the limit on, the page only above it.
CString CutVideoQuestion(const CString& text, int limit, bool fitting);

// The final tally sent when the exercise is left.
struct VideoExTally {
    DWORD right = 0, answered = 0, errors = 0;
    int points = 0;  // below 0 sent as 0
};
VideoExTally TallyVideoExercise(const std::vector<SVideoEx>& questions, int first, int last);

}  // namespace kestrova::lessons
