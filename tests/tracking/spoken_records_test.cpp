/*
 * Drives the dialogue and pronunciation records with the events a course raises, then checks what
 * they keep: best results, time spent, stream bytes and score. A start event opens a category,
 * question and answer events fill it, and the matching end event adds the elapsed time, so the
 * tests send them in that order. Results land in two sets, 0 and 1, which part only when a
 * question is asked again. The counts written to the streams and used as score denominators come
 * from the fixture's host, not from the records.
 */
#include "tracking/spoken_records.h"

#include "tests/tracking/tracking_fixture.h"
#include "tracking/scores.h"
#include "tracking/student_record.h"

namespace kestrova::test {
namespace {

class SpokenRecords : public TrackingTest {
protected:
    // Both records get the event, so these tests also show that one record's events leave the
    // other as it was.
    template <class E>
    void Send(E e) {
        dialogue.OnEvent(e);
        prononc.OnEvent(e);
    }
    // The expected answer counts from 0 while Answer counts from 1: Question(5, 1) is answered
    // rightly by Answer(2, ...).
    void Question(WORD q, BYTE expected = 0) {
        EvtQuestionDialogue e;
        e.m_question = q;
        e.m_expected = expected;
        Send(e);
    }
    void Answer(WORD answer, BYTE score) {
        EvtDialogue e;
        e.m_answer = answer;
        e.m_part = 1;
        e.m_score = score;
        Send(e);
    }
    void Attempt(WORD item, BYTE level) {
        EvtPrononc e;
        e.m_item = item;
        e.m_level = level;
        Send(e);
    }
    // Returns a copy, so call it again after each event to see the new state.
    DialogueScore Entry(int set, int category, WORD q) { return dialogue.GetCategory(set, category).items.at(q); }

    CSuiviDialogue dialogue;
    CSuiviPrononciation prononc;
};

TEST_F(SpokenRecords, AcceptanceLevelsFollowTheSeuilEvents) {
    auto level = [&](BYTE l) {
        EvtSeuil e;
        e.m_value = l;
        dialogue.OnEvent(e);
    };
    level(4);
    EXPECT_EQ(dialogue.m_nLevel, 4);
    EXPECT_EQ(dialogue.m_nLowestLevel, 4);
    EXPECT_EQ(dialogue.m_nHighestLevel, 4);
    level(4);
    level(6);
    level(2);
    level(3);
    EXPECT_EQ(dialogue.m_nLevel, 3);
    EXPECT_EQ(dialogue.m_nLowestLevel, 2);
    EXPECT_EQ(dialogue.m_nHighestLevel, 6);
    // Reset does not clear the range: lowest and highest both fall back to the current level, here
    // 3.
    dialogue.Reset();
    EXPECT_EQ(dialogue.m_nLowestLevel, 3);
    EXPECT_EQ(dialogue.m_nHighestLevel, 3);
}

TEST_F(SpokenRecords, SpokenDialogueKeepsTheBestScoreOfAQuestionInBothSets) {
    Answer(1, 50);  // no dialogue running: nothing
    EXPECT_TRUE(dialogue.GetCategory(0, 1).items.empty());
    Send(EvtDebutDialogue());
    Question(3);
    Answer(1, 57);
    Answer(1, 85);
    // The last try scores less than the second, so a record that kept the latest score would show
    // 71 instead of 85.
    Answer(1, 71);
    for (int set : {0, 1}) {
        EXPECT_EQ(Entry(set, 1, 3).score, 85);
        EXPECT_EQ(Entry(set, 1, 3).state, 0);
    }
    EXPECT_TRUE(dialogue.GetCategory(0, 0).items.empty());
}

TEST_F(SpokenRecords, ComprehensionRightWrongAndAskedAgain) {
    Send(EvtDebutDialogueComprehension());
    Question(5, 1);   // the expected answer is the second proposal
    Answer(1, 100);   // wrong
    EXPECT_EQ(Entry(0, 0, 5).state, 1);
    // A wrong answer locks the question until it is asked again; a right one does not, as the last
    // answer of this test shows.
    Answer(2, 100);   // right, but ignored until asked again
    EXPECT_EQ(Entry(0, 0, 5).state, 1);
    EXPECT_EQ(Entry(0, 0, 5).score, 0);
    Question(5, 2);   // asked again: only set 0 goes back to 0
    EXPECT_EQ(Entry(0, 0, 5).state, 0);
    EXPECT_EQ(Entry(1, 0, 5).state, 1);
    Answer(3, 180);
    EXPECT_EQ(Entry(0, 0, 5).state, 2);
    EXPECT_EQ(Entry(0, 0, 5).score, 180);
    EXPECT_EQ(Entry(1, 0, 5).score, 180);
    Answer(1, 150);   // wrong after right: back to 0 and wrong
    EXPECT_EQ(Entry(0, 0, 5).state, 1);
    EXPECT_EQ(Entry(0, 0, 5).score, 0);
}

TEST_F(SpokenRecords, TimeSpentGrowsOnlyForTheMatchingEnd) {
    Send(EvtDebutDialogueComprehension());
    clock::advance_ms(60'000);
    Send(EvtFinDialogue());  // the spoken dialogue's end: no time, but it ends
    EXPECT_EQ(dialogue.m_nMode, 0);
    EXPECT_EQ(dialogue.GetCategory(0, 0).time.m_span, 0.0);
    Send(EvtDebutDialogue());
    clock::advance_ms(90'000);
    Send(EvtFinDialogue());
    // The span is a fraction of a day, so times 86400 gives seconds. The product is not exact in
    // floating point, hence the tolerance.
    EXPECT_NEAR(dialogue.GetCategory(0, 1).time.m_span * 86400, 90, 1e-6);
    EXPECT_NEAR(dialogue.GetCategory(1, 1).time.m_span * 86400, 90, 1e-6);

    Send(EvtDebutPrononcPhrases());
    clock::advance_ms(30'000);
    Send(EvtFinPrononcPhrases());
    EXPECT_NEAR(prononc.GetCategory(0, 1).time.m_span * 86400, 30, 1e-6);
    EXPECT_EQ(prononc.GetCategory(0, 0).time.m_span, 0.0);
}

TEST_F(SpokenRecords, PronunciationKeepsTheBestLevelPerItem) {
    Attempt(4, 5);  // no training running
    EXPECT_TRUE(prononc.GetCategory(0, 0).items.empty());
    Send(EvtDebutPrononcMots());
    Attempt(4, 5);
    // The lower level comes second, so 5 survives only if the best is kept.
    Attempt(4, 3);
    EXPECT_EQ(prononc.GetCategory(0, 0).items.at(4), 5);
    EXPECT_EQ(prononc.GetCategory(1, 0).items.at(4), 5);
    EXPECT_TRUE(prononc.GetCategory(0, 1).items.empty());
}

TEST_F(SpokenRecords, EmptyStreamsAre36And40Bytes) {
    host.questions = 10;
    host.wordCount = 40;
    // Needs two bytes, which pins the little-endian order: FF 01 00 00.
    host.sentenceCount = 0x1FF;
    CMemFile d, p;
    dialogue.Store(d, 0);
    prononc.Store(p, 0);
    // Four bytes of time status, an eight-byte double and a four-byte entry count. Two such
    // categories make 32 bytes; one leading count brings the dialogue to 36, two bring the
    // pronunciation to 40.
    std::string emptyCategory = Bytes({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    auto content = [](CMemFile& f) {
        std::string s(f.GetLength(), '\0');
        // Storing leaves the position at the end, so without the rewind nothing would be read.
        f.SeekToBegin();
        f.Read(s.data(), static_cast<UINT>(s.size()));
        return s;
    };
    EXPECT_EQ(content(d), Bytes({10, 0, 0, 0}) + emptyCategory + emptyCategory);
    EXPECT_EQ(content(p), Bytes({40, 0, 0, 0, 0xFF, 1, 0, 0}) + emptyCategory + emptyCategory);
}

TEST_F(SpokenRecords, StreamsLoadBackAndRefuseCountsTheStreamCannotHold) {
    Send(EvtDebutDialogue());
    Question(2);
    Answer(1, 99);
    Question(9);
    Answer(1, 42);
    Send(EvtFinDialogue());
    CMemFile file;
    dialogue.Store(file, 0);
    CSuiviDialogue back;
    file.SeekToBegin();
    // Written from set 0 but loaded into set 1: the stream does not tie its content to a set.
    back.Load(file, 1);
    EXPECT_EQ(back.GetCategory(1, 1).items.size(), 2u);
    EXPECT_EQ(back.GetCategory(1, 1).items.at(9).score, 42);
    EXPECT_EQ(back.GetCategory(1, 1).time, dialogue.GetCategory(0, 1).time);

    // Category 0 claims 2^31 entries.
    CMemFile bad;
    // The course count, an empty time span, then the entry count 0x80000000 in little-endian
    // order. The data stops there, so reading the first entry must end in endOfFile.
    FillMemFile(bad, Bytes({0, 0, 0, 0}) + std::string(12, '\0') + Bytes({0, 0, 0, 0x80}));
    EXPECT_EQ(ArchiveCause([&] { back.Load(bad, 0); }), CArchiveException::endOfFile);
}

// The score reads the records the tracking host holds: those of the running
// program.
TEST_F(SpokenRecords, ScoresFromRecordsMadeByEvents) {
    host.questions = 10;
    host.wordCount = 40;
    host.sentenceCount = 20;
    host.exerciseScore = 17;
    // The host holds pointers to the fixture's records, so events sent later count in the score
    // without setting these again.
    host.dialogueRecord = &dialogue;
    host.pronunciationRecord = &prononc;
    EXPECT_EQ(CalculateScore(), 17);  // never practised: the exercises alone

    // Ten questions all answered at level 7 (score 99): 990 / 1000 x 135 =
    // 133.65 -> 133.
    Send(EvtDebutDialogue());
    for (WORD q = 1; q <= 10; ++q) {
        Question(q);
        Answer(1, 99);
    }
    Send(EvtFinDialogue());
    EXPECT_EQ(DialogueScorePart(dialogue, 1), 133);

    // Comprehension: 100 and 180 on two of ten: 280 / 1000 x 144 = 40.32 -> 40.
    Send(EvtDebutDialogueComprehension());
    Question(1, 0);
    Answer(1, 100);
    Question(2, 0);
    Answer(1, 180);
    Send(EvtFinDialogueComprehension());
    EXPECT_EQ(DialogueScorePart(dialogue, 0), 40);

    // Words: levels 7 + 5 of 40 words: 12 / 280 x 144 = 6.17 -> 6.
    Send(EvtDebutPrononcMots());
    Attempt(1, 7);
    Attempt(2, 5);
    Send(EvtFinPrononcMots());
    // GetScore numbers the categories from 1 (words 1, phrases 2), while GetCategory numbers them
    // from 0.
    EXPECT_EQ(prononc.GetScore(1), 6);
    // Phrases: 7 + 7 + 6 of 20: 20 / 140 x 135 = 19.28 -> 19.
    Send(EvtDebutPrononcPhrases());
    Attempt(3, 7);
    Attempt(4, 7);
    Attempt(5, 6);
    Send(EvtFinPrononcPhrases());
    EXPECT_EQ(prononc.GetScore(2), 19);

    EXPECT_EQ(CalculateScore(), 40 + 133 + 6 + 19 + 17);
    host.pronunciationRecord = nullptr;  // a record the host lacks counts nothing
    EXPECT_EQ(CalculateScore(), 40 + 133 + 17);
    // Put back so that the last check drops the pronunciation part through its zero counts, not
    // through a missing record.
    host.pronunciationRecord = &prononc;

    int passed = 0, present = 0, total = 0;
    // Here 1 means comprehension, with its two answered questions; DialogueScorePart takes 0 for
    // the same category. The total is the host's question count.
    dialogue.GetStatistics(1, passed, present, total);
    EXPECT_EQ(passed, 2);
    EXPECT_EQ(present, 2);
    EXPECT_EQ(total, 10);
    prononc.GetStatistics(2, passed, present, total);
    EXPECT_EQ(present, 3);
    EXPECT_EQ(total, 20);

    host.questions = host.wordCount = host.sentenceCount = 0;  // no denominators: those parts are 0
    EXPECT_EQ(CalculateScore(), 17);
}

}  // namespace
}  // namespace kestrova::test
