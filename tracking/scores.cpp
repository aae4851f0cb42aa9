/*
 * Adds up the course score from the dialogue and pronunciation records and the exercise catalogue,
 * all reached through the tracking host. Parts are truncated one by one before they are added.
 */
#include "tracking/scores.h"

#include "tracking/spoken_records.h"
#include "tracking/tracking_host.h"

// With 20 questions and scores summing to 1000, the share is 1000 / 2000, which gives 72 points
// for category 0 and 67 (from 67.5) for category 1.
int DialogueScorePart(const CSuiviDialogue& dialogue, int category) {
    UINT questions = GetTrackingHost().GetQuestionCount();
    if (questions == 0) return 0;
    float sum = 0.0f;  // byte sums in single precision
    for (const auto& item : dialogue.GetCategory(0, category).items) sum += item.second.score;
    float weight = category == 0 ? kWeightComprehension : kWeightSpokenDialogue;
    return static_cast<int>(sum / (static_cast<float>(questions) * 100.0f) * weight);
}

int CalculateScore() {
    TrackingHost& host = GetTrackingHost();
    int score = host.GetExerciseScore();
    if (const CSuiviDialogue* dialogue = host.GetDialogueRecord())
        score += DialogueScorePart(*dialogue, 0) + DialogueScorePart(*dialogue, 1);
    // This record numbers its categories from 1, the dialogue record from 0.
    if (const CSuiviPrononciation* prononciation = host.GetPronunciationRecord())
        score += prononciation->GetScore(1) + prononciation->GetScore(2);
    return score;
}
