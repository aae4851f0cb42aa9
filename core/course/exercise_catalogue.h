#pragma once
// CListeExercice: the course's exercise catalogue ("EXERCICE.INI") with the
// student's progress: per exercise type (1..11) its exercises, the lesson
// steps each belongs to, which one is current, and the state and scores of
// each exercise's parts, kept twice (the whole course and the current day).
#include <memory>
#include <string_view>
#include <vector>

#include "platform/fs/archive.h"
#include "platform/base/coll_array.h"
#include "platform/base/cstring.h"
#include "platform/fs/file.h"
#include "platform/base/object.h"
#include "platform/base/ole_date_time.h"
#include "platform/base/win_types.h"

class CContexte;
class CContexteExercice;
namespace kestrova {
class IniText;
}

// The state of one part of an exercise: 1 idle, 2 loaded, 3 answering,
// 5 solution shown, 6 solved; the highest state is the largest reached.
struct ExoResult {
    DWORD state = 1;
    DWORD highest = 1;
    void Mark(BOOL alsoHighest) {
        state = 1;
        if (alsoHighest) highest = 1;
    }
};

struct ExoRecord {
    float last = 0;
    float best = 0;
    BYTE reco = 0;  // answered by voice
    std::vector<ExoResult> results;
    std::vector<DWORD> steps;  // lesson steps that name the exercise (course group)
};

struct ExoTypeEntry {
    DWORD current = 0;
    std::vector<ExoRecord> records;
    COleDateTimeSpan timeSpent;
};

struct VideoTally {
    DWORD questions = 0;
    DWORD correct = 0;
    DWORD answered = 0;
};

constexpr int kExerciseTypes = 11;
constexpr int kLessonSteps = 98;

// Types offered as an exercise screen, and types that prefer exercises
// answered by voice (index type - 1).
extern const BYTE kExerciseOffered[kExerciseTypes];
extern const BYTE kExercisePrefersVoice[kExerciseTypes];

class CListeExercice : public CObject {
    DECLARE_SERIAL(CListeExercice)
public:
    CListeExercice();

    BOOL Load(const CString& path);
    void Clear();
    int ChooseExercise(int type, CContexteExercice* context);
    int SetCurrentExercise(int type, int index, CContexteExercice* context);
    int CountExercises(int state, int type, const CContexte* context, BOOL recoFilter, BOOL useHighest) const;
    void CountResultKinds(int type, int index, int* solved, int* solutionShown) const;
    void GetExercisesOfStep(int step, int type, CByteArray& numbers) const;
    void ResetResults();
    CString GetExerciseFileName(int type, int index) const;

    // Exercise timing, from the exercise start and end events.
    void OnExerciseStart(BYTE type);
    void OnExerciseEnd();

    // Progress streams: one group in the stream of the course (FALSE) or of
    // the day (TRUE). LoadProgress throws CFileException* (generic) at the
    // first mismatch with the loaded catalogue, and CArchiveException* when
    // the stream ends early.
    void SaveProgress(CFile* file, BOOL dayGroup);
    void LoadProgress(CFile* file, BOOL dayGroup);

    void SetVideoExQuestionCount(DWORD count);
    void SetVideoExState(DWORD count) { SetVideoExQuestionCount(count); }
    void SetVideoExScore(DWORD correct, DWORD answered);
    void AddVideoExScore(DWORD correct, DWORD answered);
    void GetVideoExScore(DWORD* correct, DWORD* answered, DWORD* count) const;
    void AddVideoExTime(const COleDateTimeSpan& span);
    float GetTypeScore(const ExoTypeEntry& entry, int typeIndex) const;
    int GetExerciseScore() const;

    const CString& GetFolder() const { return m_strFolder; }
    DWORD GetCurrentType() const { return m_currentType; }
    // The exercise type the exercise screen opens on (the frame's commands
    // 3798 to 3808 choose it).
    void SetCurrentType(DWORD type) { m_currentType = type; }
    std::vector<ExoTypeEntry>& Group(BOOL dayGroup) { return dayGroup ? m_dayGroup : m_courseGroup; }
    const std::vector<ExoTypeEntry>& Group(BOOL dayGroup) const { return dayGroup ? m_dayGroup : m_courseGroup; }
    const VideoTally& GetVideoTally(BOOL dayGroup) const { return dayGroup ? m_dayVideo : m_courseVideo; }
    const COleDateTimeSpan& GetVideoTime(BOOL dayGroup) const { return dayGroup ? m_dayVideoTime : m_courseVideoTime; }
    BOOL IsExerciseRunning() const { return m_exerciseRunning != 0; }

private:
    BOOL PassesFilter(int type, const ExoRecord& record) const;
    int Choose(int type, int index, CContexteExercice* context);
    void ReadSteps(const kestrova::IniText& catalogue);

    CString m_strFolder;
    std::vector<ExoTypeEntry> m_courseGroup;
    std::vector<ExoTypeEntry> m_dayGroup;
    DWORD m_currentType = 0;
    BYTE m_runningType = 0;
    BYTE m_exerciseRunning = 0;
    COleDateTime m_runningStart;
    VideoTally m_courseVideo;
    COleDateTimeSpan m_courseVideoTime;
    VideoTally m_dayVideo;
    COleDateTimeSpan m_dayVideoTime;
};

// The key's text of an INI file (read through a 16384-byte buffer), empty
// when absent.
CString ReadIniString(const CString& file, const CString& section, const CString& key);

// While one lives, ReadIniString reads the named file (on this thread) from
// the given bytes, parsed once, instead of from the disk: the exercise
// loaders' entry over bytes in memory. The bytes must outlive it.
class ScopedIniBytes {
public:
    ScopedIniBytes(const CString& file, std::string_view bytes);
    ~ScopedIniBytes();
    ScopedIniBytes(const ScopedIniBytes&) = delete;
    ScopedIniBytes& operator=(const ScopedIniBytes&) = delete;

private:
    friend CString ReadIniString(const CString& file, const CString& section, const CString& key);
    struct State;
    std::unique_ptr<State> m_state;
    ScopedIniBytes* m_previous;
};

// Empties the vector, then reads a u32 count and that many texts.
void ReadStringVector(CArchive& ar, std::vector<CString>& texts);
