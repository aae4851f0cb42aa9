#pragma once
// The student's score for the current course: one integer out of 900
// points, from the course totals (set 0) of the dialogue and pronunciation
// records and the exercise catalogue's course group.
#include "platform/base/win_types.h"

class CSuiviDialogue;
class CSuiviPrononciation;

// The weights: 900 times each part's factor (the products are exact).
constexpr float kWeightComprehension = 144.0f;  // 0.16
constexpr float kWeightSpokenDialogue = 135.0f; // 0.15
constexpr float kWeightWords = 144.0f;          // 0.16
constexpr float kWeightPhrases = 135.0f;        // 0.15
constexpr float kWeightExerciseType = 33.75f;   // 0.0375 per counted type
constexpr float kWeightVideo = 72.0f;           // 0.08

// The sum of the six parts, each truncated toward zero on its own, from the
// tracking host's records and catalogue; a count of 0 in a denominator, or
// a record the host does not have, makes its part 0.
int CalculateScore();
// One dialogue part: category 0 comprehension, 1 spoken dialogue.
int DialogueScorePart(const CSuiviDialogue& dialogue, int category);
