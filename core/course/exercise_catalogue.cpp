/*
 * Loads the exercises of a course by type, tracks their results and picks the one to do next. Load
 * reads the catalogue and the exercise files into a course group and a day group, and ReadSteps
 * then links the course records to lesson steps. ChooseExercise searches the course group by
 * result state and records its pick through SetCurrentExercise, which later searches start from.
 * The counting methods read the same records, and the start and end calls add the time spent to
 * both groups. Separately, ReadIniString answers from texts held in memory by ScopedIniBytes
 * before it turns to the profile on disk.
 */
#include "core/course/exercise_catalogue.h"

#include <algorithm>

#include "core/config/context.h"
#include "core/config/settings.h"
#include "core/course/video_exercises.h"
#include "platform/base/clock.h"
#include "platform/base/crt_rand.h"
#include "platform/registry/profile.h"
#include "platform/base/exception_owner.h"

IMPLEMENT_SERIAL(CListeExercice, CObject, 1)

const BYTE kExerciseOffered[kExerciseTypes] = {1, 1, 1, 1, 1, 0, 1, 0, 1, 0, 1};
// Indexed by type - 1, so types 2, 7 and 9 are meant. For these, PassesFilter admits only records
// with reco set while RecoEnable is on.
const BYTE kExercisePrefersVoice[kExerciseTypes] = {0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0};

namespace {

constexpr int kCrosswordType = 11;
constexpr int kDictationType = 5;
// Exercise files are numbered with three digits.
constexpr int kMaxExercisesOfType = 999;
// Bounds the random draws for a record with reco set, since a type may have none.
constexpr int kRandomTries = 1001;

bool valid_type(int type) { return type >= 1 && type <= kExerciseTypes; }
bool offered(int type) { return valid_type(type) && kExerciseOffered[type - 1] != 0; }

unsigned time_seed() { return static_cast<unsigned>(kestrova::clock::wall_us() / 1000000); }

// The same text names a section in the catalogue and exercise files and a key inside the "Q"
// sections that ReadSteps reads.
CString section_of(int type) {
    CString s;
    s.Format("Type%d", type);
    return s;
}

// Comparing the count for state 6 with the number of results is how the callers tell whether an
// exercise still has work left. A record without results never counts as unfinished.
DWORD parts_in_state(const ExoRecord& r, DWORD state) {
    return static_cast<DWORD>(std::count_if(r.results.begin(), r.results.end(),
                                            [state](const ExoResult& p) { return p.state == state; }));
}

}  // namespace

namespace {
// Head of a per-thread chain of scopes, linked through m_previous with the innermost first; other
// threads do not see it.
thread_local ScopedIniBytes* t_iniBytes = nullptr;
constexpr size_t kIniBuffer = 16384;
// Larger files read as empty (the profile reader's limit).
constexpr size_t kMaxIniBytes = 16 * 1024 * 1024;
}  // namespace

struct ScopedIniBytes::State {
    CString file;
    kestrova::IniText text;
};

// Bytes over the limit are replaced by an empty text, but the scope is still registered, so the
// file then reads as empty instead of being fetched from disk.
ScopedIniBytes::ScopedIniBytes(const CString& file, std::string_view bytes)
    : m_state(new State{file, kestrova::IniText(bytes.size() > kMaxIniBytes ? std::string_view() : bytes)}),
      m_previous(t_iniBytes) {
    t_iniBytes = this;
}

// Restores the head saved at construction, so scopes must end in reverse order and on the thread
// that opened them.
ScopedIniBytes::~ScopedIniBytes() { t_iniBytes = m_previous; }

CString ReadIniString(const CString& file, const CString& section, const CString& key) {
    // The innermost scope for the file decides alone: a key missing there gives an empty string,
    // without a look at outer scopes or the disk.
    for (const ScopedIniBytes* s = t_iniBytes; s; s = s->m_previous) {
        if (s->m_state->file != file) continue;
        // As through the buffer: cut to its size less the NUL, and at a NUL.
        std::string value = s->m_state->text.value(static_cast<LPCSTR>(section), static_cast<LPCSTR>(key)).value_or("");
        if (value.size() >= kIniBuffer) value.resize(kIniBuffer - 1);
        return CString(value.c_str());
    }
    std::vector<char> buffer(kIniBuffer, '\0');
    GetPrivateProfileStringA(section, key, "", buffer.data(), static_cast<DWORD>(buffer.size()), file);
    return CString(buffer.data());
}

CListeExercice::CListeExercice() { Clear(); }

// Empty groups are what the other methods test to see that nothing is loaded. m_currentType and
// the running timer keep their values.
void CListeExercice::Clear() {
    m_strFolder.Empty();
    m_courseGroup.clear();
    m_dayGroup.clear();
    m_courseVideo = VideoTally{};
    m_dayVideo = VideoTally{};
    m_courseVideoTime = COleDateTimeSpan();
    m_dayVideoTime = COleDateTimeSpan();
}

// The index is 0-based but file numbers start at 1: type 3, index 0 gives "Type3.001". The folder
// is put in front as it stands, so it must end with its separator.
CString CListeExercice::GetExerciseFileName(int type, int index) const {
    CString name;
    name.Format("%sType%d.%03d", m_strFolder, type, index + 1);
    return name;
}

BOOL CListeExercice::PassesFilter(int type, const ExoRecord& record) const {
    const bool filtering = g_Parametres.RecoEnable != 0 && valid_type(type) && kExercisePrefersVoice[type - 1] != 0;
    return !filtering || record.reco != 0;
}

BOOL CListeExercice::Load(const CString& path) {
    Clear();
    // Takes the last 12 characters as the file name and keeps what precedes them, separator
    // included; max covers shorter paths.
    m_strFolder = path.Left(std::max(0, path.GetLength() - 12));
    crt_srand(time_seed());

    // The exercises of each type as the catalogue and their files describe
    // them; each file is read once for all the values asked of it.
    const kestrova::IniText catalogue = kestrova::read_profile_file(path);
    std::vector<std::vector<ExoRecord>> records(kExerciseTypes);
    std::vector<bool> any(kExerciseTypes, false);
    for (int t = 1; t <= kExerciseTypes; ++t) {
        const int n = std::min(static_cast<int>(kestrova::profile_int(catalogue, section_of(t), "Nb", 0)),
                               kMaxExercisesOfType);
        std::vector<ExoRecord>& list = records[t - 1];
        if (n <= 0) {
            // The placeholder keeps the list from being empty, so ChooseExercise can use n - 1 and
            // % n without a check. Having no results, it is never picked as unfinished.
            list.resize(1);  // one record without results
            continue;
        }
        list.resize(static_cast<size_t>(n));
        any[t - 1] = true;
        for (int i = 0; i < n; ++i) {
            const CString file = GetExerciseFileName(t, i);
            ExoRecord& r = list[static_cast<size_t>(i)];
            const kestrova::IniText exercise = kestrova::read_profile_file(file);
            r.reco = static_cast<int>(kestrova::profile_int(exercise, section_of(t), "RECO", 0)) > 0 ? 1 : 0;
            r.results.assign(1, ExoResult{});
            if (t == kDictationType) {
                int parts = 0;
                std::vector<char> value(kIniBuffer, '\0');
                // The parts are counted up to the first missing or empty key, so PART1, PART2 and
                // PART4 give two results.
                for (;;) {
                    CString key;
                    key.Format("PART%d", parts + 1);
                    if (kestrova::profile_string(exercise, section_of(t), key, "", value.data(),
                                                 static_cast<DWORD>(value.size())) == 0 ||
                        value[0] == '\0')
                        break;
                    ++parts;
                }
                r.results.assign(static_cast<size_t>(parts), ExoResult{});
            }
        }
    }
    // The groups receive separate copies of the records and draw their own current exercise, so a
    // later change to one does not show in the other.
    for (std::vector<ExoTypeEntry>* group : {&m_dayGroup, &m_courseGroup}) {
        group->assign(kExerciseTypes, ExoTypeEntry{});
        for (int t = 1; t <= kExerciseTypes; ++t) {
            ExoTypeEntry& entry = (*group)[t - 1];
            entry.records = records[t - 1];
            const int n = static_cast<int>(entry.records.size());
            if (!any[t - 1]) continue;  // no exercise of the type: current stays 0
            // A voice type draws again until it meets a record with reco set; if the tries run
            // out, the last draw stands. This does not depend on RecoEnable.
            const int tries = kExercisePrefersVoice[t - 1] ? kRandomTries : 1;
            for (int k = 0; k < tries; ++k) {
                entry.current = static_cast<DWORD>(crt_rand() % n);
                if (entry.records[entry.current].reco) break;
            }
        }
    }
    // Must follow the loop above, because the steps are added to the records already placed in
    // m_courseGroup.
    ReadSteps(catalogue);
    return TRUE;
}

// For each step, reads the exercise numbers listed per type and adds the step to those records. A
// character that is not a digit ends a number, and a comma right after a number ends the list: "2
// 5,7" links exercises 2 and 5.
void CListeExercice::ReadSteps(const kestrova::IniText& catalogue) {
    for (int q = 1; q <= kLessonSteps; ++q) {
        CString section;
        section.Format("Q%d", q);
        for (int t = 1; t <= kExerciseTypes; ++t) {
            char text[128] = {};
            kestrova::profile_string(catalogue, section, section_of(t), "", text, sizeof text);
            std::vector<ExoRecord>& list = m_courseGroup[t - 1].records;
            int number = 0;
            bool digits = false;
            for (const char* p = text;; ++p) {
                if (*p >= '0' && *p <= '9') {
                    // The cap prevents overflow on long digit runs and still lies above the 999
                    // records a type can have, so a capped number fails the range test below.
                    number = std::min(number * 10 + (*p - '0'), 100000);
                    digits = true;
                    continue;
                }
                if (digits) {
                    if (number >= 1 && static_cast<size_t>(number) <= list.size())
                        list[static_cast<size_t>(number - 1)].steps.push_back(static_cast<DWORD>(q));
                    if (*p == ',') break;
                }
                number = 0;
                digits = false;
                if (*p == '\0') break;
            }
        }
    }
}

// A refused type or index returns 0 and changes neither the context nor the current exercise.
// m_currentType is stored 0-based, while the type taken and returned is 1-based.
int CListeExercice::SetCurrentExercise(int type, int index, CContexteExercice* context) {
    if (!valid_type(type) || m_courseGroup.empty() || index < 0 ||
        static_cast<size_t>(index) >= m_courseGroup[type - 1].records.size())
        return 0;
    const CString name = GetExerciseFileName(type, index);
    if (context != nullptr) context->m_strExercisePath = name;
    m_currentType = static_cast<DWORD>(type - 1);
    m_courseGroup[type - 1].current = static_cast<DWORD>(index);
    return name.IsEmpty() ? 0 : type;
}

int CListeExercice::Choose(int type, int index, CContexteExercice* context) {
    SetCurrentExercise(type, index, context);
    return type;
}

// Type 0 means a type of the method's own choosing. The search goes from the current type's
// exercises for the context's step, through unfinished ones by state, to a fresh start with a
// random pick. The result is the chosen type, or 0 if nothing is loaded or t is out of range.
int CListeExercice::ChooseExercise(int t, CContexteExercice* context) {
    int step = 0;
    if (context != nullptr && (context->IsQuestion() || context->IsSentence())) step = context->GetSentence();

    // Only the path is set; the current exercise stays as it was, and this works without a loaded
    // catalogue.
    if (t == kCrosswordType) {
        if (context != nullptr) context->m_strExercisePath.Format("%sType%d.cfg", m_strFolder, kCrosswordType);
        return kCrosswordType;
    }
    if (m_courseGroup.empty() || t < 0 || t > kExerciseTypes) return 0;

    // Looks only within the type chosen last, for the first exercise linked to this step with a
    // part not in state 6. If there is none, the general search below ignores the step.
    if (t == 0 && step != 0) {
        const int u = static_cast<int>(m_currentType) + 1;
        const std::vector<ExoRecord>& list = m_courseGroup[m_currentType].records;
        for (size_t i = 0; i < list.size(); ++i) {
            const ExoRecord& r = list[i];
            if (std::find(r.steps.begin(), r.steps.end(), static_cast<DWORD>(step)) != r.steps.end() &&
                parts_in_state(r, 6) < r.results.size() && PassesFilter(u, r))
                return Choose(u, static_cast<int>(i), context);
        }
    }

    const int first = t == 0 ? 1 : t;
    // Stops at 10 to leave the crossword type out of the search.
    const int last = t == 0 ? 10 : t;
    // The state is the outer loop, so an exercise with a part in state 1 in a later type comes
    // before one with only state 2 parts in an earlier type. The current exercise goes ahead of
    // its type's others if it has a part in state 3.
    for (DWORD s = 1; s <= 5; ++s) {
        for (int u = first; u <= last; ++u) {
            if (!offered(u)) continue;
            const std::vector<ExoRecord>& list = m_courseGroup[u - 1].records;
            const size_t n = list.size();
            const size_t c = std::min<size_t>(m_courseGroup[u - 1].current, n - 1);
            if (parts_in_state(list[c], 3) > 0 && PassesFilter(u, list[c])) return Choose(u, static_cast<int>(c), context);
            // The walk circles from the exercise after the current one. With n = 4 and c = 2 it
            // visits 3, 0, 1, and for type 0 also 2; for a given type the current one is left to
            // the check after the loops.
            const size_t steps = t != 0 ? n - 1 : n;
            for (size_t k = 1; k <= steps; ++k) {
                const size_t i = (c + k) % n;
                if (parts_in_state(list[i], s) > 0 && PassesFilter(u, list[i])) return Choose(u, static_cast<int>(i), context);
            }
        }
    }

    if (t != 0) {
        const ExoTypeEntry& entry = m_courseGroup[t - 1];
        const ExoRecord& r = entry.records[std::min<size_t>(entry.current, entry.records.size() - 1)];
        if (parts_in_state(r, 6) < r.results.size() && PassesFilter(t, r))
            return Choose(t, static_cast<int>(entry.current), context);
    }

    // Everything done: start the types over and pick one at random.
    const int resetLast = t == 0 ? kExerciseTypes : t;
    // Only state and last are set back here; best and highest survive, and the day group is not
    // touched. This is also reached when the filter turns down what is still unfinished.
    for (int u = first; u <= resetLast; ++u) {
        ExoTypeEntry& entry = m_courseGroup[u - 1];
        entry.current = 0;
        for (ExoRecord& r : entry.records) {
            r.last = 0;
            for (ExoResult& p : r.results) p.state = 1;
        }
    }
    crt_srand(time_seed());
    const int u = t == 0 ? 1 : t;
    const std::vector<ExoRecord>& list = m_courseGroup[u - 1].records;
    const bool filtering = g_Parametres.RecoEnable != 0 && kExercisePrefersVoice[u - 1] != 0;
    int r = 0;
    for (int k = 0; k < (filtering ? kRandomTries : 1); ++k) {
        r = crt_rand() % static_cast<int>(list.size());
        if (PassesFilter(u, list[static_cast<size_t>(r)])) break;
    }
    return Choose(u, r, context);
}

// Counts results, not exercises: a dictation with three parts can add 3. k = 0 takes any state. A
// null context means no limit to a step, while a context that is neither question nor sentence
// gives 0.
int CListeExercice::CountExercises(int k, int t, const CContexte* context, BOOL recoFilter, BOOL useHighest) const {
    if (!valid_type(t) || (!offered(t) && t != 10) || m_courseGroup.empty()) return 0;
    int step = 0;
    if (context != nullptr) {
        if (!context->IsQuestion() && !context->IsSentence()) return 0;
        step = context->GetSentence();
    }
    const bool filtering = recoFilter && kExercisePrefersVoice[t - 1] != 0;
    int total = 0;
    for (const ExoRecord& r : m_courseGroup[t - 1].records) {
        if (filtering && !r.reco) continue;
        if (context != nullptr && std::find(r.steps.begin(), r.steps.end(), static_cast<DWORD>(step)) == r.steps.end())
            continue;
        int count = 0;
        for (const ExoResult& p : r.results)
            if (k == 0 || (useHighest ? p.highest : p.state) == static_cast<DWORD>(k)) ++count;
        // Each exercise adds its count modulo 256, so 300 matching results add 44.
        total += count % 256;
    }
    return total;
}

void CListeExercice::CountResultKinds(int type, int index, int* solved, int* solutionShown) const {
    int s = 0, shown = 0;
    if (valid_type(type) && !m_courseGroup.empty() && index >= 0 &&
        static_cast<size_t>(index) < m_courseGroup[type - 1].records.size()) {
        const ExoRecord& r = m_courseGroup[type - 1].records[static_cast<size_t>(index)];
        s = static_cast<int>(parts_in_state(r, 6));
        shown = static_cast<int>(parts_in_state(r, 5));
    }
    if (solved != nullptr) *solved = s;
    if (solutionShown != nullptr) *solutionShown = shown;
}

// Appends 1-based exercise numbers without emptying the array first. An exercise that lists the
// step twice is still added once.
void CListeExercice::GetExercisesOfStep(int step, int type, CByteArray& numbers) const {
    if (!valid_type(type) || m_courseGroup.empty()) return;
    const std::vector<ExoRecord>& list = m_courseGroup[type - 1].records;
    for (size_t i = 0; i < list.size(); ++i)
        if (std::find(list[i].steps.begin(), list[i].steps.end(), static_cast<DWORD>(step)) != list[i].steps.end())
            numbers.Add(static_cast<BYTE>(i + 1));
}

// Goes further than the fresh start in ChooseExercise: best, highest and the time spent are
// cleared as well. Steps and reco come from the files and are kept.
void CListeExercice::ResetResults() {
    for (int t = 1; t <= kExerciseTypes && !m_courseGroup.empty(); ++t) {
        if (!offered(t)) continue;
        ExoTypeEntry& entry = m_courseGroup[t - 1];
        entry.current = 0;
        entry.timeSpent = COleDateTimeSpan();
        for (ExoRecord& r : entry.records) {
            r.last = r.best = 0;
            for (ExoResult& p : r.results) p = ExoResult{};
        }
    }
    if (!m_courseGroup.empty()) m_courseGroup[kCrosswordType - 1].records[0].results.clear();
    DWORD questions = 0;
    // The count stays 0 if the course folder cannot be reached, so the reset still completes.
    try {
        CString folder;
        questions = static_cast<DWORD>(CountVideoExercises(folder));
    } catch (CFileException* e) {
        const CaughtException owned(e);  // no course folder: no video questions
    }
    m_courseVideo = m_dayVideo = VideoTally{questions, 0, 0};
    m_courseVideoTime = m_dayVideoTime = COleDateTimeSpan();
}

// A second start without an end replaces the start time, and the time of the first run is not
// counted.
void CListeExercice::OnExerciseStart(BYTE type) {
    m_exerciseRunning = 1;
    m_runningStart = COleDateTime::GetCurrentTime();
    m_runningType = type;
}

void CListeExercice::OnExerciseEnd() {
    if (!m_exerciseRunning) return;
    const COleDateTimeSpan spent = COleDateTime::GetCurrentTime() - m_runningStart;
    if (valid_type(m_runningType))
        for (std::vector<ExoTypeEntry>* group : {&m_courseGroup, &m_dayGroup})
            if (!group->empty()) (*group)[m_runningType - 1].timeSpent += spent;
    // Clearing the flag makes a repeated end call do nothing, so the same span is not added twice.
    m_exerciseRunning = 0;
}
