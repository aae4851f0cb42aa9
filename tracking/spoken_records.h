#pragma once
// The in-memory records of the spoken activities of the current course:
// dialogues (CSuiviDialogue), pronunciation training (CSuiviPrononciation)
// and the video exercise's running time (CSuiviVideo). Each of the first
// two holds two sets (0 the course totals, 1 the day's values) of two
// categories; every change goes to both sets alike unless said otherwise.
#include <map>

#include "platform/fs/file.h"
#include "platform/base/ole_date_time.h"
#include "platform/base/win_types.h"

class EvtSuivi;
class CSuiviEleve;

struct DialogueScore {
    BYTE score = 0;  // the best EvtDialogue score
    BYTE state = 0;  // comprehension only: 0 asked, 1 wrong, 2 right
};

template <class Value>
struct TrackingCategory {
    std::map<WORD, Value> items;  // ascending numbers: the streams' order
    COleDateTimeSpan time;

    void Clear() {
        items.clear();
        time = COleDateTimeSpan();
    }
};

class CSuiviDialogue {
public:
    using Category = TrackingCategory<DialogueScore>;

    virtual ~CSuiviDialogue() = default;

    // The record that keeps the questions and sentences met (may be null).
    void SetStudentRecord(CSuiviEleve* record) { m_pEleve = record; }

    void OnEvent(const EvtSuivi& event);
    // One set as the "Dialogue" stream, through a 4096-byte archive buffer.
    void Store(CFile& stream, int set) const;
    // Empties the set, then reads it back; a short stream throws the
    // archive exception, leaving what was read.
    void Load(CFile& stream, int set);
    // category 1 comprehension, 2 spoken dialogue.
    void GetStatistics(int category, int& passed, int& present, int& total) const;
    // The emptying of CSuiviEleve::Reset.
    void Reset();

    const Category& GetCategory(int set, int category) const { return m_sets[set][category]; }

    LONG m_nLevel = -1;         // current acceptance level
    LONG m_nLowestLevel = -1;
    LONG m_nHighestLevel = -1;
    LONG m_nQuestion = -1;      // current question, -1 when none
    LONG m_nMode = 0;           // 0 none, 1 comprehension, 2 spoken
    COleDateTime m_start;
    LONG m_nExpected = 0;       // expected answer position of the last question

private:
    void OnAnswer(WORD answer, BYTE score);
    void EndDialogue(LONG mode, int category);

    Category m_sets[2][2];
    CSuiviEleve* m_pEleve = nullptr;
};

class CSuiviPrononciation {
public:
    using Category = TrackingCategory<BYTE>;  // best level 1..7

    virtual ~CSuiviPrononciation() = default;

    void SetStudentRecord(CSuiviEleve* record) { m_pEleve = record; }

    void OnEvent(const EvtSuivi& event);
    void Store(CFile& stream, int set) const;
    void Load(CFile& stream, int set);
    // category 1 words, 2 phrases.
    void GetStatistics(int category, int& passed, int& present, int& total) const;
    // The pronunciation part of the score: category 1 words, 2 phrases.
    int GetScore(int category) const;
    void Reset();

    const Category& GetCategory(int set, int category) const { return m_sets[set][category]; }

    LONG m_nMode = 0;  // 0 none, 1 words, 2 phrases
    COleDateTime m_start;

private:
    Category m_sets[2][2];
    CSuiviEleve* m_pEleve = nullptr;
};

// A plain structure of the application: the video exercise's running time.
struct CSuiviVideo {
    BYTE m_running = 0;
    COleDateTime m_start = COleDateTime(0.0);

    void OnEvent(const EvtSuivi& event, CSuiviEleve* record);
};
