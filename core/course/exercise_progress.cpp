// The exercise progress streams of the tracking file, the video-exercise
// tally and the exercise part of the student's score.
#include <algorithm>

#include "core/course/exercise_catalogue.h"
#include "core/course/video_exercises.h"
#include "platform/fs/archive_datetime.h"
#include "platform/base/exception_owner.h"

namespace {

constexpr int kCrosswordIndex = 10;
// Each type's score is the mean of its best exercises; every type weighs 1.
constexpr int kBestExercises = 5;
constexpr float kTypeWeight = 1.0f;
constexpr float kExercisePoints = 900 * 0.0375f;  // 33.75 per unit of type score
constexpr float kVideoPoints = 900 * 0.08f;       // 72 per unit of the video ratio

[[noreturn]] void mismatch() { AfxThrowFileException(CFileException::generic); }

}  // namespace

void CListeExercice::SaveProgress(CFile* file, BOOL dayGroup) {
    const std::vector<ExoTypeEntry>& group = Group(dayGroup);
    const VideoTally& video = dayGroup ? m_dayVideo : m_courseVideo;
    CArchive ar(file, CArchive::store, 4096);
    ar << static_cast<DWORD>(group.size());
    for (const ExoTypeEntry& entry : group) {
        ar << entry.current << entry.timeSpent << static_cast<DWORD>(entry.records.size());
        for (const ExoRecord& r : entry.records) {
            const DWORD n = static_cast<DWORD>(r.results.size());
            ar << n << r.best << n;
            for (const ExoResult& p : r.results) ar << static_cast<BYTE>(p.state) << static_cast<BYTE>(p.highest);
        }
    }
    ar << video.correct << video.questions << video.answered << (dayGroup ? m_dayVideoTime : m_courseVideoTime);
    ar.Close();
}

void CListeExercice::LoadProgress(CFile* file, BOOL dayGroup) {
    std::vector<ExoTypeEntry>& group = Group(dayGroup);
    CArchive ar(file, CArchive::load, 4096);
    DWORD types = 0;
    ar >> types;
    if (types != group.size()) mismatch();
    for (size_t t = 0; t < group.size(); ++t) {
        ExoTypeEntry& entry = group[t];
        DWORD current = 0, count = 0;
        ar >> current >> entry.timeSpent >> count;
        // An index past the records would be used as one later.
        entry.current = current < entry.records.size() ? current : 0;
        if (count != entry.records.size()) mismatch();
        for (ExoRecord& r : entry.records) {
            DWORD n = 0, again = 0;
            ar >> n;
            if (t != kCrosswordIndex && n != r.results.size()) mismatch();
            ar >> r.best >> again;
            // The count is written twice; two that differ mean a damaged
            // stream (the crossword alone may differ from the catalogue).
            if (again != n) mismatch();
            // Parts are read one by one: a count larger than the stream
            // ends with the archive's end-of-file, never a huge allocation.
            std::vector<ExoResult> parts;
            for (DWORD i = 0; i < again; ++i) {
                BYTE state = 0, highest = 0;
                ar >> state >> highest;
                parts.push_back({state, highest});
            }
            r.results = std::move(parts);
        }
    }
    VideoTally& video = dayGroup ? m_dayVideo : m_courseVideo;
    ar >> video.correct >> video.questions >> video.answered >> (dayGroup ? m_dayVideoTime : m_courseVideoTime);
}

void CListeExercice::SetVideoExQuestionCount(DWORD count) { m_courseVideo.questions = m_dayVideo.questions = count; }

void CListeExercice::SetVideoExScore(DWORD correct, DWORD answered) {
    for (VideoTally* v : {&m_courseVideo, &m_dayVideo}) {
        v->correct = correct;
        v->answered = answered;
    }
}

void CListeExercice::AddVideoExScore(DWORD correct, DWORD answered) {
    for (VideoTally* v : {&m_courseVideo, &m_dayVideo}) {
        v->correct += correct;
        v->answered += answered;
    }
}

void CListeExercice::GetVideoExScore(DWORD* correct, DWORD* answered, DWORD* count) const {
    if (correct != nullptr) *correct = m_courseVideo.correct;
    if (answered != nullptr) *answered = m_courseVideo.answered;
    if (count != nullptr) {
        DWORD questions = 0;
        try {
            CString folder;
            questions = static_cast<DWORD>(CountVideoExercises(folder));
        } catch (CFileException* e) {
            const CaughtException owned(e);
        }
        *count = questions;
    }
}

void CListeExercice::AddVideoExTime(const COleDateTimeSpan& span) {
    m_courseVideoTime += span;
    m_dayVideoTime += span;
}

float CListeExercice::GetTypeScore(const ExoTypeEntry& entry, int) const {
    const size_t n = entry.records.size();
    const size_t k = kBestExercises <= static_cast<int>(n) ? kBestExercises : n;
    if (k == 0) return 0;
    std::vector<float> best;
    for (const ExoRecord& r : entry.records) best.push_back(r.best);
    std::sort(best.begin(), best.end(), std::greater<float>());
    float sum = 0;
    for (size_t i = 0; i < k; ++i) sum += best[i];
    return sum / static_cast<float>(k);
}

int CListeExercice::GetExerciseScore() const {
    float s = 0;
    for (size_t t = 0; t < m_courseGroup.size() && t < static_cast<size_t>(kExerciseTypes); ++t)
        if (kExerciseOffered[t]) s += GetTypeScore(m_courseGroup[t], static_cast<int>(t)) * kTypeWeight;
    float e = s * kExercisePoints;
    if (m_courseVideo.questions > 0)
        e += static_cast<float>(m_courseVideo.correct) / static_cast<float>(m_courseVideo.questions) * kVideoPoints;
    return static_cast<int>(e);
}

void ReadStringVector(CArchive& ar, std::vector<CString>& texts) {
    texts.clear();
    DWORD count = 0;
    ar >> count;
    // Read one by one: a count beyond the data ends at the archive's end.
    for (DWORD i = 0; i < count; ++i) {
        CString text;
        ar >> text;
        texts.push_back(text);
    }
}
