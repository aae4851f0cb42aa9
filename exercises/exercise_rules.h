#pragma once
// The numbers every exercise type shares: time allowances, the final score,
// exercise numbers from paths, vocabulary names, and what the results of an
// exercise write into its catalogue record. Kept apart from the views so the
// rules can be checked (and used) without a window.
#include "core/course/exercise_catalogue.h"
#include "platform/base/cstring.h"
#include "platform/base/win_types.h"

namespace exo {

// Exercise states: 1 idle, 2 loaded, 3 answering, 5 solution shown, 6 solved.
enum : BYTE { kIdle = 1, kLoaded = 2, kAnswering = 3, kSolutionShown = 5, kSolved = 6 };

// A row of the final-score table (types 1 to 11).
struct FinalScoreRow {
    int n;
    float a, b, c, d, e;
    int f;
};
const FinalScoreRow& FinalScoreRowOf(int type);

// What the final score depends on besides the type's row.
struct ScoreInputs {
    float score = 0;
    int level = 0;
    BOOL timingEnabled = FALSE;
    int timing = 20;  // MAIN Timing, 2 to 20
    DWORD limit = 0;
    DWORD elapsed = 0;
};
// score × F1 × F2 × F3; unbounded above 1.0.
float ComputeFinalScore(int type, const ScoreInputs& in);

// (allowance + 5000) × timing when timing is on, else 0.
DWORD ComputeLimit(DWORD allowance, BOOL timingEnabled, int timing);

// The decimal value of the path's last three characters; 0 when they are
// not all digits.
int ExerciseNumberOf(const CString& path);

// The recognition vocabulary of an exercise file: its name and extension,
// with "_n" between them when the sub-index n is 1 or more, in lower case.
CString VocabularyNameOf(const CString& path, int subIndex);

// What entering a state tells the exercise screen about Next exercise:
// 1 enable, 0 disable, -1 nothing (a state outside 2 to 6, or 4).
int NextExerciseWishFor(BYTE state);

// Writes one exercise's results into a catalogue record.
void WriteResults(ExoRecord& record, BOOL countsInResults, float finalScore, BYTE state);

}  // namespace exo
