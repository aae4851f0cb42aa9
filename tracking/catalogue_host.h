#pragma once
// A tracking host whose catalogue calls go to the application's exercise
// catalogue (CListeExercice); the application derives from it for the rest
// (settings, course texts, name dialog).
#include "core/course/exercise_catalogue.h"
#include "tracking/tracking_host.h"

class CatalogueTrackingHost : public TrackingHost {
public:
    explicit CatalogueTrackingHost(CListeExercice* catalogue = nullptr) : m_pCatalogue(catalogue) {}
    void SetCatalogue(CListeExercice* catalogue) { m_pCatalogue = catalogue; }

    void SaveProgress(CFile& stream, BOOL dayGroup) override;
    void LoadProgress(CFile& stream, BOOL dayGroup) override;
    // The catalogue's event operation: a start notes the type and the time,
    // an end adds the time spent to that type in both groups.
    void OnExerciseEvent(const EvtSuivi& event) override;
    void AddVideoExTime(const COleDateTimeSpan& span) override;
    int GetExerciseScore() override;
    CListeExercice* GetCatalogue() override { return m_pCatalogue; }

private:
    CListeExercice* m_pCatalogue;
};
