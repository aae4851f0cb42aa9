/*
 * Turns tracking events into course and day results for dialogues and pronunciation, and times the
 * video exercise. A start event sets the mode and the start time, the answers that follow are
 * credited by that mode, and the matching end event adds the elapsed time and clears the mode.
 * Each set is stored and loaded on its own, while the statistics and the pronunciation score read
 * the course set only. The totals they are measured against come from the tracking host.
 */
#include "tracking/spoken_records.h"

#include <algorithm>

#include "platform/fs/archive.h"
#include "platform/fs/archive_datetime.h"
#include "tracking/archive_fields.h"
#include "tracking/scores.h"
#include "tracking/student_record.h"
#include "tracking/tracking_events.h"
#include "tracking/tracking_host.h"

using kestrova::tracking::CheckCount;

namespace {

// The time from start to now grows both sets' category; now is read once
// per set, as the record always did.
template <class Category>
void AddTimeSpent(Category (&sets)[2][2], int category, const COleDateTime& start) {
    sets[0][category].time += COleDateTime::GetCurrentTime() - start;
    sets[1][category].time += COleDateTime::GetCurrentTime() - start;
}

}  // namespace

// --- CSuiviDialogue ---

void CSuiviDialogue::OnEvent(const EvtSuivi& event) {
    if (auto* e = dynamic_cast<const EvtSeuil*>(&event)) {
        LONG level = e->m_value;
        // -1 means no level seen yet, so the first one seeds both bounds; taking the minimum
        // against -1 would leave the lowest level stuck there.
        if (m_nLevel == -1) {
            m_nLevel = m_nLowestLevel = m_nHighestLevel = level;
        } else if (level != m_nLevel) {
            m_nLevel = level;
            m_nLowestLevel = std::min(m_nLowestLevel, level);
            m_nHighestLevel = std::max(m_nHighestLevel, level);
        }
    } else if (auto* q = dynamic_cast<const EvtQuestionDialogue*>(&event)) {
        m_nQuestion = q->m_question;
        m_nExpected = q->m_expected;
        if (m_pEleve) {
            // The question and the sentences of all its answers count as met once it is asked,
            // whatever the student replies.
            m_pEleve->NoteQuestion(q->m_question);
            for (const auto& answer : q->m_answers)
                for (WORD sentence : answer) m_pEleve->NoteLocution(sentence);
        }
        if (m_nMode == 1) {
            // find is used because [] would create an entry and count an unanswered question as
            // present. Only the course set is reopened, since its state alone decides in OnAnswer
            // whether an answer is ignored. A question already right keeps state 2.
            auto it = m_sets[0][0].items.find(q->m_question);
            if (it != m_sets[0][0].items.end() && it->second.state == 1) it->second.state = 0;
        }
    } else if (auto* d = dynamic_cast<const EvtDialogue*>(&event)) {
        OnAnswer(d->m_answer, d->m_score);
    } else if (dynamic_cast<const EvtDebutDialogue*>(&event)) {
        m_nMode = 2;
        m_start = COleDateTime::GetCurrentTime();
    } else if (dynamic_cast<const EvtDebutDialogueComprehension*>(&event)) {
        m_nMode = 1;
        m_start = COleDateTime::GetCurrentTime();
    } else if (dynamic_cast<const EvtFinDialogue*>(&event)) {
        EndDialogue(2, 1);
    } else if (dynamic_cast<const EvtFinDialogueComprehension*>(&event)) {
        EndDialogue(1, 0);
    }
}

void CSuiviDialogue::OnAnswer(WORD answer, BYTE score) {
    // No question asked yet, or no dialogue running: nothing to score.
    if (m_nQuestion < 0 || m_nMode == 0) return;
    WORD question = static_cast<WORD>(m_nQuestion);
    if (m_nMode == 2) {
        // The best score is kept in both sets. The entry is created even for a score of 0, so the
        // question then counts as present but not passed.
        for (auto& set : m_sets) {
            DialogueScore& entry = set[1].items[question];
            entry.score = std::max(entry.score, score);
        }
        return;
    }
    // A question new to the course gets an entry with state 0 here and so passes the test below.
    DialogueScore& course = m_sets[0][0].items[question];
    if (course.state == 1) return;  // wrong once: ignored until asked again
    // Answers count from 1 and the expected position from 0: expected 2 is met by answer 3.
    bool right = answer == m_nExpected + 1;
    for (auto& set : m_sets) {
        DialogueScore& entry = set[0].items[question];
        // A wrong answer wipes the earlier best in both sets. A question at 80 drops to 0 when
        // missed, and a right answer worth 60 after it is asked again brings it to 60, not 80.
        entry.score = right ? std::max(entry.score, score) : BYTE{0};
        entry.state = right ? 2 : 1;
    }
}

void CSuiviDialogue::EndDialogue(LONG mode, int category) {
    // An end that does not match the running mode adds no time, because m_start belongs to another
    // activity, but it still clears the mode.
    if (m_nMode == mode) AddTimeSpent(m_sets, category, m_start);
    m_nMode = 0;
}

void CSuiviDialogue::Store(CFile& stream, int set) const {
    CArchive ar(&stream, CArchive::store, 4096);
    // Load skips this number; the statistics take the question count from the host instead.
    ar << static_cast<DWORD>(GetTrackingHost().GetQuestionCount());
    for (const Category& c : m_sets[set]) {
        ar << c.time << static_cast<DWORD>(c.items.size());
        // An entry takes 2 + 1 + 1 = 4 bytes, the item size that Load checks with, so the two must
        // change together.
        for (const auto& [number, entry] : c.items) ar << number << entry.score << entry.state;
    }
    // Closing flushes what is still in the archive's buffer to the stream.
    ar.Close();
}

void CSuiviDialogue::Load(CFile& stream, int set) {
    for (Category& c : m_sets[set]) c.Clear();
    CArchive ar(&stream, CArchive::load, 4096);
    DWORD ignored = 0;
    ar >> ignored;
    for (Category& c : m_sets[set]) {
        DWORD n = 0;
        ar >> c.time >> n;
        // A 400-byte stream allows at most 100 entries per category, which bounds the loop before
        // it starts.
        CheckCount(ar, n, 4);
        for (DWORD i = 0; i < n; ++i) {
            WORD number = 0;
            DialogueScore entry;
            ar >> number >> entry.score >> entry.state;
            // If a number occurs twice in the stream, the later entry wins.
            c.items[number] = entry;
        }
    }
    ar.Close();
}

void CSuiviDialogue::GetStatistics(int category, int& passed, int& present, int& total) const {
    // Callers count categories from 1, the array from 0; any value other than 1 is taken as spoken
    // dialogue.
    const Category& c = m_sets[0][category == 1 ? 0 : 1];
    present = static_cast<int>(c.items.size());
    // Comprehension goes by state, since a right answer may carry a score of 0. Spoken answers
    // never set a state, so there a nonzero score decides.
    passed = static_cast<int>(std::count_if(c.items.begin(), c.items.end(), [&](const auto& item) {
        return category == 1 ? item.second.state == 2 : item.second.score != 0;
    }));
    total = static_cast<int>(GetTrackingHost().GetQuestionCount());
}

void CSuiviDialogue::Reset() {
    for (auto& set : m_sets)
        for (Category& c : set) c.Clear();
    m_nMode = 0;
    // With no current question, OnAnswer ignores answers until the next question event.
    m_nQuestion = -1;
    // The current level outlives the reset, and both bounds start again from it.
    m_nLowestLevel = m_nHighestLevel = m_nLevel;
}

// --- CSuiviPrononciation ---

void CSuiviPrononciation::OnEvent(const EvtSuivi& event) {
    if (dynamic_cast<const EvtDebutPrononcMots*>(&event)) {
        m_nMode = 1;
        m_start = COleDateTime::GetCurrentTime();
    } else if (dynamic_cast<const EvtDebutPrononcPhrases*>(&event)) {
        m_nMode = 2;
        m_start = COleDateTime::GetCurrentTime();
    } else if (dynamic_cast<const EvtFinPrononcMots*>(&event) || dynamic_cast<const EvtFinPrononcPhrases*>(&event)) {
        LONG mode = dynamic_cast<const EvtFinPrononcMots*>(&event) ? 1 : 2;
        // Mode 1 or 2 becomes category index 0 or 1. As with dialogues, a mismatched end adds no
        // time but still stops the training.
        if (m_nMode == mode) AddTimeSpent(m_sets, mode - 1, m_start);
        m_nMode = 0;
    } else if (auto* p = dynamic_cast<const EvtPrononc*>(&event)) {
        if (m_nMode != 1 && m_nMode != 2) return;  // no training running
        for (auto& set : m_sets) {
            // An item tried for the first time starts at 0, so an attempt at level 0 is recorded
            // as present but not passed.
            BYTE& level = set[m_nMode - 1].items[p->m_item];
            level = std::max(level, p->m_level);
        }
        if (m_pEleve) {
            // The same item number means a sentence in phrase training and a glossary word in word
            // training, so the mode picks the list.
            if (m_nMode == 2) m_pEleve->NoteLocution(p->m_item);
            else m_pEleve->NoteGlossaryWord(p->m_item);
        }
    }
}

void CSuiviPrononciation::Store(CFile& stream, int set) const {
    CArchive ar(&stream, CArchive::store, 4096);
    TrackingHost& host = GetTrackingHost();
    ar << static_cast<DWORD>(host.GetGlossaryWordCount()) << static_cast<DWORD>(host.GetSentenceCount());
    for (const Category& c : m_sets[set]) {
        ar << c.time << static_cast<DWORD>(c.items.size());
        for (const auto& [number, level] : c.items) ar << number << level;
    }
    ar.Close();
}

void CSuiviPrononciation::Load(CFile& stream, int set) {
    for (Category& c : m_sets[set]) c.Clear();
    CArchive ar(&stream, CArchive::load, 4096);
    DWORD ignored = 0;
    // Both stored totals are read into one variable and dropped; they must still be consumed to
    // reach the categories.
    ar >> ignored >> ignored;
    for (Category& c : m_sets[set]) {
        DWORD n = 0;
        ar >> c.time >> n;
        // Three bytes per entry: a 2-byte number and a 1-byte level.
        CheckCount(ar, n, 3);
        for (DWORD i = 0; i < n; ++i) {
            WORD number = 0;
            BYTE level = 0;
            ar >> number >> level;
            c.items[number] = level;
        }
    }
    ar.Close();
}

void CSuiviPrononciation::GetStatistics(int category, int& passed, int& present, int& total) const {
    const Category& c = m_sets[0][category == 1 ? 0 : 1];
    present = static_cast<int>(c.items.size());
    passed = static_cast<int>(
        std::count_if(c.items.begin(), c.items.end(), [](const auto& item) { return item.second != 0; }));
    TrackingHost& host = GetTrackingHost();
    // Words are measured against the course glossary and phrases against its sentences, not
    // against what was practised.
    total = static_cast<int>(category == 1 ? host.GetGlossaryWordCount() : host.GetSentenceCount());
}

int CSuiviPrononciation::GetScore(int category) const {
    const Category& c = m_sets[0][category == 1 ? 0 : 1];
    TrackingHost& host = GetTrackingHost();
    UINT count = category == 1 ? host.GetGlossaryWordCount() : host.GetSentenceCount();
    if (count == 0) return 0;
    float levels = 0.0f;  // the record sums in single precision
    for (const auto& item : c.items) levels += item.second;
    float weight = category == 1 ? kWeightWords : kWeightPhrases;
    // Level 7 on every item earns the full weight. With 50 words and levels summing to 175, the
    // share is 175 / 350, which gives 72 of 144 points. Items never practised add nothing but
    // still count in the divisor.
    return static_cast<int>(levels / (static_cast<float>(count) * 7.0f) * weight);
}

void CSuiviPrononciation::Reset() {
    for (auto& set : m_sets)
        for (Category& c : set) c.Clear();
    // Results that arrive after this are ignored until a new start event sets a mode.
    m_nMode = 0;
}

// --- CSuiviVideo ---

void CSuiviVideo::OnEvent(const EvtSuivi& event, CSuiviEleve* record) {
    // A second start without an end restarts the timing, and the time before it is not counted.
    if (dynamic_cast<const EvtDebutVideoEx*>(&event)) {
        m_running = 1;
        m_start = COleDateTime::GetCurrentTime();
    } else if (dynamic_cast<const EvtFinVideoEx*>(&event)) {
        // An end without its start would add the whole time since 1899.
        if (m_running) GetTrackingHost().AddVideoExTime(COleDateTime::GetCurrentTime() - m_start);
        // Clearing the flag keeps a repeated end from adding the same time twice.
        m_running = 0;
    } else if (auto* q = dynamic_cast<const EvtQuestionVideo*>(&event)) {
        // Questions are noted whether or not the exercise is being timed.
        if (record) record->NoteVideoQuestion(q->m_number, q->m_pView);
    }
}
