// The video lesson's segment steps, the video exercise's questions, scores,
// marks, result columns, cutting, tally and archive form, and the slide
// show's strip geometry.
#include <gtest/gtest.h>

#include <cstring>

#include "lessons/slide_show.h"
#include "lessons/video_exercise_rules.h"
#include "lessons/video_segments.h"
#include "platform/base/crt_rand.h"
#include "platform/fs/archive.h"
#include "platform/fs/mem_file.h"
#include "tests/support/temp_folder.h"

using namespace kestrova::lessons;

namespace {

// The sample film: opening 0, segments at 0, 4000 and 9000 ms, 12000 long.
VideoSegments SampleFilm(long next) {
    VideoSegments s;
    s.starts = {0, 0, 4000, 9000, 12000};
    s.next = next;
    return s;
}

TEST(VideoSegments, APlayThroughShowsEachSegmentWhenItsStartIsReached) {
    VideoSegments s = SampleFilm(0);
    auto shown = s.show(0);  // the empty opening segment: no texts
    EXPECT_TRUE(shown.acted);
    EXPECT_FALSE(shown.texts);
    shown = s.show(0);
    EXPECT_TRUE(shown.texts);
    EXPECT_EQ(shown.index, 1);
    EXPECT_FALSE(s.show(3999).acted);
    EXPECT_EQ(s.show(4500).index, 2);
    EXPECT_FALSE(s.ended(9400));
    EXPECT_EQ(s.show(9400).index, 3);
    EXPECT_EQ(s.next, 4);
    EXPECT_FALSE(s.ended(11999));
    EXPECT_TRUE(s.ended(12000));
    EXPECT_TRUE(s.ended(12040));  // a position past the length has ended too
    // The last index stays where it is.
    EXPECT_TRUE(s.show(12000).acted);
    EXPECT_EQ(s.next, 4);
}

TEST(VideoSegments, PreviousRestartsASegmentOrGoesToTheOneBeforeByTheTolerance) {
    struct {
        long next;
        int32_t position, tolerance;
        long target;
    } cases[] = {
        {3, 4200, 300, 1},   // 200 ms into segment 2: segment 1
        {3, 4400, 300, 2},   // 400 ms in: segment 2 again
        {3, 4400, 500, 1},   // the wider tolerance of the filter graph
        {2, 200, 300, 1},    // the first segment is not left
        {4, 9300, 300, 2},   // exactly at the tolerance: the one before
        {4, 9301, 300, 3},
    };
    for (const auto& c : cases) {
        VideoSegments s = SampleFilm(c.next);
        EXPECT_EQ(s.back(c.position, c.tolerance), c.target) << c.next << " " << c.position;
        // The show that follows at the position read before seeking shows
        // the target and moves past it.
        const auto shown = s.show(c.position);
        EXPECT_EQ(shown.index, c.target);
        EXPECT_EQ(s.next, c.target + 1);
    }
    VideoSegments none = SampleFilm(0);
    EXPECT_EQ(none.back(5000, 300), 0);
}

TEST(VideoSegments, IndexesOutsideTheListAreBounded) {
    VideoSegments s = SampleFilm(9);  // an archived index beyond the list
    EXPECT_FALSE(s.reached(20000));
    EXPECT_EQ(s.start(9), 12000);
    EXPECT_EQ(s.start(-1), 0);
    VideoSegments empty;
    EXPECT_FALSE(empty.ended(0));
    EXPECT_FALSE(empty.show(100).acted);
}

// ---- video exercise

SVideoEx Question(DWORD good, int bad) {
    SVideoEx q;
    q.good = good;
    for (DWORD i = 0; i < good; ++i) q.answers.push_back("good");
    for (int i = 0; i < bad; ++i) q.answers.push_back("bad");
    for (int k = 0; k < q.AnswerCount(); ++k) q.slots[k] = k + 1;  // shown in stored order
    return q;
}

TEST(VideoExerciseFiles, AQuestionFileKeepsEveryGoodAnswerAndOnlyTheBadOnesThatFit) {
    kestrova::test::TempFolder folder;
    std::string text = "[Type8]\r\nTEXT=Where?\r\n";
    for (int i = 1; i <= 6; ++i) text += "GOOD" + std::to_string(i) + "=g" + std::to_string(i) + "\r\n";
    for (int i = 1; i <= 7; ++i) text += "BAD" + std::to_string(i) + "=b" + std::to_string(i) + "\r\n";
    folder.write("type8.001", text);
    folder.write("type8.002", "[Type8]\r\nTEXT=No good one\r\nBAD1=x\r\n");
    folder.write("type8.003", "[Type8]\r\nGOOD1=y\r\n");
    folder.write("type8.004", "[Type8]\r\nTEXT=Gap\r\nGOOD1=a\r\nGOOD3=c\r\nBAD2=z\r\n");
    const CString dir(folder.path().string().c_str());

    SVideoEx q;
    ASSERT_TRUE(LoadVideoQuestion(VideoQuestionFile(dir, 1), q));
    EXPECT_EQ(q.question, "Where?");
    EXPECT_EQ(q.good, 6u);
    ASSERT_EQ(q.AnswerCount(), 8);
    EXPECT_EQ(q.answers[5], "g6");
    EXPECT_EQ(q.answers[6], "b1");
    EXPECT_EQ(q.answers[7], "b2");

    EXPECT_FALSE(LoadVideoQuestion(VideoQuestionFile(dir, 2), q));  // no good answer
    EXPECT_FALSE(LoadVideoQuestion(VideoQuestionFile(dir, 3), q));  // no text
    EXPECT_FALSE(LoadVideoQuestion(VideoQuestionFile(dir, 9), q));  // no file
    ASSERT_TRUE(LoadVideoQuestion(VideoQuestionFile(dir, 4), q));  // each list ends at its first gap
    EXPECT_EQ(q.good, 1u);
    EXPECT_EQ(q.AnswerCount(), 1);
}

TEST(VideoExerciseRules, TheShuffleShowsEveryAnswerOnce) {
    crt_srand(7);
    for (int n = 1; n <= 8; ++n) {
        SVideoEx q = Question(1, n - 1);
        ShuffleVideoAnswers(q);
        std::vector<int> seen(9, 0);
        for (int k = 0; k < n; ++k) ++seen[static_cast<size_t>(q.slots[k])];
        for (int a = 1; a <= n; ++a) EXPECT_EQ(seen[static_cast<size_t>(a)], 1) << n;
        for (int k = n; k < kVideoExSlots; ++k) EXPECT_EQ(q.slots[k], 0);
    }
}

TEST(VideoExerciseRules, ScoresAndMarks) {
    struct {
        std::vector<int> chosen;  // answer numbers; 1 and 2 good, 3 to 5 bad
        DWORD errors;
        bool solved, checked;
        bool any;
        LONG score;
        UINT mark;
    } cases[] = {
        {{1, 2}, 0, false, true, true, 2, kMarkFirstTime},
        {{1, 2}, 2, false, true, true, 2, kMarkAfterErrors},
        {{1, 2, 3}, 0, false, true, true, 1, kMarkWrong},
        {{1}, 0, false, true, true, 1, kMarkWrong},
        {{}, 0, false, false, false, 0, kMarkUnanswered},
        {{}, 0, true, true, false, 0, kMarkWrong},   // the time ran out unanswered
        {{}, 0, true, false, false, 0, kMarkUnanswered},
    };
    for (const auto& c : cases) {
        SVideoEx q = Question(2, 3);
        for (int a : c.chosen) q.slots[a - 1] = -a;
        q.errors = c.errors;
        q.solved = c.solved;
        q.checked = c.checked;
        EXPECT_EQ(VideoQuestionMark(q), c.mark) << c.chosen.size() << " " << c.errors;
        EXPECT_EQ(ScoreVideoQuestion(q), c.any);
        EXPECT_EQ(q.score, c.score);
    }
}

TEST(VideoExerciseRules, ResultColumns) {
    struct {
        int count;
        std::vector<int> rows;
    } cases[] = {{1, {1}}, {9, {9}}, {10, {5, 5}}, {11, {6, 5}}, {20, {10, 10}}, {21, {7, 7, 7}}, {22, {8, 8, 6}},
                 {0, {}}};
    for (const auto& c : cases) EXPECT_EQ(VideoResultColumns(c.count), c.rows) << c.count;
    EXPECT_EQ(VideoResultLimit(1), 94);
    EXPECT_EQ(VideoResultLimit(2), 75);
    EXPECT_EQ(VideoResultLimit(3), 30);
}

TEST(VideoExerciseRules, ALongQuestionIsCutBeforeABlank) {
    CString hundred;
    while (hundred.GetLength() < 100) hundred += "word ";
    hundred = hundred.Left(100);
    const CString cut = CutVideoQuestion(hundred, 94, false);
    ASSERT_GE(cut.GetLength(), 3);
    EXPECT_EQ(cut.Right(3), "...");
    EXPECT_LE(cut.GetLength() - 3, 90);
    EXPECT_NE(hundred[cut.GetLength() - 3], 'd');  // cut at a blank, not inside a word
    EXPECT_EQ(hundred[cut.GetLength() - 3], ' ');
    // No blank: after limit - 4 characters.
    const CString solid('x', 40);
    EXPECT_EQ(CutVideoQuestion(solid, 30, false), CString('x', 26) + "...");
    // At the limit: the page keeps it, the fitting cuts it.
    const CString exact('y', 30);
    EXPECT_EQ(CutVideoQuestion(exact, 30, false), exact);
    EXPECT_EQ(CutVideoQuestion(exact, 30, true), CString('y', 26) + "...");
}

TEST(VideoExerciseRules, TheTallyCountsRightAnswersAndNeverSendsNegativePoints) {
    std::vector<SVideoEx> questions(4);
    questions[1] = Question(1, 2);
    questions[1].slots[0] = -1;  // right after two wrong checks: 1 - 2
    questions[1].errors = 2;
    questions[2] = Question(1, 2);
    questions[2].slots[1] = -2;  // wrong
    questions[3] = Question(1, 2);  // not answered
    VideoExTally t = TallyVideoExercise(questions, 1, 3);
    EXPECT_EQ(t.right, 1u);
    EXPECT_EQ(t.answered, 2u);
    EXPECT_EQ(t.errors, 2u);
    EXPECT_EQ(t.points, 0);
    questions[3].slots[0] = -1;  // right at once
    questions[2].slots[1] = 2;
    questions[2].slots[0] = -1;
    t = TallyVideoExercise(questions, 1, 3);
    EXPECT_EQ(t.right, 3u);
    EXPECT_EQ(t.points, 1);  // -1 + 1 + 1
}

TEST(VideoExerciseArchive, AQuestionIsArchivedFieldByField) {
    SVideoEx q = Question(1, 1);
    q.question = "Q?";
    q.answers = {"a", "bc"};
    q.score = -1;
    q.errors = 2;
    q.solved = TRUE;
    q.slots[0] = -2;
    q.slots[1] = 1;
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        q.Serialize(ar);
    }
    const unsigned char expected[] = {
        1, 0, 0, 0,  0xFF, 0xFF, 0xFF, 0xFF,  2, 0, 0, 0,  1, 0, 0, 0,  0, 0, 0, 0,  // good score errors solved checked
        2, 'Q', '?',                                                           // the question
        2, 0, 1, 'a', 2, 'b', 'c',                                             // count, then the answers
        0xFE, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    ASSERT_EQ(file.GetLength(), sizeof expected);
    std::vector<unsigned char> bytes(sizeof expected);
    file.SeekToBegin();
    file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    EXPECT_EQ(0, std::memcmp(bytes.data(), expected, sizeof expected));

    file.SeekToBegin();
    SVideoEx back;
    {
        CArchive ar(&file, CArchive::load);
        back.Serialize(ar);
    }
    EXPECT_EQ(back.question, "Q?");
    EXPECT_EQ(back.slots[0], -2);
    EXPECT_EQ(back.score, -1);
    EXPECT_TRUE(back.solved);
    EXPECT_FALSE(back.checked);
}

// ---- slide show

TEST(SlideStrips, CellsOfBothResolutions) {
    const auto small = StripCells("C:\\C\\IMAGE\\L06B01.BMP", 56, 76, 8);
    ASSERT_EQ(small.size(), 8u);
    const int xs[] = {5, 71, 137};
    for (int k = 0; k < 3; ++k) EXPECT_EQ(small[static_cast<size_t>(k)].left, xs[k]);
    EXPECT_EQ(small[0].top, 10);
    EXPECT_EQ(small[0].Width(), 56);
    const auto large = StripCells("C:\\C\\IMAGE\\L10B01.BMP", 88, 120, 3);
    ASSERT_EQ(large.size(), 3u);
    EXPECT_EQ(large[0].left, 7);  // (830 - 704) / 8 = 15, half 7
    EXPECT_EQ(large[1].left, 7 + 103);
    EXPECT_EQ(StripFileName("C:\\C\\", "06", 0), "C:\\C\\IMAGE\\L06B01.BMP");
}

TEST(SlideStrips, TheFirstStripKeepsTheSelectedLessonVisible) {
    EXPECT_EQ(FirstStripFor(29), 0);  // lesson 30
    EXPECT_EQ(FirstStripFor(39), 1);  // lesson 40
    EXPECT_EQ(FirstStripFor(0), 0);
    EXPECT_EQ(FirstStripFor(-1), 0);
}

}  // namespace
