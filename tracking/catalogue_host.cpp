/*
 * Passes tracking calls on to the exercise catalogue through one pointer that is tested on each
 * call. Without a catalogue the calls do nothing and the score is 0.
 */
#include "tracking/catalogue_host.h"

#include "tracking/tracking_events.h"

void CatalogueTrackingHost::SaveProgress(CFile& stream, BOOL dayGroup) {
    if (m_pCatalogue) m_pCatalogue->SaveProgress(&stream, dayGroup);
}

void CatalogueTrackingHost::LoadProgress(CFile& stream, BOOL dayGroup) {
    if (m_pCatalogue) m_pCatalogue->LoadProgress(&stream, dayGroup);
}

void CatalogueTrackingHost::OnExerciseEvent(const EvtSuivi& event) {
    if (!m_pCatalogue) return;
    // Only the start carries the exercise type, so the catalogue has to remember it for the end.
    // Events of other kinds are dropped.
    if (auto* start = dynamic_cast<const EvtDebutExo*>(&event)) m_pCatalogue->OnExerciseStart(start->GetExoType());
    else if (dynamic_cast<const EvtFinExo*>(&event)) m_pCatalogue->OnExerciseEnd();
}

void CatalogueTrackingHost::AddVideoExTime(const COleDateTimeSpan& span) {
    if (m_pCatalogue) m_pCatalogue->AddVideoExTime(span);
}

int CatalogueTrackingHost::GetExerciseScore() { return m_pCatalogue ? m_pCatalogue->GetExerciseScore() : 0; }
